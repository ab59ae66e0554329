# What both Windows toolchain files share: Debian's MinGW-w64 compilers for
# NOLT_MINGW_TRIPLE (win32 thread model), the target's own headers and
# libraries, and Wine to run the test programs.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${NOLT_MINGW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${NOLT_MINGW_TRIPLE}-g++)
set(CMAKE_RC_COMPILER ${NOLT_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NOLT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(WINE_EXECUTABLE wine)
if(WINE_EXECUTABLE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${WINE_EXECUTABLE}")
endif()
