# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# What both Windows toolchain files share: Debian's MinGW-w64 compilers for
# NOLT_TRIPLE (win32 thread model) and Wine to run the test programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_RC_COMPILER ${NOLT_TRIPLE}-windres)
set(NOLT_EMULATOR wine)
include("${CMAKE_CURRENT_LIST_DIR}/cross-gnu.cmake")
