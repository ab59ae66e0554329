# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# What the clang Windows toolchain files share: Debian's clang 14 for
# NOLT_TRIPLE (a MinGW-w64 target) with the MinGW-w64 headers that Zig 0.11.0
# bundles (cmake/zig-headers.cmake), ld.lld, and import libraries of the
# project's own (cmake/windows/*.def, made with llvm-dlltool): no C runtime
# is linked in, so the DLL needs only the system's DLLs. The module's own
# flags are in nolt/CMakeLists.txt.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 10.0)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_COMPILER_TARGET ${NOLT_TRIPLE})
find_program(CMAKE_RC_COMPILER llvm-windres-14 REQUIRED)
find_program(CMAKE_LINKER ld.lld-14 REQUIRED)
find_program(CMAKE_NM llvm-nm-14 REQUIRED)
find_program(CMAKE_OBJDUMP llvm-objdump-14 REQUIRED)
find_program(CMAKE_OBJCOPY llvm-objcopy-14 REQUIRED)
find_program(CMAKE_AR llvm-ar-14 REQUIRED)
find_program(CMAKE_RANLIB llvm-ranlib-14 REQUIRED)
find_program(NOLT_DLLTOOL llvm-dlltool-14 REQUIRED)
set(NOLT_CLANG_WINDOWS ON)
# Wine runs the tests of the x86-64 DLL.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "AMD64")
  find_program(NOLT_EMULATOR_EXECUTABLE wine)
  if(NOLT_EMULATOR_EXECUTABLE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${NOLT_EMULATOR_EXECUTABLE}")
  endif()
endif()
# The compiler checks compile, but cannot link a program without a C runtime.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
include("${CMAKE_CURRENT_LIST_DIR}/zig-headers.cmake")
# The version resource: windres preprocesses with clang, which finds
# winver.h among the same headers; the object is for the target's machine.
set(CMAKE_RC_FLAGS_INIT "--target=${NOLT_TRIPLE} -I ${NOLT_ZIG_LIB}/libc/include/any-windows-any")
