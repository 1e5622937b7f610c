# One interface target carries the language level, warnings, Qt strictness and sanitizers.
add_library(tavrio_options INTERFACE)
target_compile_features(tavrio_options INTERFACE cxx_std_20)
target_compile_options(tavrio_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast)
target_compile_definitions(tavrio_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_FOREACH
  QT_NO_KEYWORDS)
if(TAVRIO_WERROR)
  target_compile_options(tavrio_options INTERFACE -Werror)
endif()

if(TAVRIO_SANITIZE STREQUAL "address")
  target_compile_options(tavrio_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tavrio_options INTERFACE -fsanitize=address,undefined)
elseif(TAVRIO_SANITIZE STREQUAL "thread")
  target_compile_options(tavrio_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(tavrio_options INTERFACE -fsanitize=thread)
elseif(NOT TAVRIO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TAVRIO_SANITIZE must be empty, 'address' or 'thread'")
endif()
