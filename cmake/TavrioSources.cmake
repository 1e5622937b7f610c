# Sources are found by folder; the file name decides the library. A file belongs to the
# widget library when its base name ends in _form, _widget, _window, _page, _dialog or _view,
# or when it continues the name of such a file in its folder (main_window_layout.cpp is part
# of main_window.cpp's class); everything else is core. New files need no edit here
# (CONFIGURE_DEPENDS re-globs).
include("${CMAKE_CURRENT_LIST_DIR}/TavrioFloors.cmake")
tavrio_read_floors(TAVRIO_SOURCE_FOLDERS)
set(TAVRIO_UI_PATTERN "_(form|widget|window|page|dialog|view)$")

function(tavrio_collect_sources core_var ui_var)
  set(core)
  set(ui)
  foreach(folder IN LISTS TAVRIO_SOURCE_FOLDERS)
    file(GLOB files CONFIGURE_DEPENDS
      "${CMAKE_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/*.h")
    set(ui_names)
    foreach(f IN LISTS files)
      get_filename_component(name "${f}" NAME_WE)
      if(name MATCHES "${TAVRIO_UI_PATTERN}")
        list(APPEND ui_names "${name}")
      endif()
    endforeach()
    foreach(f IN LISTS files)
      get_filename_component(name "${f}" NAME_WE)
      if(name STREQUAL "main")
        continue()
      endif()
      set(is_ui FALSE)
      foreach(ui_name IN LISTS ui_names)
        if(name STREQUAL ui_name OR name MATCHES "^${ui_name}_")
          set(is_ui TRUE)
        endif()
      endforeach()
      if(is_ui)
        list(APPEND ui "${f}")
      else()
        list(APPEND core "${f}")
      endif()
    endforeach()
  endforeach()
  set(${core_var} "${core}" PARENT_SCOPE)
  set(${ui_var} "${ui}" PARENT_SCOPE)
endfunction()

# Fails the build when a core file includes a Widgets header, so the core stays usable
# without a widget toolkit (tests, tools, benchmarks).
function(tavrio_check_no_widgets target sources)
  set(stamp "${CMAKE_BINARY_DIR}/${target}_no_widgets.stamp")
  set(list_file "${CMAKE_BINARY_DIR}/${target}_sources.txt")
  file(WRITE "${list_file}" "${sources}")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DLIST_FILE=${list_file} -DSTAMP=${stamp}
            -P "${CMAKE_SOURCE_DIR}/cmake/CheckNoWidgets.cmake"
    DEPENDS ${sources} "${CMAKE_SOURCE_DIR}/cmake/CheckNoWidgets.cmake"
    COMMENT "Checking that ${target} includes no Widgets header"
    VERBATIM)
  add_custom_target(${target}_no_widgets ALL DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_no_widgets)
endfunction()

# Fails the build when a product file includes a folder above its floor
# (cmake/TavrioFloors.cmake). `target` is built only after the check has passed; `sources`
# are the files whose change runs it again.
function(tavrio_check_floors target sources)
  set(stamp "${CMAKE_BINARY_DIR}/tavrio_floors.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DSTAMP=${stamp}
            -P "${CMAKE_SOURCE_DIR}/cmake/CheckFloors.cmake"
    DEPENDS ${sources} "${CMAKE_SOURCE_DIR}/cmake/CheckFloors.cmake"
            "${CMAKE_SOURCE_DIR}/cmake/TavrioFloors.cmake"
    COMMENT "Checking that includes point down the floors"
    VERBATIM)
  add_custom_target(tavrio_floors ALL DEPENDS "${stamp}")
  add_dependencies(${target} tavrio_floors)
endfunction()
