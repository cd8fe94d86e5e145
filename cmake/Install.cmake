# Installation and the Debian package.
#
# `cmake --install` lays out the programs, the generated assets, the desktop entry,
# icons, AppStream metadata, manual pages and shell completions under the usual prefix
# layout; `scripts/package` turns the same layout into a .deb with CPack. The installed
# programs find their assets beside them (bin/../share/velmora), with no option.
include(GNUInstallDirs)

set(VELMORA_APP_ID app.velmora.Velmora)
set(VELMORA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET velmora-fx)
  install(TARGETS velmora-fx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(DIRECTORY ${VELMORA_ASSETS_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora)

install(FILES ${VELMORA_PACKAGING_DIR}/${VELMORA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELMORA_PACKAGING_DIR}/${VELMORA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VELMORA_PACKAGING_DIR}/completions/velmora ${VELMORA_PACKAGING_DIR}/completions/velmora-fx
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Icons: the drawing is SVG; the sizes a desktop asks for are rendered from it.
install(FILES ${VELMORA_PACKAGING_DIR}/velmora.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(RSVG_CONVERT rsvg-convert)
find_program(SCDOC scdoc)
find_program(GZIP gzip)
set(generated "")
if(RSVG_CONVERT)
  foreach(size 16 22 24 32 48 64 128 256 512)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/velmora.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${VELMORA_PACKAGING_DIR}/velmora.svg
      DEPENDS ${VELMORA_PACKAGING_DIR}/velmora.svg
      COMMENT "Rendering the ${size}x${size} icon")
    list(APPEND generated ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(STATUS "rsvg-convert not found: only the scalable icon is installed")
endif()

# Manual pages, from their scdoc sources, compressed as Debian keeps them.
if(SCDOC AND GZIP)
  foreach(page velmora velmora-fx)
    set(src ${VELMORA_PACKAGING_DIR}/man/${page}.1.scd)
    set(out ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -DSCDOC=${SCDOC} -DGZIP=${GZIP} -DSRC=${src} -DOUT=${out}
              -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
      DEPENDS ${src} ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
      COMMENT "Writing the manual page ${page}(1)")
    list(APPEND generated ${out})
    install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
else()
  message(STATUS "scdoc not found: no manual pages")
endif()
add_custom_target(velmora_install_files ALL DEPENDS ${generated})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Velmora maintainers <maintainers@velmora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "camera with live photo effects")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "camera with live photo effects\n Velmora shows a webcam in a square live view with one of 60 colour-grading\n effects, takes pictures of exactly what the square shows, crops pictures from\n the computer into the square with the same effects, and keeps an in-app\n gallery. velmora-fx applies the same effects to picture files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries come from dpkg-shlibdeps; what is loaded at run time by path or started as a
# program is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(VELMORA_RUNTIME_PACKAGES
    fonts-dejavu-core fonts-tlwg-garuda-ttf fonts-wqy-microhei fonts-material-design-icons-iconfont xdg-utils)
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${VELMORA_RUNTIME_PACKAGES}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity, libnotify-bin, systemd, libdecor-0-plugin-1-cairo")
include(CPack)
