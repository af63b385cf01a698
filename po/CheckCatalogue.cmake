# Extracts the marked texts of the sources in POTFILES and checks that de.po translates each.
file(STRINGS ${SOURCE_DIR}/po/POTFILES sources REGEX "^[^#]")
list(TRANSFORM sources PREPEND ${SOURCE_DIR}/)
execute_process(
  COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8 --keyword=_ --keyword=N_
          --package-name=ziffel -o ${WORK_DIR}/ziffel.pot ${sources}
  RESULT_VARIABLE extracted)
if(NOT extracted EQUAL 0)
  message(FATAL_ERROR "xgettext failed")
endif()
execute_process(COMMAND ${MSGCMP} ${SOURCE_DIR}/po/de.po ${WORK_DIR}/ziffel.pot
                RESULT_VARIABLE compared)
if(NOT compared EQUAL 0)
  message(FATAL_ERROR "po/de.po lacks the texts named above")
endif()
