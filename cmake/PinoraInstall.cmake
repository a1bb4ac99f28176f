# What `cmake --install` lays out, and the packages CPack makes from it: a .deb for Debian and
# Ubuntu, and a .tar.gz that the user unpacks into a folder of their own (the only kind of
# install Pinora updates by itself).
include(GNUInstallDirs)

set(PINORA_HOMEPAGE_URL "https://pinora.app" CACHE STRING "Project home page")
string(TIMESTAMP PINORA_RELEASE_DATE "%Y-%m-%d" UTC)
set(pkg ${CMAKE_SOURCE_DIR}/packaging)
configure_file(${pkg}/com.pinora.app.metainfo.xml.in ${CMAKE_BINARY_DIR}/packaging/com.pinora.app.metainfo.xml @ONLY)
configure_file(${pkg}/pinora-cli.1.in ${CMAKE_BINARY_DIR}/packaging/pinora-cli.1 @ONLY)

install(TARGETS pinora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET pinora-cli)
  install(TARGETS pinora-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_BINARY_DIR}/packaging/pinora-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${pkg}/com.pinora.app.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/pinora.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME com.pinora.app.svg)
install(FILES ${CMAKE_BINARY_DIR}/packaging/com.pinora.app.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_PACKAGE_NAME pinora)
set(CPACK_PACKAGE_VENDOR "The Pinora developers")
set(CPACK_PACKAGE_CONTACT "The Pinora developers <hello@pinora.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "An infinite canvas for notes, images, links and boards")
set(CPACK_PACKAGE_HOMEPAGE_URL ${PINORA_HOMEPAGE_URL})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_STRIP_FILES ON)
set(CPACK_SYSTEM_NAME "linux-${CMAKE_SYSTEM_PROCESSOR}")
# The archive's one top folder carries the version and platform: pinora-0.7.3-linux-x86_64/.
set(CPACK_PACKAGE_FILE_NAME "pinora-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The .deb installs under /usr (its default); the archive keeps its own top folder.
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so the library scan cannot see them: the window system, SVG icons and
# picture formats.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-inter, xdg-utils")
include(CPack)
