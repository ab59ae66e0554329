# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Cross build for IBM Z Linux (s390x, big-endian) with Debian's
# s390x-linux-gnu compilers; qemu-s390x (Debian's qemu-user) runs the test
# programs and the target's JVM. Debian's s390x packages cannot be installed
# beside the host's C library (their versions differ), so the target's C and
# C++ libraries and its JRE are unpacked into a folder of the tests' own
# (tools/lib/target-root.sh), which the tests hand to qemu as QEMU_LD_PREFIX.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(NOLT_TRIPLE s390x-linux-gnu)
set(NOLT_EMULATOR qemu-s390x)
include("${CMAKE_CURRENT_LIST_DIR}/cross-gnu.cmake")
set(NOLT_JVM_EMULATOR "${NOLT_EMULATOR_EXECUTABLE}")
