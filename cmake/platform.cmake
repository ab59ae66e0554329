# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# NOLT_PLATFORM: the name of the platform this build's library is for, as the
# release's archives and the jar's resource folders name it (linux-x86_64,
# linux-aarch64, linux-armhf, linux-ppc64le, linux-s390x, linux-x86,
# linux-riscv64, windows-x86, windows-x64, windows-aarch64, macos-x86_64,
# macos-aarch64); empty for any other.
set(NOLT_PLATFORM "")
if(WIN32)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "ARM64")
    set(NOLT_PLATFORM windows-aarch64)
  elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(NOLT_PLATFORM windows-x86)
  else()
    set(NOLT_PLATFORM windows-x64)
  endif()
elseif(APPLE)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(NOLT_PLATFORM macos-x86_64)
  elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "arm64")
    set(NOLT_PLATFORM macos-aarch64)
  endif()
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(NOLT_PLATFORM linux-x86_64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(NOLT_PLATFORM linux-aarch64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm([^6]|$)")
    set(NOLT_PLATFORM linux-armhf)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(ppc64le|powerpc64le)$")
    set(NOLT_PLATFORM linux-ppc64le)
  elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "s390x")
    set(NOLT_PLATFORM linux-s390x)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
    set(NOLT_PLATFORM linux-x86)
  elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "riscv64")
    set(NOLT_PLATFORM linux-riscv64)
  endif()
endif()
