# What an install puts where. An installed morvo finds its data as
# ../share/morvo from its own directory, so the layout under the prefix is
# fixed rather than taken from GNUInstallDirs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS morvo RUNTIME DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/assets/brox.wav "${CMAKE_SOURCE_DIR}/assets/vok^49.gif"
        DESTINATION share/morvo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/morvo.desktop DESTINATION share/applications)
foreach(size ${MORVO_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/morvo.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${MORVO_MANUAL_PAGE} DESTINATION share/man/man6)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/quirks.md
              ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION share/doc/morvo)
