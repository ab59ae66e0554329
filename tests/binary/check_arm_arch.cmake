# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# The 32-bit ARM module runs on ARMv6 with VFPv2 (a Raspberry Pi 1): its
# build attributes, which the linker merges from every object it took, name
# ARMv6 and no Thumb-2.
#   cmake -DMODULE=<file> -DREADELF=<readelf> -P check_arm_arch.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${READELF}" -A "${MODULE}" OUTPUT_VARIABLE attributes RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not read the attributes of ${MODULE} with ${READELF}")
endif()
message("${attributes}")
if(NOT attributes MATCHES "Tag_CPU_arch: v6\n")
  message(FATAL_ERROR "${MODULE} is not ARMv6 code: some object it contains needs a later CPU")
endif()
if(attributes MATCHES "Thumb-2")
  message(FATAL_ERROR "${MODULE} contains Thumb-2 code, which ARMv6 cannot run")
endif()
if(NOT attributes MATCHES "Tag_FP_arch: VFPv2\n" OR NOT attributes MATCHES "Tag_ABI_VFP_args: VFP registers")
  message(FATAL_ERROR "${MODULE} is not for VFPv2 with hard-float calls")
endif()
