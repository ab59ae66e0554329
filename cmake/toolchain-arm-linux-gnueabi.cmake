# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Cross build for 32-bit ARM Linux with soft float (Debian armel: ARMv5TE
# and later) with Debian's arm-linux-gnueabi compilers; qemu-arm (Debian's
# qemu-user) runs the test programs and the target's JVM on an ARM926 core,
# the armel baseline (the preset's QEMU_CPU).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(NOLT_TRIPLE arm-linux-gnueabi)
set(NOLT_EMULATOR qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/cross-gnu.cmake")
set(NOLT_JVM_EMULATOR "${NOLT_EMULATOR_EXECUTABLE}")
