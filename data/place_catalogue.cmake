# Makes an empty catalogue ${CATALOGUE} from ${SCHEMA} with ${SQLITE3},
# unless a file of that name is already there.
if(EXISTS "${CATALOGUE}")
  return()
endif()
set(fresh "${CATALOGUE}.new")
file(REMOVE "${fresh}")
execute_process(COMMAND "${SQLITE3}" -bail "${fresh}" INPUT_FILE "${SCHEMA}"
                OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  file(REMOVE "${fresh}")
  message(FATAL_ERROR "Could not make the empty catalogue ${CATALOGUE}")
endif()
# A file that appeared meanwhile is kept.
file(RENAME "${fresh}" "${CATALOGUE}" NO_REPLACE RESULT ignored)
file(REMOVE "${fresh}")
message(STATUS "Placed an empty catalogue ${CATALOGUE}")
