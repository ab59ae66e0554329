# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# What both macOS toolchain files share: Debian's clang 14 for
# NOLT_APPLE_ARCH-apple-macosNOLT_MACOS_MIN, linked by ld64.lld 14 against the
# project's own libSystem stub (cmake/macos/libSystem.tbd), with the macOS C
# and C++ headers that Zig 0.11.0 bundles (cmake/zig-headers.cmake). No
# macOS SDK is needed. The module's own flags are in nolt/CMakeLists.txt.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION ${NOLT_MACOS_MIN})
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_COMPILER_TARGET ${NOLT_APPLE_ARCH}-apple-macos${NOLT_MACOS_MIN})
find_program(CMAKE_LINKER ld64.lld-14 REQUIRED)
find_program(CMAKE_NM llvm-nm-14 REQUIRED)
find_program(CMAKE_OBJDUMP llvm-objdump-14 REQUIRED)
find_program(CMAKE_DSYMUTIL dsymutil-14 REQUIRED)
set(CMAKE_OSX_ARCHITECTURES ${NOLT_APPLE_ARCH})
set(CMAKE_OSX_DEPLOYMENT_TARGET ${NOLT_MACOS_MIN})
set(CMAKE_OSX_SYSROOT "")
# The compiler checks compile, but cannot link a macOS program.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
include("${CMAKE_CURRENT_LIST_DIR}/zig-headers.cmake")
