# Runs inside CPack on the staged files, before the Debian packages are made
# from them: what Debian's policy asks of a package but not of a plain
# install. Games live in /usr/games (still ../share/morvo from the data and
# ../lib/morvo from the recording module); each package has its own
# copyright and changelog; manual pages and changelogs are compressed with
# gzip -9n, so the packages' bytes do not depend on when they were built.
set(program ${CPACK_TEMPORARY_DIRECTORY}/program${CPACK_PACKAGING_INSTALL_PREFIX})
set(record ${CPACK_TEMPORARY_DIRECTORY}/record${CPACK_PACKAGING_INSTALL_PREFIX})

file(MAKE_DIRECTORY ${program}/games)
file(RENAME ${program}/bin/morvo ${program}/games/morvo)
file(REMOVE_RECURSE ${program}/bin)

file(MAKE_DIRECTORY ${record}/share/doc/morvo-record)
file(COPY_FILE ${program}/share/doc/morvo/copyright ${record}/share/doc/morvo-record/copyright)
# The compilers' version notes are of no use in an installed program or
# module; Debian strips them with the symbols.
find_program(OBJCOPY objcopy REQUIRED)
foreach(binary ${program}/games/morvo ${record}/lib/morvo/record.so)
  execute_process(COMMAND ${OBJCOPY} --remove-section=.comment ${binary} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(compressed ${program}/share/man/man6/morvo.6)
foreach(package_root morvo=${program} morvo-record=${record})
  string(REPLACE "=" ";" parts ${package_root})
  list(GET parts 0 package)
  list(GET parts 1 root)
  set(changelog ${root}/share/doc/${package}/changelog)
  file(WRITE ${changelog}
       "${package} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
       "  * morvo ${CPACK_PACKAGE_VERSION}.\n\n"
       " -- ${CPACK_PACKAGE_CONTACT}  ${date}\n")
  list(APPEND compressed ${changelog})
endforeach()

foreach(file ${compressed})
  execute_process(COMMAND gzip -9nf ${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# The module's Depends, from the libraries it links, computed here as CPack
# would: CPack's own run would also give a package with a shared object
# below /usr/lib maintainer scripts that call ldconfig, which a module
# loaded by its path does not need. This script runs in CPack's own scope,
# so what it sets reaches the package.
# dpkg-shlibdeps takes the directory it runs in for the package's root:
# it looks for debian/control there, and for DEBIAN to know the root.
set(staged ${CPACK_TEMPORARY_DIRECTORY}/record)
file(WRITE ${staged}/debian/control "")
file(MAKE_DIRECTORY ${staged}/DEBIAN)
execute_process(COMMAND dpkg-shlibdeps -O ./usr/lib/morvo/record.so
                WORKING_DIRECTORY ${staged} OUTPUT_VARIABLE shlibs_depends
                ERROR_VARIABLE shlibs_warnings OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${staged}/debian ${staged}/DEBIAN)
string(REGEX REPLACE "^.*Depends=" "" shlibs_depends "${shlibs_depends}")
string(APPEND CPACK_DEBIAN_RECORD_PACKAGE_DEPENDS ", ${shlibs_depends}")
