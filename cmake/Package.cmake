# The Debian packages, made by CPack from the install rules: `cpack -G DEB`
# in the build directory writes there morvo_VERSION_ARCH.deb (the program,
# its data and documents) and morvo-record_VERSION_ARCH.deb (the recording
# module), one from each install component. morvo does not need FFmpeg's
# libraries and only recommends the module; the module needs its own
# version of the program.
set(MORVO_PACKAGE_CONTACT "morvo developers <morvo@example.org>"
    CACHE STRING "Maintainer of the Debian package (Name <address>)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvo)
set(CPACK_PACKAGE_CONTACT ${MORVO_PACKAGE_CONTACT})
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

set(CPACK_DEBIAN_RECORD_PACKAGE_NAME morvo-record)
file(READ ${CMAKE_SOURCE_DIR}/packaging/record-description.txt record_description)
set(CPACK_DEBIAN_RECORD_DESCRIPTION "${record_description}")
# The libraries the module links are added by DebianStaging.cmake.
set(CPACK_DEBIAN_RECORD_PACKAGE_DEPENDS "morvo (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_RECORD_PACKAGE_SHLIBDEPS OFF)

set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DebianStaging.cmake)
include(CPack)
