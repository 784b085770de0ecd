# The Debian packages, made by CPack from the install rules: `cpack -G DEB`
# in the build directory writes there morvo_VERSION_ARCH.deb (the program,
# its data and documents) and morvo-record_VERSION_ARCH.deb (the recording
# module), one from each install component. morvo does not need FFmpeg's
# libraries and only recommends the module; the module needs its own
# version of the program.

# The packages' Maintainer ("Name <address>"): MORVO_PACKAGE_MAINTAINER when
# a packager sets it; else, as Debian's own tools find who is packaging,
# DEBFULLNAME and DEBEMAIL (or EMAIL) from the environment; else the
# building user at this host.
set(MORVO_PACKAGE_MAINTAINER "" CACHE STRING
    "Maintainer of the Debian package, as Name <address>; empty: taken from DEBFULLNAME and DEBEMAIL")
# Its Homepage field; empty: the package has none.
set(MORVO_PACKAGE_HOMEPAGE "" CACHE STRING "Homepage of the Debian package, a URL; empty: none")

function(morvo_package_maintainer result)
  if(MORVO_PACKAGE_MAINTAINER)
    set(${result} "${MORVO_PACKAGE_MAINTAINER}" PARENT_SCOPE)
    return()
  endif()
  set(address "$ENV{DEBEMAIL}")
  if(NOT address)
    set(address "$ENV{EMAIL}")
  endif()
  # DEBEMAIL may carry the name too, as "Name <address>".
  if(address MATCHES "^(.*[^ ]) *<(.*)>$")
    set(name "${CMAKE_MATCH_1}")
    set(address "${CMAKE_MATCH_2}")
  endif()
  if(NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(name "$ENV{DEBFULLNAME}")
  endif()
  execute_process(COMMAND id -un OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT name)
    set(name "${user}")
  endif()
  if(NOT address)
    cmake_host_system_information(RESULT host QUERY FQDN)
    set(address "${user}@${host}")
  endif()
  set(${result} "${name} <${address}>" PARENT_SCOPE)
endfunction()
morvo_package_maintainer(maintainer)
message(STATUS "Debian package maintainer: ${maintainer}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvo)
set(CPACK_PACKAGE_CONTACT ${maintainer})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${maintainer})
if(MORVO_PACKAGE_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${MORVO_PACKAGE_HOMEPAGE})
endif()
# Each package's description starts with its own summary line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program record)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is computed from the libraries each package's binaries link, by
# dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME morvo)
file(READ ${CMAKE_SOURCE_DIR}/packaging/description.txt program_description)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "${PROJECT_DESCRIPTION}\n${program_description}")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS morvo-record)
# The window host opens SDL, and Xlib and ALSA as SDL uses them, only when a
# window is asked for, so dpkg-shlibdeps sees none of them: SDL 2.0.18 is the
# first with every function it calls.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.18), libx11-6, libasound2 (>= 1.0.16)")

set(CPACK_DEBIAN_RECORD_PACKAGE_NAME morvo-record)
file(READ ${CMAKE_SOURCE_DIR}/packaging/record-description.txt record_description)
set(CPACK_DEBIAN_RECORD_DESCRIPTION "${record_description}")
# The libraries the module links are added by DebianStaging.cmake.
set(CPACK_DEBIAN_RECORD_PACKAGE_DEPENDS "morvo (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_RECORD_PACKAGE_SHLIBDEPS OFF)

set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DebianStaging.cmake)
include(CPack)
