# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# A 32-bit ARM module is for the oldest CPU and the float ABI its row of
# platforms.json names: its build attributes, which the linker merges from
# every object it took, hold each of the row's arm_attributes (TAG=VALUE, or
# TAG= for a tag that must be absent), and no Thumb-2, which no ARM core
# before ARMv6T2 runs; the float ABI flag of its ELF header is the row's
# float_abi, the one the jar reads off the JVM's program.
#   cmake -DMODULE=<file> -DREADELF=<readelf> "-DATTRIBUTES=<TAG=VALUE;...>"
#         -DFLOAT_ABI=hard|soft -P check_arm_arch.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${READELF}" -A -h "${MODULE}" OUTPUT_VARIABLE attributes RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not read the attributes of ${MODULE} with ${READELF}")
endif()
message("${attributes}")
foreach(attribute IN LISTS ATTRIBUTES)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${attribute}")
  set(tag "${CMAKE_MATCH_1}")
  set(value "${CMAKE_MATCH_2}")
  if(value STREQUAL "" AND attributes MATCHES "\n +${tag}: ([^\n]*)")
    message(FATAL_ERROR "${MODULE} has ${tag}: ${CMAKE_MATCH_1}, which its platform must not have")
  elseif(NOT value STREQUAL "" AND NOT attributes MATCHES "\n +${tag}: ${value}\n")
    message(FATAL_ERROR "${MODULE} lacks ${tag}: ${value}: some object it contains is for another CPU or ABI")
  endif()
endforeach()
if(attributes MATCHES "Thumb-2")
  message(FATAL_ERROR "${MODULE} contains Thumb-2 code, which ARMv6 and earlier cannot run")
endif()
if(NOT attributes MATCHES "Flags: +0x5[0-9a-f]*, Version5 EABI, ${FLOAT_ABI}-float ABI\n")
  message(FATAL_ERROR "${MODULE}'s ELF header does not say EABI 5 with ${FLOAT_ABI}-float ABI")
endif()
