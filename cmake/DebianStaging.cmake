# Runs inside CPack on the staged files, before the Debian package is made
# from them: what Debian's policy asks of a package but not of a plain
# install. Games live in /usr/games (still ../share/morvo from the data);
# manual pages and the changelog are compressed with gzip -9n, so the
# package's bytes do not depend on when it was built.
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})

file(MAKE_DIRECTORY ${root}/games)
file(RENAME ${root}/bin/morvo ${root}/games/morvo)
file(REMOVE_RECURSE ${root}/bin)
# The compilers' version notes are of no use in an installed program; Debian
# strips them with the symbols.
find_program(OBJCOPY objcopy REQUIRED)
execute_process(COMMAND ${OBJCOPY} --remove-section=.comment ${root}/games/morvo
                COMMAND_ERROR_IS_FATAL ANY)

string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${root}/share/doc/morvo/changelog
     "morvo (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
     "  * morvo ${CPACK_PACKAGE_VERSION}.\n\n"
     " -- ${CPACK_PACKAGE_CONTACT}  ${date}\n")

foreach(file ${root}/share/man/man6/morvo.6 ${root}/share/doc/morvo/changelog)
  execute_process(COMMAND gzip -9nf ${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
