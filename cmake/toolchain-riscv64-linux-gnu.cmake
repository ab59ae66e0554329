# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Cross build for 64-bit RISC-V Linux (riscv64) with Debian's
# riscv64-linux-gnu compilers; qemu-riscv64 (Debian's qemu-user) runs the
# native test programs with the cross C libraries under /usr/riscv64-linux-gnu
# (the preset's QEMU_LD_PREFIX). Debian 12 has no riscv64 port, so no riscv64
# JVM and no riscv64 musl can be had here.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(NOLT_TRIPLE riscv64-linux-gnu)
set(NOLT_EMULATOR qemu-riscv64)
include("${CMAKE_CURRENT_LIST_DIR}/cross-gnu.cmake")
