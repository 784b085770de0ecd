# The page host: the compiled module and its loader, the page, and the two
# shipped files, together a static site in ${CMAKE_BINARY_DIR}/site.
#
# Asyncify instruments the functions that may be on a stack at a switch.
# Its own analysis finds far more than are (every function that reaches an
# indirect call), so the functions that the page's runs never have on a
# stack there are left out, listed in src/host/web/asyncify_remove.txt,
# beside the list of those that are, src/host/web/asyncify_only.txt (a
# third of the module smaller). Both are made by `make web-asyncify-list`
# (scripts/page-asyncify-list.mjs) from builds that record the stacks at
# every switch. A function neither names is instrumented as Asyncify's
# analysis finds, so a build whose code or inlining differs costs size,
# not the run; a left-out function that calls one on the list would stop
# the run, so each link is checked by the rule that made the lists
# (scripts/page-asyncify-check.mjs) and fails naming it. (ASYNCIFY_ONLY
# with the list stops the run at its first switches, even with every
# function listed that the full build instruments.) MORVO_PAGE_CHECKED builds the same page, with the same lists,
# with Emscripten's run-time checks: among them, any unwinding through a
# function left out stops the page. MORVO_PAGE_STACKS builds the page
# with the stack recorded at every switch, for the script: with
# MORVO_PAGE_ASYNCIFY_LISTS=OFF every function able to unwind, with the
# lists the page as it ships (or checked).
option(MORVO_PAGE_CHECKED "Build the page with Emscripten's run-time checks" OFF)
option(MORVO_PAGE_STACKS "Build the page that records the stacks its switches unwind" OFF)
option(MORVO_PAGE_ASYNCIFY_LISTS "Leave the functions of asyncify_remove.txt out of Asyncify" ON)
set(MORVO_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(web_dir ${CMAKE_SOURCE_DIR}/src/host/web)

file(GLOB page_sources CONFIGURE_DEPENDS ${web_dir}/page_*.cpp)
add_executable(morvo_page ${page_sources})
target_link_libraries(morvo_page PRIVATE morvo_host_web_mapping morvo_host morvo_warnings)
set_target_properties(morvo_page PROPERTIES OUTPUT_NAME morvo SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY ${MORVO_SITE_DIR})
# The presentation runs on a fiber of its own (program_stack_fiber.cpp):
# a switch unwinds the calls of one side and rewinds the other's through
# Asyncify. The
# memory is fixed: the run needs far less than this. There is no file
# system: the run's files are held in memory, and the page's file layer
# (page_files.js) takes the few calls that reach one, its trace.
target_link_options(morvo_page PRIVATE
  -Oz
  -sASYNCIFY
  -sINITIAL_MEMORY=16777216
  -sALLOW_MEMORY_GROWTH=0
  -sTOTAL_STACK=262144
  -sMALLOC=emmalloc
  -sFILESYSTEM=0
  --js-library=${web_dir}/page_files.js
  -sMODULARIZE
  -sEXPORT_NAME=createMorvo
  -sENVIRONMENT=web
  -sINCOMING_MODULE_JS_API=[]
  -sDYNAMIC_EXECUTION=0
  -sTEXTDECODER=2
  -sSUPPORT_LONGJMP=0
  -sSUPPORT_ERRNO=0
  -sWASM_BIGINT
  -sBINARYEN_EXTRA_PASSES=-Oz
  "-sEXPORTED_FUNCTIONS=_malloc,_free,_morvo_page_check,_morvo_page_put_file,_morvo_page_set_replay,_morvo_page_warm_up,_morvo_page_start,_morvo_page_advance,_morvo_page_step,_morvo_page_pause,_morvo_page_seek,_morvo_page_refusal,_morvo_page_refused_code,_morvo_page_type,_morvo_page_show,_morvo_page_time,_morvo_page_rest_until,_morvo_page_stage,_morvo_page_ended,_morvo_page_finish,_morvo_page_run_file,_morvo_page_keystroke,_morvo_page_watch,_morvo_page_watched,_morvo_page_records,_morvo_page_records_size,_morvo_page_records_taken,_morvo_page_devices,_morvo_page_devices_size,_morvo_page_keys,_morvo_page_keys_size"
  "-sEXPORTED_RUNTIME_METHODS=[]")
set_property(TARGET morvo_page APPEND PROPERTY LINK_DEPENDS ${web_dir}/page_files.js)
set(asyncify_list ${web_dir}/asyncify_only.txt)
set(asyncify_remove ${web_dir}/asyncify_remove.txt)
if(MORVO_PAGE_ASYNCIFY_LISTS)
  target_link_options(morvo_page PRIVATE -sASYNCIFY_REMOVE=@${asyncify_remove})
  set_property(TARGET morvo_page APPEND PROPERTY LINK_DEPENDS ${asyncify_list} ${asyncify_remove})
endif()
if(MORVO_PAGE_STACKS)
  # The names change no code: the recording build inlines as the build it
  # stands for.
  target_link_options(morvo_page PRIVATE --profiling-funcs
                      --pre-js=${CMAKE_SOURCE_DIR}/scripts/page_switch_stacks.js)
  set_property(TARGET morvo_page APPEND PROPERTY LINK_DEPENDS
               ${CMAKE_SOURCE_DIR}/scripts/page_switch_stacks.js)
elseif(MORVO_PAGE_ASYNCIFY_LISTS)
  # The symbol map names the functions of the module, which has no names of
  # its own, for the check; it stays out of the site.
  target_link_options(morvo_page PRIVATE --emit-symbol-map)
  add_custom_command(TARGET morvo_page POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E rename ${MORVO_SITE_DIR}/morvo.js.symbols
            ${CMAKE_BINARY_DIR}/morvo.symbols
    COMMAND node ${CMAKE_SOURCE_DIR}/scripts/page-asyncify-check.mjs ${MORVO_SITE_DIR}/morvo.wasm
            ${CMAKE_BINARY_DIR}/morvo.symbols ${asyncify_list} ${asyncify_remove}
    # Binaryen once more over the module as emcc leaves it (its features the
    # plain ones emcc builds for) takes another 4 KB off.
    COMMAND wasm-opt -Oz --mvp-features
            ${MORVO_SITE_DIR}/morvo.wasm -o ${MORVO_SITE_DIR}/morvo.wasm)
endif()
if(MORVO_PAGE_CHECKED)
  target_link_options(morvo_page PRIVATE -sASSERTIONS=1)
endif()

# The conversions of dropped files, a module of their own that the page
# fetches only when a person asks for one: a page that converts nothing
# loads none of it. It has no stack to switch, so no Asyncify; its memory
# grows with the picture or sound it is given.
add_executable(morvo_convert ${web_dir}/convert_module.cpp)
target_link_libraries(morvo_convert PRIVATE morvo_host_convert morvo_warnings)
set_target_properties(morvo_convert PROPERTIES OUTPUT_NAME convert SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY ${MORVO_SITE_DIR})
target_link_options(morvo_convert PRIVATE
  -Oz
  -sINITIAL_MEMORY=16777216
  -sALLOW_MEMORY_GROWTH=1
  -sMALLOC=emmalloc
  -sFILESYSTEM=0
  -sMODULARIZE
  -sEXPORT_NAME=createMorvoConvert
  -sENVIRONMENT=web
  -sINCOMING_MODULE_JS_API=[]
  -sDYNAMIC_EXECUTION=0
  -sSUPPORT_LONGJMP=0
  -sSUPPORT_ERRNO=0
  -sBINARYEN_EXTRA_PASSES=-Oz
  "-sEXPORTED_FUNCTIONS=_malloc,_free,_convert_picture,_convert_wav,_convert_samples,_convert_file,_convert_file_length,_convert_error,_convert_colours,_convert_seconds"
  "-sEXPORTED_RUNTIME_METHODS=[]")
if(MORVO_PAGE_CHECKED)
  target_link_options(morvo_convert PRIVATE -sASSERTIONS=1)
endif()

# The panel (its timeline, the emulated PC's state, a trace file opened),
# the page's trace and the checks of dropped files: a module of their own
# that the page fetches only on the panel's first opening, a trace asked
# for or opened, or a file dropped or chosen; a run with none of these
# loads none of it. The page's module hands it the run's events and the
# devices' state (watch_records.hpp). No stack to switch, so no Asyncify;
# its memory grows with the trace or file it is given.
add_executable(morvo_inspect ${web_dir}/inspect_module.cpp)
target_link_libraries(morvo_inspect PRIVATE morvo_host_inspect morvo_host_web_mapping morvo_host_convert
                      morvo_warnings)
set_target_properties(morvo_inspect PROPERTIES OUTPUT_NAME inspect SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY ${MORVO_SITE_DIR})
set_property(TARGET morvo_inspect APPEND PROPERTY LINK_DEPENDS ${web_dir}/page_files.js)
target_link_options(morvo_inspect PRIVATE
  -Oz
  -sINITIAL_MEMORY=16777216
  -sALLOW_MEMORY_GROWTH=1
  -sMALLOC=emmalloc
  -sFILESYSTEM=0
  --js-library=${web_dir}/page_files.js
  -sMODULARIZE
  -sEXPORT_NAME=createMorvoInspect
  -sENVIRONMENT=web
  -sINCOMING_MODULE_JS_API=[]
  -sDYNAMIC_EXECUTION=0
  -sSUPPORT_LONGJMP=0
  -sSUPPORT_ERRNO=0
  -sWASM_BIGINT
  -sBINARYEN_EXTRA_PASSES=-Oz
  "-sEXPORTED_FUNCTIONS=_malloc,_free,_inspect_feed,_inspect_look,_inspect_timeline,_inspect_timeline_detail,_inspect_open_trace,_inspect_check_file,_inspect_accepted,_inspect_trace"
  "-sEXPORTED_RUNTIME_METHODS=[]")
if(MORVO_PAGE_CHECKED)
  target_link_options(morvo_inspect PRIVATE -sASSERTIONS=1)
endif()

# The scripts and the style sheet go to the site made small
# (scripts/minify.cjs), the loader in place.
set(minify ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs node
    ${CMAKE_SOURCE_DIR}/scripts/minify.cjs)
add_custom_command(TARGET morvo_page POST_BUILD
  COMMAND ${minify} ${MORVO_SITE_DIR}/morvo.js ${MORVO_SITE_DIR}/morvo.js)
foreach(module convert inspect)
  add_custom_command(TARGET morvo_${module} POST_BUILD
    COMMAND ${minify} ${MORVO_SITE_DIR}/${module}.js ${MORVO_SITE_DIR}/${module}.js)
endforeach()
set(site_files)
foreach(file page.js page_convert.js page.css index.html inspector.js)
  list(APPEND site_files ${MORVO_SITE_DIR}/${file})
  add_custom_command(OUTPUT ${MORVO_SITE_DIR}/${file}
    COMMAND ${minify} ${web_dir}/${file} ${MORVO_SITE_DIR}/${file}
    DEPENDS ${web_dir}/${file} ${CMAKE_SOURCE_DIR}/scripts/minify.cjs)
endforeach()
set(page_files favicon.svg)
foreach(file ${page_files})
  list(APPEND site_files ${MORVO_SITE_DIR}/${file})
  add_custom_command(OUTPUT ${MORVO_SITE_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${web_dir}/${file} ${MORVO_SITE_DIR}/${file}
    DEPENDS ${web_dir}/${file})
endforeach()
foreach(file brox.wav vok^49.gif)
  list(APPEND site_files ${MORVO_SITE_DIR}/${file})
  add_custom_command(OUTPUT ${MORVO_SITE_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/assets/${file} ${MORVO_SITE_DIR}/${file}
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/${file})
endforeach()
add_custom_target(site ALL DEPENDS morvo_page morvo_convert morvo_inspect ${site_files})
