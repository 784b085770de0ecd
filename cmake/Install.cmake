# What an install puts where. An installed morvo finds its data as
# ../share/morvo and its recording module as ../lib/morvo/record.so from its
# own directory, so the layout under the prefix is fixed rather than taken
# from GNUInstallDirs. Two components, as the Debian packages split them:
# "program" (everything but the module) and "record" (the module, which
# alone needs FFmpeg's libraries).
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME program)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS morvo RUNTIME DESTINATION bin)
install(TARGETS morvo_record_module LIBRARY DESTINATION lib/morvo COMPONENT record)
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
