# The Debian package (cpack -G DEB, or ./build.sh package): what the install rules put under /usr,
# with its dependencies worked out by dpkg-shlibdeps and the General MIDI sound font as a dependency.
configure_file(${CMAKE_SOURCE_DIR}/resources/debian/changelog.in debian/changelog @ONLY)
add_custom_command(OUTPUT debian/changelog.gz
    COMMAND ${TW_GZIP} -9n -c changelog > changelog.gz
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/debian
    DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog)
add_custom_target(twchangelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/resources/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
        DESTINATION share/doc/twclient)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME twclient)
set(CPACK_PACKAGE_VENDOR Tarnwyck)
set(CPACK_PACKAGE_CONTACT "Tarnwyck <client@tarnwyck.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "client for text games (MUDs) played over telnet")
# The long description: CPack puts the summary above it as the synopsis and indents each line.
set(CPACK_PACKAGE_DESCRIPTION "Tarnwyck Mud Client shows a MUD's coloured output with a scroll-back and sends
what is typed in its input line. Aliases, triggers, key macros and keypad
movement are kept in named macro sets; MUD Sound Protocol sounds and music are
played, and fetched from the game's web server when missing. It speaks
today's telnet options (compression, window size, terminal types, UTF-8,
TLS) and is read by screen readers.

The package also holds twdemo, a small game server to try the client on.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# net, not games: the programs live in bin, where cmake --install puts them, not in games.
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tarnwyck.example/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program's own libraries live in lib/twclient, where dpkg-shlibdeps must find them too.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
# Loaded at run time, so dpkg-shlibdeps cannot see them: the sound font for MIDI music, the platform
# plugins that draw the windows, the TLS backend's OpenSSL.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "timgm6mb-soundfont, qt6-qpa-plugins, libssl3")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-speech-speechd-plugin")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX package)
include(CPack)
