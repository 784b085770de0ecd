# An optimised native build takes Debian's build flags from dpkg-buildflags,
# with every hardening feature it has (fortified functions, stack protector,
# read-only relocations bound at start), as a Debian package is built; the
# build type keeps its own optimisation and debug settings. Sanitizer and
# fuzzing builds, at -O0 or instrumented, take none: fortification needs
# optimisation and the sanitizers check more than it does.
option(MORVO_DEBIAN_BUILDFLAGS "Optimised builds take dpkg-buildflags' hardening flags" ON)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT MORVO_DEBIAN_BUILDFLAGS OR NOT DPKG_BUILDFLAGS OR MORVO_SANITIZE OR MORVO_FUZZ
   OR NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  return()
endif()

function(morvo_debian_flags variable result)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${DPKG_BUILDFLAGS} --get ${variable}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(g|O.*)$")
  set(${result} ${flags} PARENT_SCOPE)
endfunction()

morvo_debian_flags(CPPFLAGS cpp_flags)
morvo_debian_flags(CXXFLAGS cxx_flags)
morvo_debian_flags(LDFLAGS ld_flags)
add_compile_options(${cpp_flags} ${cxx_flags})
add_link_options(${ld_flags})
message(STATUS "Debian build flags: ${cpp_flags} ${cxx_flags}; linker: ${ld_flags}")
