# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Cross build for 64-bit POWER Linux, little-endian (ppc64le), with Debian's
# powerpc64le-linux-gnu compilers; qemu-ppc64le (Debian's qemu-user) runs the
# test programs and the target's JVM, which find the target's libraries in
# its multiarch folders (libc6 and libstdc++6 for ppc64el come with Debian's
# ppc64el JDK).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(NOLT_TRIPLE powerpc64le-linux-gnu)
set(NOLT_EMULATOR qemu-ppc64le)
include("${CMAKE_CURRENT_LIST_DIR}/cross-gnu.cmake")
set(NOLT_JVM_EMULATOR "${NOLT_EMULATOR_EXECUTABLE}")
