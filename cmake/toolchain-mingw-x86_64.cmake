# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Cross build for 64-bit Windows.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(NOLT_TRIPLE x86_64-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake")
