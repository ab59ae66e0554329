# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Checks that a Linux module needs only C library functions that are on the
# list FUNCTIONS_FILE (lines "function glibc musl", # comments), and that each
# of them came in glibc GLIBC_FLOOR and musl MUSL_FLOOR or earlier: the musl
# floor cannot be read off the file the way glibc's symbol versions can.
#   cmake -DMODULE=<file> -DNM=<nm> -DFUNCTIONS_FILE=<file> -DGLIBC_FLOOR=2.17
#         -DMUSL_FLOOR=1.1.24 -P check_libc_functions.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/read_elf.cmake")
read_elf_symbols("${MODULE}" "${NM}" UNDEFINED needed)  # undefined and not weak
if(NOT needed)
  message(FATAL_ERROR "${MODULE} needs no symbol at all: not read right?")
endif()

file(STRINGS "${FUNCTIONS_FILE}" lines REGEX "^[^#]")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([A-Za-z_][A-Za-z0-9_]*) +([0-9.]+) +([0-9.]+)")
    message(FATAL_ERROR "${FUNCTIONS_FILE}: not \"function glibc musl\": ${line}")
  endif()
  set(glibc_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  set(musl_${CMAKE_MATCH_1} "${CMAKE_MATCH_3}")
endforeach()

foreach(name IN LISTS needed)
  if(NOT DEFINED glibc_${name})
    message(SEND_ERROR "${MODULE} needs ${name}, which is not on the list ${FUNCTIONS_FILE}: "
                       "list it with the first glibc and musl versions that have it")
    continue()
  endif()
  message("${name}: glibc ${glibc_${name}}, musl ${musl_${name}}")
  if(glibc_${name} VERSION_GREATER GLIBC_FLOOR)
    message(SEND_ERROR "${MODULE} needs ${name}, which came in glibc ${glibc_${name}}, "
                       "after the floor ${GLIBC_FLOOR}")
  endif()
  if(musl_${name} VERSION_GREATER MUSL_FLOOR)
    message(SEND_ERROR "${MODULE} needs ${name}, which came in musl ${musl_${name}}, "
                       "after the floor ${MUSL_FLOOR}")
  endif()
endforeach()
