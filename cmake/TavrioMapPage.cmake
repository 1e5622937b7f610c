# The map page of the location settings, compiled into the program as Qt resources under
# qrc:/map_page/: our own page (location/map_page/) on Leaflet, which the build brings in
# from the npm registry at a pinned version and checksum. Leaflet is never copied into
# the repository; each build folder fetches it once (npm's cache serves later builds).
#
# Included from the top CMakeLists.txt: tavrio_add_map_page(<target>) adds the resources to
# the target. Run as a script (cmake -DOUT=<folder> -DNPM=<npm> -P this file), it fetches
# and unpacks Leaflet into OUT, or fails saying why.

set(TAVRIO_LEAFLET_VERSION "1.9.4")
# sha512 of leaflet-1.9.4.tgz as the registry publishes it (its "integrity", in hex).
set(TAVRIO_LEAFLET_SHA512
  "9f14b5ca7cc93a63a51e9fa22f71725aa2bcf46b4d2fc53caef94c3ac41d4d3b2cc59c025e1f0dd8d07718340e2fe611dd79d6c99031c108b15116fe140ef83c")
# The files of the package the page uses, below its dist/ folder (and its licence).
set(TAVRIO_LEAFLET_FILES
  leaflet.js leaflet.css
  images/marker-icon.png images/marker-icon-2x.png images/marker-shadow.png)

if(CMAKE_SCRIPT_MODE_FILE)
  set(leaflet_package "leaflet@${TAVRIO_LEAFLET_VERSION}")
  set(work "${OUT}/download")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  execute_process(
    COMMAND "${NPM}" pack "${leaflet_package}" --pack-destination "${work}" --ignore-scripts
            --prefer-offline --fetch-retries=1 --loglevel=error
    WORKING_DIRECTORY "${work}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    TIMEOUT 300)
  set(tarball "${work}/leaflet-${TAVRIO_LEAFLET_VERSION}.tgz")
  if(NOT rc EQUAL 0 OR NOT EXISTS "${tarball}")
    message(FATAL_ERROR
      "Could not fetch ${leaflet_package} from the npm registry (npm pack: ${rc}).\n"
      "The map page of the location settings is built on it; the build needs the npm "
      "registry once per build folder.\n${err}")
  endif()
  file(SHA512 "${tarball}" actual)
  if(NOT actual STREQUAL TAVRIO_LEAFLET_SHA512)
    message(FATAL_ERROR
      "${leaflet_package} from the npm registry does not have the expected checksum:\n"
      "expected ${TAVRIO_LEAFLET_SHA512}\ngot      ${actual}")
  endif()
  file(ARCHIVE_EXTRACT INPUT "${tarball}" DESTINATION "${work}")
  foreach(f IN LISTS TAVRIO_LEAFLET_FILES)
    get_filename_component(dir "${OUT}/${f}" DIRECTORY)
    file(COPY "${work}/package/dist/${f}" DESTINATION "${dir}")
  endforeach()
  file(COPY "${work}/package/LICENSE" DESTINATION "${OUT}")
  file(REMOVE_RECURSE "${work}")
  return()
endif()

find_program(TAVRIO_NPM npm)
if(NOT TAVRIO_NPM)
  message(FATAL_ERROR
    "npm was not found. The build brings in Leaflet ${TAVRIO_LEAFLET_VERSION} for the map "
    "page with npm: run scripts/deps (it installs Node.js and npm) and configure again.")
endif()

function(tavrio_add_map_page target)
  set(page_dir "${CMAKE_SOURCE_DIR}/location/map_page")
  set(leaflet_dir "${CMAKE_BINARY_DIR}/map_page/leaflet")
  set(leaflet_outputs "${leaflet_dir}/LICENSE")
  foreach(f IN LISTS TAVRIO_LEAFLET_FILES)
    list(APPEND leaflet_outputs "${leaflet_dir}/${f}")
  endforeach()
  add_custom_command(OUTPUT ${leaflet_outputs}
    COMMAND ${CMAKE_COMMAND} -DOUT=${leaflet_dir} -DNPM=${TAVRIO_NPM}
            -P "${CMAKE_SOURCE_DIR}/cmake/TavrioMapPage.cmake"
    DEPENDS "${CMAKE_SOURCE_DIR}/cmake/TavrioMapPage.cmake"
    COMMENT "Fetching Leaflet ${TAVRIO_LEAFLET_VERSION} from the npm registry"
    VERBATIM)

  file(GLOB page_files CONFIGURE_DEPENDS RELATIVE "${page_dir}"
    "${page_dir}/*.html" "${page_dir}/*.js" "${page_dir}/*.css")
  set(files)
  foreach(f IN LISTS page_files)
    set_source_files_properties("${page_dir}/${f}" PROPERTIES QT_RESOURCE_ALIAS "${f}")
    list(APPEND files "${page_dir}/${f}")
  endforeach()
  foreach(out IN LISTS leaflet_outputs)
    file(RELATIVE_PATH rel "${leaflet_dir}" "${out}")
    set_source_files_properties("${out}" PROPERTIES
      QT_RESOURCE_ALIAS "leaflet/${rel}" GENERATED TRUE)
    list(APPEND files "${out}")
  endforeach()
  qt_add_resources(${target} tavrio_map_page PREFIX "/map_page" FILES ${files})
endfunction()
