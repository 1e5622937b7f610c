# Installing the program as a desktop program, and the Debian package made from that.
#
#   cmake --install <build> --prefix /usr       the program, its desktop entry, icons and
#                                               AppStream metadata, freedesktop layout
#   scripts/package                             a Release build and its .deb (CPack)
#
# Installed under a prefix, the program's folder (bin/) is not the place for its data: it
# keeps Tavrio.ini, logs and pictures in the per-user data folder (app/platform.cpp).
include(GNUInstallDirs)

set(TAVRIO_APP_ID "jp.tavrio.Tavrio")
set(TAVRIO_SCREENSHOT_BASE_URL "https://tavrio.example/screenshots"
    CACHE STRING "Address of the folder holding the docs/ pictures, for the AppStream screenshots")
string(TIMESTAMP TAVRIO_RELEASE_DATE "%Y-%m-%d" UTC)

# The screenshots the software centres show, with the captions the README gives them.
set(TAVRIO_SCREENSHOTS
  "window-quiet-jma-list.png|Quiet: realtime map, JMA list in the sub-panel"
  "window-eew-training.png|EEW mode during a training run"
  "window-eew-feed.png|The replayed feed's warning: the strongest sites, the countdown to Sendai"
  "window-eew-feed-arrival.png|The same warning once the S wave has reached home"
  "window-feed-quiet.png|The feed gone quiet"
  "jma-details-largest.png|JMA details"
  "training-list.png|Training list")
set(TAVRIO_METAINFO_SCREENSHOTS "")
set(_default " type=\"default\"")
foreach(_shot IN LISTS TAVRIO_SCREENSHOTS)
  string(REPLACE "|" ";" _parts "${_shot}")
  list(GET _parts 0 _file)
  list(GET _parts 1 _caption)
  string(REPLACE "&" "&amp;" _caption "${_caption}")
  string(REPLACE "<" "&lt;" _caption "${_caption}")
  string(APPEND TAVRIO_METAINFO_SCREENSHOTS
    "    <screenshot${_default}>\n"
    "      <caption>${_caption}</caption>\n"
    "      <image>${TAVRIO_SCREENSHOT_BASE_URL}/${_file}</image>\n"
    "    </screenshot>\n")
  set(_default "")
endforeach()
string(REGEX REPLACE "\n$" "" TAVRIO_METAINFO_SCREENSHOTS "${TAVRIO_METAINFO_SCREENSHOTS}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/${TAVRIO_APP_ID}.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/packaging/${TAVRIO_APP_ID}.metainfo.xml @ONLY)

install(TARGETS tavrio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tavrio_mapview LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/tavrio)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${TAVRIO_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${TAVRIO_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/tavrio.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${TAVRIO_APP_ID}.svg)
foreach(_size 16 24 32 48 64 128 256 512)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/tavrio-${_size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
    RENAME ${TAVRIO_APP_ID}.png)
endforeach()

# The Debian package. Shared-library dependencies come from dpkg-shlibdeps; what the
# program loads without linking (Qt's platform and image plugins, WebEngine's process,
# the fonts it draws with) is named here.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tavrio")
set(CPACK_PACKAGE_VENDOR "Tavrio")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Earthquake monitor for Japan with realtime shaking and early warnings")
set(CPACK_PACKAGE_DESCRIPTION
  "A narrow, always-on window with a realtime map of ground shaking in Japan from the\n"
  "public strong-motion feed, earthquake early warnings with the wave fronts and a\n"
  "countdown to home, JMA earthquake reports, a training console and a volcano camera\n"
  "browser.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tavrio developers <tavrio@tavrio.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, qt6-image-formats-plugins, libqt6webenginecore6-bin, fonts-noto-cjk, fonts-material-design-icons-iconfont")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)
