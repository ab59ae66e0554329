# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# The target's JVM, started through its folder's loader (RUN), takes every
# library from that folder (ROOT): none of the host's, whose i386 C library
# (Wine's) is another version. The loader's own log (LD_DEBUG=libs) names
# each library it starts; the only ones outside ROOT may be those of the
# host's shell that execs the loader, in the host's 64-bit folders.
#   cmake -DRUN=<ROOT/run> -DROOT=<folder> -DJAVA=<java> -P check_root_libraries.cmake
cmake_minimum_required(VERSION 3.25)
set(ENV{LD_DEBUG} libs)
execute_process(COMMAND "${RUN}" "${JAVA}" -version RESULT_VARIABLE rc ERROR_VARIABLE log OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the target's JVM did not start:\n${log}")
endif()
string(REGEX MATCHALL "calling init: [^\n]+" inits "${log}")
set(from_root 0)
foreach(init IN LISTS inits)
  string(REGEX REPLACE "^calling init: " "" library "${init}")
  string(STRIP "${library}" library)
  if(library MATCHES "^${ROOT}/")
    math(EXPR from_root "${from_root} + 1")
  elseif(NOT library MATCHES "^(/usr)?/lib(64|/x86_64-linux-gnu)/")
    message(FATAL_ERROR "the target's JVM took ${library}, which is not from ${ROOT}")
  endif()
endforeach()
if(from_root LESS 5)
  message(FATAL_ERROR "the loader's log names only ${from_root} libraries from ${ROOT}:\n${log}")
endif()
message("the target's JVM took all its ${from_root} libraries from ${ROOT}")
