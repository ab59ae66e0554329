# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Cross build for 32-bit ARM Linux (ARMv7, hard float) with Debian's
# arm-linux-gnueabihf compilers; qemu-arm (Debian's qemu-user) runs the test
# programs and the target's JVM, which find the target's libraries in its
# multiarch folders (libc6 and libstdc++6 for armhf come with Debian's armhf
# JDK).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(NOLT_TRIPLE arm-linux-gnueabihf)
set(NOLT_EMULATOR qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/cross-gnu.cmake")
set(NOLT_JVM_EMULATOR "${NOLT_EMULATOR_EXECUTABLE}")
