# Cross build for 64-bit ARM Linux with Debian's aarch64-linux-gnu compilers;
# qemu-aarch64 (Debian's qemu-user) runs the test programs and the target's
# JVM, which find the target's libraries in its multiarch folders (libc6 and
# libstdc++6 for arm64 come with Debian's arm64 JDK).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(NOLT_TRIPLE aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${NOLT_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${NOLT_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${NOLT_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QEMU_AARCH64_EXECUTABLE qemu-aarch64)
if(QEMU_AARCH64_EXECUTABLE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${QEMU_AARCH64_EXECUTABLE}")
endif()
set(NOLT_JVM_EMULATOR "${QEMU_AARCH64_EXECUTABLE}")
