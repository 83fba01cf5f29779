# What `cmake --install` puts where, and the Debian package made from it.
# Included at the end of the top CMakeLists.txt, once every target exists.
#
#   bin/                      korvina, korvina-nodelist
#   lib/korvina/lib/          the platform libraries the programs and plug-ins share
#   lib/korvina/plugins/      every plug-in the build puts in its plug-in directory
#   share/korvina/            the defaults copied to ~/.config/korvina on first start
#   share/applications, share/icons/hicolor, share/metainfo, share/man/man1
#
# The installed program finds the rest from its own path (host/core/
# install_layout.cpp gets the same directories), so any prefix works, and so
# does a package unpacked into a scratch directory.

set(KORVINA_INSTALL_BINDIR bin)
# The private libraries sit one level below lib/korvina, out of the system's
# library directories, so that no ldconfig run is asked for.
set(KORVINA_INSTALL_LIBDIR lib/korvina/lib)
set(KORVINA_INSTALL_PLUGINDIR lib/korvina/plugins)
set(KORVINA_INSTALL_DATADIR share/korvina)
set(KORVINA_APP_ID org.korvina.Korvina)
set(KORVINA_PACKAGE_MAINTAINER "Korvina developers <korvina@example.org>"
    CACHE STRING "The Maintainer of the Debian package")

set_property(TARGET korvina_core APPEND PROPERTY COMPILE_DEFINITIONS
    KORVINA_INSTALL_BINDIR="${KORVINA_INSTALL_BINDIR}"
    KORVINA_INSTALL_DATADIR="${KORVINA_INSTALL_DATADIR}"
    KORVINA_INSTALL_PLUGINDIR="${KORVINA_INSTALL_PLUGINDIR}")

# The plug-ins: the reader's (korvina_add_plugin ... LOAD_ORDER, the list the
# default plugins.cfg is made from), and any other module built into the
# plug-in directory, which the Plugin Manager offers as well. Test plug-ins
# are built elsewhere. A new plug-in is installed without an edit here.
function(korvina_collect_plugins dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    set(found ${${out}})
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(output ${target} LIBRARY_OUTPUT_DIRECTORY)
        if(type STREQUAL "MODULE_LIBRARY" AND output STREQUAL KORVINA_PLUGIN_DIR)
            list(APPEND found ${target})
        endif()
    endforeach()
    foreach(subdir IN LISTS subdirs)
        korvina_collect_plugins(${subdir} found)
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()
korvina_reader_plugins(korvina_installed_plugins)
korvina_collect_plugins(${PROJECT_SOURCE_DIR} korvina_installed_plugins)
list(REMOVE_DUPLICATES korvina_installed_plugins)

set_target_properties(korvina korvina-nodelist PROPERTIES
    INSTALL_RPATH "$ORIGIN/../${KORVINA_INSTALL_LIBDIR}")
set_target_properties(korvina_platform korvina_qtplatform PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(${korvina_installed_plugins} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")

# Libraries are read, not run: no execute bits, whatever the platform's
# default for shared objects.
set(korvina_library_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(TARGETS korvina korvina-nodelist RUNTIME DESTINATION ${KORVINA_INSTALL_BINDIR})
install(TARGETS korvina_platform korvina_qtplatform
    LIBRARY DESTINATION ${KORVINA_INSTALL_LIBDIR} PERMISSIONS ${korvina_library_permissions})
install(TARGETS ${korvina_installed_plugins}
    LIBRARY DESTINATION ${KORVINA_INSTALL_PLUGINDIR} PERMISSIONS ${korvina_library_permissions})

# The defaults: the settings template, and the plug-in list a fresh build
# tree gets (the user's own build/plugins.cfg may have been changed in the
# Plugin Manager, so it is not the one installed).
set(korvina_staged ${CMAKE_BINARY_DIR}/install-data)
file(MAKE_DIRECTORY ${korvina_staged})
file(WRITE ${korvina_staged}/plugins.cfg "${KORVINA_DEFAULT_PLUGIN_LIST}")
install(FILES data/korvina.cfg ${korvina_staged}/plugins.cfg
    DESTINATION ${KORVINA_INSTALL_DATADIR})

install(FILES data/${KORVINA_APP_ID}.desktop DESTINATION share/applications)
configure_file(data/${KORVINA_APP_ID}.metainfo.xml.in
    ${korvina_staged}/${KORVINA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${korvina_staged}/${KORVINA_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# Manual pages, compressed as Debian wants them (no name or time stamp).
find_program(KORVINA_GZIP gzip REQUIRED)
set(korvina_man_pages)
foreach(page korvina.1 korvina-nodelist.1)
    add_custom_command(OUTPUT ${korvina_staged}/man/${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${korvina_staged}/man
        COMMAND ${KORVINA_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/data/man/${page}
                > ${korvina_staged}/man/${page}.gz
        DEPENDS ${PROJECT_SOURCE_DIR}/data/man/${page} VERBATIM)
    list(APPEND korvina_man_pages ${korvina_staged}/man/${page}.gz)
endforeach()

# The icon theme's files, drawn by the program's own icon code. Not in a
# sanitizer build, whose programs are for the tests, not for a package.
set(korvina_icon_sizes 16 22 24 32 48 64 128 256)
set(korvina_icon_files)
if(NOT KORVINA_SANITIZE AND TARGET korvina-appicon)
    foreach(size IN LISTS korvina_icon_sizes)
        list(APPEND korvina_icon_files
            ${korvina_staged}/icons/${size}x${size}/apps/${KORVINA_APP_ID}.png)
    endforeach()
    add_custom_command(OUTPUT ${korvina_icon_files}
        COMMAND korvina-appicon ${korvina_staged}/icons ${KORVINA_APP_ID} ${korvina_icon_sizes}
        DEPENDS korvina-appicon VERBATIM)
    install(DIRECTORY ${korvina_staged}/icons/ DESTINATION share/icons/hicolor)
endif()

# Debian wants the package's copyright and changelog in its doc directory.
configure_file(data/debian/changelog.in ${korvina_staged}/changelog @ONLY)
add_custom_command(OUTPUT ${korvina_staged}/changelog.gz
    COMMAND ${KORVINA_GZIP} -9n -c ${korvina_staged}/changelog > ${korvina_staged}/changelog.gz
    DEPENDS ${korvina_staged}/changelog VERBATIM)
add_custom_target(korvina_install_data ALL
    DEPENDS ${korvina_man_pages} ${korvina_icon_files} ${korvina_staged}/changelog.gz)
install(FILES ${korvina_man_pages} DESTINATION share/man/man1)
install(FILES data/debian/copyright ${korvina_staged}/changelog.gz DESTINATION share/doc/korvina)

# The Debian package: `cpack -G DEB` in the build tree (see package.sh).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvina)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KORVINA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop mail reader for FidoNet-technology networks")
# The summary above is the synopsis line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Korvina reads the echo areas (JAM message bases listed in the tosser's
configuration) and the netmail directory (*.msg files) that a FidoNet tosser
keeps on disk, and compiles nodelists and pointlists into a flat listing,
also from the command line with korvina-nodelist.")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps runs in the staging root; our own shared libraries are
# there, not in the system's library path.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${KORVINA_INSTALL_LIBDIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
