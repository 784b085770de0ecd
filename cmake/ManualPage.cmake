# The manual page, made by help2man from the built program's --help and
# --version, so that it lists exactly the options the program parses; the
# include file adds what --help does not say.
find_program(HELP2MAN help2man REQUIRED)
set(MORVO_MANUAL_PAGE ${CMAKE_BINARY_DIR}/morvo.6)
set(manual_include ${CMAKE_SOURCE_DIR}/packaging/morvo.6.include)
add_custom_command(
  OUTPUT ${MORVO_MANUAL_PAGE}
  COMMAND ${HELP2MAN} --no-info --section=6 "--name=${PROJECT_DESCRIPTION}"
          --include=${manual_include} --output=${MORVO_MANUAL_PAGE} $<TARGET_FILE:morvo>
  DEPENDS morvo ${manual_include}
  COMMENT "Making the manual page"
  VERBATIM)
add_custom_target(morvo_manual ALL DEPENDS ${MORVO_MANUAL_PAGE})
