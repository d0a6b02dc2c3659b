# The Debian package: the public executable and the program it starts, the desktop entry with the orvane:// handler, the hicolor icons rendered from
# icons/icon.svg, the AppStream metainfo, the man page and the Debian documents. Built by scripts/package.sh, or
# `cpack --config <build>/CPackConfig.cmake` in any built build tree. Everything installs under the component
# "desktop", and the package takes only that component, so install rules elsewhere never leak into it.
if(NOT TARGET orvane_command)
    return()
endif()
find_program(ORVANE_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ORVANE_GZIP gzip REQUIRED)

set(ORVANE_PACKAGE_MAINTAINER "Veldaro <desktop@orvane.app>" CACHE STRING "Maintainer field of the Debian package")

set(package_source ${CMAKE_CURRENT_LIST_DIR})
set(package_build ${PROJECT_BINARY_DIR}/packaging/linux)
set(app_id app.veldaro.orvane.desktop)
set(icon_name orvane-desktop)
set(icon_svg ${PROJECT_SOURCE_DIR}/icons/icon.svg)

# Every size a desktop may ask for, so none has to scale a neighbour.
set(icon_outputs)
foreach(size 16 22 24 32 48 64 128 256 512)
    set(png ${package_build}/icons/${size}x${size}/${icon_name}.png)
    add_custom_command(
        OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${package_build}/icons/${size}x${size}
        COMMAND ${ORVANE_RSVG_CONVERT} --width=${size} --height=${size} --format=png --output=${png} ${icon_svg}
        DEPENDS ${icon_svg}
        VERBATIM)
    list(APPEND icon_outputs ${png})
    install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps COMPONENT desktop)
endforeach()

# Debian wants these two gzip-compressed at the best level and without a time stamp (-n), so builds repeat.
configure_file(${package_source}/orvane-desktop.1 ${package_build}/orvane-desktop.1 @ONLY)
configure_file(${package_source}/changelog ${package_build}/changelog @ONLY)
configure_file(${package_source}/copyright ${package_build}/copyright @ONLY)
set(compressed)
foreach(name orvane-desktop.1 changelog)
    add_custom_command(
        OUTPUT ${package_build}/${name}.gz
        COMMAND ${ORVANE_GZIP} -9 -n -c ${package_build}/${name} > ${package_build}/${name}.gz
        DEPENDS ${package_build}/${name})
    list(APPEND compressed ${package_build}/${name}.gz)
endforeach()
add_custom_target(orvane-package-files ALL DEPENDS ${icon_outputs} ${compressed})

# The same layout as in the build tree (src/launcher/program_layout.hpp).
install(TARGETS orvane_command RUNTIME DESTINATION bin COMPONENT desktop)
install(TARGETS orvane_program RUNTIME DESTINATION libexec/orvane-desktop COMPONENT desktop)
install(FILES ${package_source}/${app_id}.desktop DESTINATION share/applications COMPONENT desktop)
install(FILES ${package_source}/${app_id}.metainfo.xml DESTINATION share/metainfo COMPONENT desktop)
install(FILES ${icon_svg} DESTINATION share/icons/hicolor/scalable/apps RENAME ${icon_name}.svg COMPONENT desktop)
install(FILES ${package_build}/orvane-desktop.1.gz DESTINATION share/man/man1 COMPONENT desktop)
install(FILES ${package_build}/copyright ${package_build}/changelog.gz DESTINATION share/doc/orvane-desktop
        COMPONENT desktop)

# cpack installs what is built and builds nothing itself: in the test build it runs as a test, beside others, and
# must not start a build of every target there.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane-desktop)
set(CPACK_PACKAGE_VENDOR Veldaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ORVANE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};desktop;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "native Linux client of the Orvane workspace")
# CPack keeps the line breaks; Debian wants the long description in lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Orvane Desktop shows the Orvane workspace console in a window of its own and"
    "adds a tray icon and menu, system-wide shortcuts that call MOXEN, the Quick"
    "Ask prompt, orvane:// links handled by the running copy, the signed-in"
    "session kept in the Secret Service, and the Local Bridge, which lets Orvane"
    "agents reach HTTP services on this machine that the user allowed, without"
    "opening inbound ports.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORVANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://orvane.app)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see it: the X11 platform plugin. (The web engine's helper process,
# libqt6webenginecore6-bin, comes in through the web engine library's own dependency information.)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Debian has no virtual package for a Secret Service provider: GNOME Keyring first, then KWallet's daemon (which
# serves the Secret Service since Frameworks 5.97), then KeePassXC. Without one the session falls back to a file.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | libkf5wallet-bin | keepassxc, xdg-utils, qt6-wayland")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
