# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# musl for the Linux target, where Debian installs it: NOLT_MUSL_TRIPLE
# (empty for a CPU without musl here), NOLT_MUSL_DIR with its libc.so and
# musl-gcc.specs, and NOLT_MUSL_PACKAGE, the Debian package that brings it.
set(NOLT_MUSL_TRIPLE "")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(NOLT_MUSL_TRIPLE x86_64-linux-musl)
  set(NOLT_MUSL_PACKAGE musl-tools)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(NOLT_MUSL_TRIPLE aarch64-linux-musl)
  set(NOLT_MUSL_PACKAGE musl-dev:arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm([^6]|$)")
  set(NOLT_MUSL_TRIPLE arm-linux-musleabihf)
  set(NOLT_MUSL_PACKAGE musl-dev:armhf)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(ppc64le|powerpc64le)$")
  set(NOLT_MUSL_TRIPLE powerpc64le-linux-musl)
  set(NOLT_MUSL_PACKAGE musl-dev:ppc64el)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "s390x")
  set(NOLT_MUSL_TRIPLE s390x-linux-musl)
  set(NOLT_MUSL_PACKAGE musl-dev:s390x)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
  set(NOLT_MUSL_TRIPLE i386-linux-musl)
  set(NOLT_MUSL_PACKAGE musl-dev:i386)
endif()
set(NOLT_MUSL_DIR "/usr/lib/${NOLT_MUSL_TRIPLE}")
