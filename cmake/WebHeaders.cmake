# The header-only libraries the page's code includes, from the system: the
# system's include directory must not reach the Emscripten compiler (its C
# library headers would shadow Emscripten's own), so the page sees each
# library's own directory alone.
set(_web_headers ${CMAKE_BINARY_DIR}/system-headers)
file(MAKE_DIRECTORY ${_web_headers})
function(morvo_web_headers target directory header)
  find_path(_found_${directory} ${directory}/${header} PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
            REQUIRED)
  file(CREATE_LINK ${_found_${directory}}/${directory} ${_web_headers}/${directory} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED)
  target_include_directories(${target} SYSTEM INTERFACE ${_web_headers})
endfunction()
morvo_web_headers(nlohmann_json::nlohmann_json nlohmann json.hpp)
