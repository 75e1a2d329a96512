# Runs one session and compares its transcript (stdout and stderr, in order) with the expected file.
execute_process(
  COMMAND ${BROWSER} --session ${SESSION}
  WORKING_DIRECTORY ${WORKDIR}
  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
set(out "${out}exit ${rc}\n")
if(REFRESH)
  file(WRITE ${EXPECTED} "${out}")
  return()
endif()
if(NOT EXISTS ${EXPECTED})
  message(FATAL_ERROR "no expected transcript ${EXPECTED}; run tests/sessions/refresh.sh")
endif()
file(READ ${EXPECTED} want)
if(NOT out STREQUAL want)
  file(WRITE ${WORKDIR}/actual.txt "${out}")
  execute_process(COMMAND diff -u ${EXPECTED} ${WORKDIR}/actual.txt)
  message(FATAL_ERROR "transcript of ${SESSION} differs from ${EXPECTED}")
endif()
