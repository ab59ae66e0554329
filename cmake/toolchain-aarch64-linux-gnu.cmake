# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Cross build for 64-bit ARM Linux with Debian's aarch64-linux-gnu compilers;
# qemu-aarch64 (Debian's qemu-user) runs the test programs and the target's
# JVM, which find the target's libraries in its multiarch folders (libc6 and
# libstdc++6 for arm64 come with Debian's arm64 JDK).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(NOLT_TRIPLE aarch64-linux-gnu)
set(NOLT_EMULATOR qemu-aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/cross-gnu.cmake")
set(NOLT_JVM_EMULATOR "${NOLT_EMULATOR_EXECUTABLE}")
