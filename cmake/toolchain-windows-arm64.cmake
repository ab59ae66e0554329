# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Cross build for Windows on ARM64 (Windows 10 and later) with clang. Its code
# runs here under qemu-aarch64, through the tests' own PE loader
# (tests/loaders): no Windows on ARM runs here.
set(CMAKE_SYSTEM_PROCESSOR ARM64)
set(NOLT_TRIPLE aarch64-w64-windows-gnu)
set(NOLT_DLLTOOL_MACHINE arm64)
include("${CMAKE_CURRENT_LIST_DIR}/windows-clang.cmake")
