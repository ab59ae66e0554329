# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# musl for the Linux target, where Debian installs it, from the platform's
# row of platforms.json: NOLT_MUSL_TRIPLE (empty for a CPU without musl
# here), NOLT_MUSL_DIR with its libc.so and musl-gcc.specs, and
# NOLT_MUSL_PACKAGE, the Debian package that brings it.
nolt_platform_get(NOLT_MUSL_TRIPLE "${NOLT_PLATFORM}" musl triple)
nolt_platform_get(NOLT_MUSL_PACKAGE "${NOLT_PLATFORM}" musl package)
set(NOLT_MUSL_DIR "/usr/lib/${NOLT_MUSL_TRIPLE}")
