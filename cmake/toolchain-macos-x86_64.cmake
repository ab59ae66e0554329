# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Cross build for macOS on Intel, 10.12 Sierra and later. Its code runs here
# natively, through the tests' own Mach-O loader (tests/loaders).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NOLT_APPLE_ARCH x86_64)
set(NOLT_MACOS_MIN 10.12)
include("${CMAKE_CURRENT_LIST_DIR}/macos-clang.cmake")
