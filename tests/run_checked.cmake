# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Runs a command (a JVM, a Windows test under Wine) and fails on a non-zero
# exit or on any line with "WARNING": -Xcheck:jni reports its findings as
# warnings and still exits 0. With STDOUT_MATCHES, the whole standard output
# must match that regular expression.
#   cmake -DCOMMAND=<;-list> [-DSTDOUT_MATCHES=<regex>] -P run_checked.cmake
cmake_minimum_required(VERSION 3.25)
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
  message(FATAL_ERROR "the run warned:\n${warnings}")
endif()
if(DEFINED STDOUT_MATCHES AND NOT out MATCHES "^${STDOUT_MATCHES}$")
  message(FATAL_ERROR "standard output was not as expected (${STDOUT_MATCHES})")
endif()
