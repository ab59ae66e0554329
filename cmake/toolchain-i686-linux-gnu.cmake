# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Cross build for 32-bit x86 Linux (i686) with Debian's i686-linux-gnu
# compilers. The CPU is this machine's own, so nothing is emulated: the test
# programs and the target's JVM run natively through the dynamic loader of a
# folder that holds Debian's i386 C and C++ libraries and JRE
# (tools/lib/target-root.sh), whose script `run` the preset names in
# NOLT_TARGET_RUN. The i386 packages cannot be installed beside the host's.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(NOLT_TRIPLE i686-linux-gnu)
include("${CMAKE_CURRENT_LIST_DIR}/cross-gnu.cmake")
set(NOLT_TARGET_RUN "" CACHE FILEPATH "The target folder's script that runs an i386 program with its libraries")
if(NOLT_TARGET_RUN)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${NOLT_TARGET_RUN}")
  set(NOLT_JVM_EMULATOR "${NOLT_TARGET_RUN}")
endif()
# musl's programs start through musl's own loader, natively.
set(NOLT_MUSL_NATIVE ON)
