# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Cross build for macOS on Apple silicon, 11 Big Sur (the first) and later.
# Its code runs here under qemu-aarch64, through the tests' own Mach-O loader
# (tests/loaders).
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(NOLT_APPLE_ARCH arm64)
set(NOLT_MACOS_MIN 11.0)
include("${CMAKE_CURRENT_LIST_DIR}/macos-clang.cmake")
