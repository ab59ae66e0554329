# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Cross build for 64-bit MIPS Linux, little-endian (Debian mips64el, the n64
# ABI), with Debian's mips64el-linux-gnuabi64 compilers; qemu-mips64el
# (Debian's qemu-user) runs the test programs and the target's JVM.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(NOLT_TRIPLE mips64el-linux-gnuabi64)
set(NOLT_EMULATOR qemu-mips64el)
include("${CMAKE_CURRENT_LIST_DIR}/cross-gnu.cmake")
set(NOLT_JVM_EMULATOR "${NOLT_EMULATOR_EXECUTABLE}")
