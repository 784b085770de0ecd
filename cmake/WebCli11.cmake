# CLI11 for the page: the option parser is header-only, but the system's
# include directory must not reach the Emscripten compiler (its C library
# headers would shadow Emscripten's own), so the page sees CLI11 alone.
find_path(MORVO_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(_cli11_dir ${CMAKE_BINARY_DIR}/cli11-include)
file(MAKE_DIRECTORY ${_cli11_dir})
file(CREATE_LINK ${MORVO_CLI11_INCLUDE}/CLI ${_cli11_dir}/CLI SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${_cli11_dir})
