# The manual, the icons, the desktop entry and file type, the manual page, the metainfo; with RAVELIN_INSTALL,
# `cmake --install` and the Debian package.
include(GNUInstallDirs)

# The manual lives in share/ravelin, where the program may rely on it; share/doc, which minimal
# installs may leave out, holds a link to it.
set(RAVELIN_DATA_DIR ${CMAKE_INSTALL_DATADIR}/ravelin)
set(RAVELIN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/ravelin)
set(RAVELIN_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(RAVELIN_METAINFO_ID org.example.ravelin)
# The Debian revision of the package; the version itself is PROJECT_VERSION, which the About box,
# the manual page, the metainfo, the changelog and the package all take.
set(RAVELIN_DEBIAN_REVISION 1)

# The manual: docs/manual.md as one HTML page in <build>/docs, where Help finds it beside a
# program built in <build>/app. Optional: without the converter the program builds without it.
find_program(RAVELIN_MARKDOWN markdown_py)
set(RAVELIN_MANUAL "")
if(RAVELIN_MARKDOWN)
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
else()
    message(STATUS "markdown_py not found (python3-markdown): the manual is not built")
endif()

# The icon at the sizes desktops look for, rendered from the one drawing. Optional: without
# the renderer only the scalable icon is installed.
find_program(RAVELIN_RSVG_CONVERT rsvg-convert)
set(RAVELIN_ICON_SIZES "")
if(RAVELIN_RSVG_CONVERT)
    set(RAVELIN_ICON_SIZES 16 24 32 48 64 128 256)
else()
    message(STATUS "rsvg-convert not found (librsvg2-bin): no icons at fixed sizes")
endif()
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

# The manual page and the Debian changelog (its newest entry is this version), with the project's
# version filled in and compressed without a name or time stamp, so that the same source gives
# the same bytes.
find_program(RAVELIN_GZIP gzip REQUIRED)
set(RAVELIN_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/packaging/ravelin.1.gz)
set(RAVELIN_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.Debian.gz)
configure_file(packaging/ravelin.1.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/ravelin.1 @ONLY)
configure_file(packaging/changelog.Debian.in
    ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.Debian @ONLY)
foreach(source IN ITEMS ${CMAKE_CURRENT_BINARY_DIR}/packaging/ravelin.1
        ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.Debian)
    get_filename_component(name ${source} NAME)
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/packaging/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${CMAKE_COMMAND} -DGZIP=${RAVELIN_GZIP} -DSOURCE=${source}
            -DOUTPUT=${compressed} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/Compress.cmake
        DEPENDS ${source} cmake/Compress.cmake
        VERBATIM)
endforeach()

# The AppStream metainfo. A screenshot needs a public web address of docs/screenshot.png;
# without one the entry has none.
set(RAVELIN_SCREENSHOT_URL "" CACHE STRING "Web address of docs/screenshot.png for the metainfo")
set(RAVELIN_SCREENSHOTS "")
if(RAVELIN_SCREENSHOT_URL)
    string(CONCAT RAVELIN_SCREENSHOTS "\n  <screenshots>\n    <screenshot type=\"default\">\n"
        "      <caption>A command list and the answers of a modem</caption>\n"
        "      <image>${RAVELIN_SCREENSHOT_URL}</image>\n    </screenshot>\n  </screenshots>")
endif()
set(RAVELIN_METAINFO ${CMAKE_CURRENT_BINARY_DIR}/packaging/${RAVELIN_METAINFO_ID}.metainfo.xml)
configure_file(packaging/${RAVELIN_METAINFO_ID}.metainfo.xml.in ${RAVELIN_METAINFO} @ONLY)

# The doc folder's link to the manual, relative so that it holds under any prefix.
set(RAVELIN_MANUAL_LINK ${CMAKE_CURRENT_BINARY_DIR}/packaging/doc-link/manual.html)
file(RELATIVE_PATH manual_from_doc /${RAVELIN_DOC_DIR} /${RAVELIN_DATA_DIR}/manual.html)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/packaging/doc-link)
file(CREATE_LINK ${manual_from_doc} ${RAVELIN_MANUAL_LINK} SYMBOLIC)

add_custom_target(ravelin_desktop_files ALL
    DEPENDS ${RAVELIN_MANUAL} ${RAVELIN_ICONS} ${RAVELIN_MAN_PAGE} ${RAVELIN_CHANGELOG})

add_dependencies(ravelin ravelin_desktop_files)
if(NOT RAVELIN_INSTALL)
    return()
endif()

install(TARGETS ravelin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package) also drops the compiler's version notes.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/ravelin\")
    endif()")
if(RAVELIN_MANUAL)
    install(FILES ${RAVELIN_MANUAL} DESTINATION ${RAVELIN_DATA_DIR})
    install(FILES ${RAVELIN_MANUAL_LINK} DESTINATION ${RAVELIN_DOC_DIR})
endif()
install(FILES packaging/copyright ${RAVELIN_CHANGELOG} DESTINATION ${RAVELIN_DOC_DIR})
install(FILES ${RAVELIN_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${RAVELIN_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES packaging/ravelin.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ravelin)
install(FILES ${RAVELIN_PACKAGING_DIR}/ravelin.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The command files' type; shared-mime-info's trigger adds it to the database on install.
install(FILES ${RAVELIN_PACKAGING_DIR}/ravelin-mime.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ravelin.xml)
install(FILES ${RAVELIN_PACKAGING_DIR}/ravelin.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS RAVELIN_ICON_SIZES)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/ravelin.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh builds it with
# Debian's hardening flags). Its library dependencies are read from the program by
# dpkg-shlibdeps; Qt's platform plugins are loaded at run time, so they are named. No Homepage
# until the project has one.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ravelin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Ravelin developers")
set(CPACK_PACKAGE_CONTACT "Ravelin developers <ravelin@example.org>")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Serial-port terminal with stored commands")
# Lines of at most 80 characters, as Debian's control files want them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Ravelin talks to a device on a serial line. It keeps lists of named commands\n"
    "in command files and sends them with exact character and block delays, pauses\n"
    "and repeats.\n"
    "\n"
    "Every byte the device answers is shown as text or hexadecimal, with labels,\n"
    "colours and time stamps, beside the modem lines and the transmit and receive\n"
    "counters. The received bytes can be captured into a file without loss, the\n"
    "view saved as a log, and a file uploaded in blocks. A built-in loopback plug\n"
    "lets it be tried without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${RAVELIN_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_STRIP_FILES ON)
include(CPack)
