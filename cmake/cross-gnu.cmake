# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# What every cross toolchain file shares: Debian's GNU cross compilers for
# NOLT_TRIPLE, the target's own headers and libraries under /usr/NOLT_TRIPLE,
# and the program NOLT_EMULATOR, where named and installed, to run the target's test
# programs (CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_C_COMPILER ${NOLT_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${NOLT_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${NOLT_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A CPU this machine runs itself (i686) names no emulator.
if(NOLT_EMULATOR)
  find_program(NOLT_EMULATOR_EXECUTABLE ${NOLT_EMULATOR})
  if(NOLT_EMULATOR_EXECUTABLE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${NOLT_EMULATOR_EXECUTABLE}")
  endif()
endif()
