# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Checks that a Linux module loads on an old glibc: no symbol version newer
# than GLIBC_FLOOR (objdump -T), and no needed library outside
# ALLOWED_NEEDED (objdump -p), so no libstdc++ or libgcc_s either. An empty
# ALLOWED_NEEDED leaves the needed libraries unchecked.
#   cmake -DMODULE=<file> -DOBJDUMP=<objdump> -DGLIBC_FLOOR=2.17
#         -DALLOWED_NEEDED=<;-list> -P check_glibc_floor.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${OBJDUMP}" -T "${MODULE}" OUTPUT_VARIABLE symbols RESULT_VARIABLE rc1)
execute_process(COMMAND "${OBJDUMP}" -p "${MODULE}" OUTPUT_VARIABLE headers RESULT_VARIABLE rc2)
if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0)
  message(FATAL_ERROR "could not read ${MODULE} with ${OBJDUMP}")
endif()

string(REGEX MATCHALL "GLIBC_[0-9][0-9.]*" versions "${symbols}")
list(REMOVE_DUPLICATES versions)
if(NOT versions)
  message(FATAL_ERROR "${MODULE} names no GLIBC_ symbol version: not a glibc module?")
endif()
set(newest 0)
foreach(v IN LISTS versions)
  string(REPLACE "GLIBC_" "" v "${v}")
  if(v VERSION_GREATER newest)
    set(newest "${v}")
  endif()
  if(v VERSION_GREATER GLIBC_FLOOR)
    string(REGEX MATCHALL "[^\n]*GLIBC_${v}[^\n]*" offenders "${symbols}")
    list(JOIN offenders "\n  " offenders)
    message(SEND_ERROR "${MODULE} needs GLIBC_${v}, newer than ${GLIBC_FLOOR}:\n  ${offenders}")
  endif()
endforeach()
message("newest glibc symbol version: ${newest} (floor ${GLIBC_FLOOR})")

string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
list(TRANSFORM needed REPLACE "^NEEDED +" "")
message("needed: ${needed}")
if(NOT ALLOWED_NEEDED)
  return()
endif()
foreach(lib IN LISTS needed)
  if(NOT lib IN_LIST ALLOWED_NEEDED)
    message(SEND_ERROR "${MODULE} needs ${lib}; only ${ALLOWED_NEEDED} may be needed")
  endif()
endforeach()
