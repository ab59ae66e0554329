# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# An ELF module's stack is not executable: it has a PT_GNU_STACK program
# header without PF_X. A library that asks for an executable stack, or says
# nothing (which the loader takes as asking on most CPUs), makes glibc turn
# every thread's stack executable when it is loaded, and the JVM warns that
# this "might have disabled stack guard".
#   cmake -DMODULE=<file> -DREADELF=<readelf> -P check_stack.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${READELF}" -lW "${MODULE}" OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not read the program headers of ${MODULE} with ${READELF}")
endif()
if(NOT headers MATCHES "\n +GNU_STACK( +0x[0-9a-fA-F]+)+ ([RWE ]+) 0x")
  message(FATAL_ERROR "${MODULE} has no PT_GNU_STACK header: its stack counts as executable\n${headers}")
endif()
string(STRIP "${CMAKE_MATCH_2}" flags)
message("GNU_STACK ${flags}")
if(flags MATCHES "E")
  message(FATAL_ERROR "${MODULE} asks for an executable stack (GNU_STACK ${flags}): "
                      "some object it contains lacks .note.GNU-stack; link with -z noexecstack")
endif()
