# Run as a script: -DROOT=<source tree> [-DSTAMP=<file touched on success>].
# Fails when a product file includes a folder its floor may not include
# (cmake/TavrioFloors.cmake), naming the file and the include.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/TavrioFloors.cmake")
tavrio_read_floors(folders)

set(bad)
foreach(folder IN LISTS folders)
  list(JOIN TAVRIO_BELOW_${folder} ", " allowed)
  if(allowed STREQUAL "")
    set(allowed "nothing of ours")
  endif()
  file(GLOB files RELATIVE "${ROOT}" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
  list(SORT files)
  foreach(f IN LISTS files)
    file(STRINGS "${ROOT}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][a-z_]+/")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "#[ \t]*include[ \t]*[\"<](([a-z_]+)/[^\">]*)")
        continue()
      endif()
      set(included "${CMAKE_MATCH_1}")
      set(target "${CMAKE_MATCH_2}")
      # Only our own folders count; <sys/...> and the like are not ours.
      if(NOT target IN_LIST folders OR target STREQUAL folder
         OR target IN_LIST TAVRIO_BELOW_${folder})
        continue()
      endif()
      list(APPEND bad "  ${f}: #include \"${included}\" (${folder}/ may include ${allowed})")
    endforeach()
  endforeach()
endforeach()

if(bad)
  list(JOIN bad "\n" msg)
  message(FATAL_ERROR "Includes must point down the floors listed in cmake/TavrioFloors.cmake:\n"
    "${msg}\n")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
