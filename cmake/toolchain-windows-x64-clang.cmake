# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# The Windows-on-ARM64 recipe (clang, Zig's MinGW-w64 headers, ld.lld, the
# project's import libraries) for 64-bit x86 Windows: not shipped, but loaded
# by Wine's own loader in the tests, to show that the recipe makes a DLL a
# real Windows loader takes.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(NOLT_TRIPLE x86_64-w64-windows-gnu)
set(NOLT_DLLTOOL_MACHINE i386:x86-64)
include("${CMAKE_CURRENT_LIST_DIR}/windows-clang.cmake")
# Its DLL is not the windows-x64 file that ships, whose notices are the
# MinGW build's: the notices check runs on the shipped builds alone (the
# recipe's own is windows-aarch64's).
set(NOLT_NOT_SHIPPED ON)
