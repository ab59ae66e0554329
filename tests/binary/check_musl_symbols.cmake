# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Checks that a Linux module also loads under musl (Alpine Linux): musl's
# dynamic linker takes the module's libc.so.6 as itself and binds symbols by
# name, ignoring glibc's versions, so every symbol the module leaves
# undefined must be one that musl's libc.so defines, unless it is weak.
#   cmake -DMODULE=<file> -DNM=<nm> -DMUSL_LIBC=<musl's libc.so> -P check_musl_symbols.cmake
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/read_elf.cmake")
read_elf_symbols("${MODULE}" "${NM}" UNDEFINED needed)  # undefined and not weak
read_elf_symbols("${MUSL_LIBC}" "${NM}" DEFINED musl)
message("undefined, not weak: ${needed}")
if(NOT needed)
  message(FATAL_ERROR "${MODULE} needs no symbol at all: not read right?")
endif()
foreach(name IN LISTS needed)
  if(NOT name IN_LIST musl)
    message(SEND_ERROR "${MODULE} needs ${name}, which musl's ${MUSL_LIBC} does not define")
  endif()
endforeach()
