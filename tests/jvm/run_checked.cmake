# Runs a JVM (or any command) and fails on a non-zero exit or on any line
# with "WARNING": -Xcheck:jni reports its findings as warnings and still
# exits 0. Usage: cmake -DCOMMAND=<;-list> -P run_checked.cmake
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE exit_code
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(err)
  message("--- standard error ---\n${err}")
endif()
if(NOT exit_code EQUAL 0)
  message(FATAL_ERROR "exited with ${exit_code}")
endif()
string(REGEX MATCHALL "[^\n]*WARNING[^\n]*" warnings "${out}\n${err}")
if(warnings)
  list(JOIN warnings "\n" warnings)
  message(FATAL_ERROR "the JVM warned:\n${warnings}")
endif()
