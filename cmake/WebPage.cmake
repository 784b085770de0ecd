# The page host: the compiled module and its loader, the page, and the two
# shipped files, together a static site in ${CMAKE_BINARY_DIR}/site.
set(MORVO_SITE_DIR ${CMAKE_BINARY_DIR}/site)

file(GLOB page_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/host/web/page_*.cpp)
add_executable(morvo_page ${page_sources})
target_link_libraries(morvo_page PRIVATE morvo_host_web_mapping morvo_host morvo_warnings)
set_target_properties(morvo_page PROPERTIES OUTPUT_NAME morvo SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY ${MORVO_SITE_DIR})
# The presentation sleeps deep inside its own calls (at each display
# refresh), reached through virtual calls: Asyncify turns those sleeps into
# turns of the browser's event loop. Functions that are never on the stack
# when it sleeps (the option parser, the C library's formatting, streams and
# file system) are listed in never_sleeping.txt and left as they are, which
# keeps the module small. The memory is fixed: the run needs far less than
# this.
target_link_options(morvo_page PRIVATE
  -O2
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sASYNCIFY_REMOVE=@${CMAKE_SOURCE_DIR}/src/host/web/never_sleeping.txt
  -sINITIAL_MEMORY=16777216
  -sALLOW_MEMORY_GROWTH=0
  -sMODULARIZE
  -sEXPORT_NAME=createMorvo
  -sENVIRONMENT=web
  -sFORCE_FILESYSTEM
  "-sEXPORTED_FUNCTIONS=_morvo_page_check,_morvo_page_run,_morvo_page_keystroke"
  "-sEXPORTED_RUNTIME_METHODS=ccall,FS,stackSave,stackAlloc,stackRestore,stringToUTF8,lengthBytesUTF8")
set_property(TARGET morvo_page APPEND PROPERTY LINK_DEPENDS
             ${CMAKE_SOURCE_DIR}/src/host/web/never_sleeping.txt)

# The option parser runs once, before the presentation: it is built small.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/host/cli/options.cpp PROPERTIES COMPILE_OPTIONS -Oz)

set(page_files index.html page.js page.css)
set(site_files)
foreach(file ${page_files})
  list(APPEND site_files ${MORVO_SITE_DIR}/${file})
  add_custom_command(OUTPUT ${MORVO_SITE_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/src/host/web/${file} ${MORVO_SITE_DIR}/${file}
    DEPENDS ${CMAKE_SOURCE_DIR}/src/host/web/${file})
endforeach()
foreach(file brox.wav vok^49.gif)
  list(APPEND site_files ${MORVO_SITE_DIR}/${file})
  add_custom_command(OUTPUT ${MORVO_SITE_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/assets/${file} ${MORVO_SITE_DIR}/${file}
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/${file})
endforeach()
add_custom_target(site ALL DEPENDS morvo_page ${site_files})
