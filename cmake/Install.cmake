# The manual, the icons, the desktop entry, `cmake --install` and the Debian package.
include(GNUInstallDirs)

set(RAVELIN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/ravelin)
set(RAVELIN_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)

# The manual: docs/manual.md as one HTML page in <build>/docs, where Help finds it beside a
# program built in <build>/app.
find_program(RAVELIN_MARKDOWN markdown_py REQUIRED)
set(RAVELIN_MANUAL ${CMAKE_CURRENT_BINARY_DIR}/docs/manual.html)
add_custom_command(OUTPUT ${RAVELIN_MANUAL}
    COMMAND ${CMAKE_COMMAND} -DCONVERTER=${RAVELIN_MARKDOWN}
        -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/docs/manual.md
        -DPAGE=${CMAKE_CURRENT_SOURCE_DIR}/docs/manual-page.html
        -DOUTPUT=${RAVELIN_MANUAL}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/docs/BuildManual.cmake
    DEPENDS docs/manual.md docs/manual-page.html docs/BuildManual.cmake
    COMMENT "Writing the manual"
    VERBATIM)

# The icon at the sizes desktops look for, rendered from the one drawing.
find_program(RAVELIN_RSVG_CONVERT rsvg-convert REQUIRED)
set(RAVELIN_ICON_SIZES 16 24 32 48 64 128 256)
set(RAVELIN_ICONS)
foreach(size IN LISTS RAVELIN_ICON_SIZES)
    set(icon ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/ravelin.png)
    add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}
        COMMAND ${RAVELIN_RSVG_CONVERT} -w ${size} -h ${size} -o ${icon}
            ${RAVELIN_PACKAGING_DIR}/ravelin.svg
        DEPENDS packaging/ravelin.svg
        VERBATIM)
    list(APPEND RAVELIN_ICONS ${icon})
endforeach()

add_custom_target(ravelin_desktop_files ALL DEPENDS ${RAVELIN_MANUAL} ${RAVELIN_ICONS})

if(TARGET ravelin)
    add_dependencies(ravelin ravelin_desktop_files)
    install(TARGETS ravelin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${RAVELIN_MANUAL} DESTINATION ${RAVELIN_DOC_DIR})
install(FILES ${RAVELIN_PACKAGING_DIR}/ravelin.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${RAVELIN_PACKAGING_DIR}/ravelin.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS RAVELIN_ICON_SIZES)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/ravelin.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The Debian package: `cpack -G DEB` in the build folder. Its library dependencies are read from
# the program by dpkg-shlibdeps; Qt's platform plugins are loaded at run time, so they are named.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ravelin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Ravelin developers")
set(CPACK_PACKAGE_CONTACT "Ravelin developers <ravelin@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Serial-port terminal with stored commands")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Ravelin talks to a device on a serial line: it keeps lists of named commands, sends them "
    "with exact character and block delays, pauses and repeats, and shows every byte the device "
    "answers as text or hexadecimal, with the modem lines, time stamps, capture and file upload.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_STRIP_FILES ON)
include(CPack)
