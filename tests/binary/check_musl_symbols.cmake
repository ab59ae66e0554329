# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Checks that a Linux module also loads under musl (Alpine Linux): musl's
# dynamic linker takes the module's libc.so.6 as itself and binds symbols by
# name, ignoring glibc's versions, so every symbol the module leaves
# undefined must be one that musl's libc.so defines, unless it is weak.
#   cmake -DMODULE=<file> -DNM=<nm> -DMUSL_LIBC=<musl's libc.so> -P check_musl_symbols.cmake
cmake_minimum_required(VERSION 3.25)

# The names of nm -D output lines whose type letter matches `types`.
function(symbols file types out)
  execute_process(COMMAND "${NM}" -D "${file}" OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not list the symbols of ${file} with ${NM}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(names)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F ]* ([A-Za-z]) ([^@ ]+)")
      set(name "${CMAKE_MATCH_2}")
      if(CMAKE_MATCH_1 MATCHES "^[${types}]$")
        list(APPEND names "${name}")
      endif()
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

symbols("${MODULE}" "U" needed)            # undefined and not weak
symbols("${MUSL_LIBC}" "TtDdBbRrWwVvi" musl)  # what musl defines
message("undefined, not weak: ${needed}")
if(NOT needed)
  message(FATAL_ERROR "${MODULE} needs no symbol at all: not read right?")
endif()
foreach(name IN LISTS needed)
  if(NOT name IN_LIST musl)
    message(SEND_ERROR "${MODULE} needs ${name}, which musl's ${MUSL_LIBC} does not define")
  endif()
endforeach()
