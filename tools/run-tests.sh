#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Installs whatever the tests need that is missing (Debian packages), then
# builds and runs every test: the plain build (JVM and native tests, binary
# checks, the module under musl's loader), the same with clang, the sanitizer
# builds, the Windows DLLs under Wine, the Linux aarch64 and armhf modules
# under qemu in the target's JVM and under musl, and last the release, made
# twice and compared with the libraries those tests ran.
#
# Where the Windows, aarch64 or armhf tools cannot be installed (no root, no
# package archive) those tests are skipped with a message; under CI
# (CI=true) that is a failure instead.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh

need_packages core cmake make g++ clang binutils gdb git python3 openjdk-17-jdk-headless \
  googletest libgtest-dev junit5 disorderfs musl-tools reuse
need_packages windows g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 wine32:i386
# The target's JDK brings its C and C++ libraries, which the test programs
# need; musl-dev brings musl's loader and C library for the target.
need_packages aarch64 g++-aarch64-linux-gnu qemu-user openjdk-17-jdk-headless:arm64 musl-dev:arm64
need_packages armhf g++-arm-linux-gnueabihf qemu-user openjdk-17-jdk-headless:armhf musl-dev:armhf
install_needed

if ! group_ok core; then
  echo "the tests need $(group_missing core): install them (apt-get, as root)" >&2
  exit 1
fi
presets=(default clang asan tsan)
all_platforms=yes
for group in windows aarch64 armhf; do
  if group_ok "$group"; then
    case $group in
      windows) presets+=(windows-x86 windows-x64) ;;
      aarch64) presets+=(linux-arm64) ;;
      armhf) presets+=(linux-armhf) ;;
    esac
  elif [ "${CI:-}" = true ]; then
    echo "the $group tests need $(group_missing "$group"), which are needed under CI" >&2
    exit 1
  else
    echo "SKIPPED: the $group tests: could not install $(group_missing "$group")" >&2
    all_platforms=no
  fi
done

jobs=$(nproc)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for preset in "${presets[@]}"; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$jobs"
  ctest --preset "$preset" --parallel "$jobs" | tee -a "$log"
done

# The release last: each library it packs must be the file a platform's tests
# ran, so it needs every platform's build.
if [ "$all_platforms" = yes ]; then
  echo "=== release"
  ctest --preset release | tee -a "$log"
else
  echo "SKIPPED: the release test: it needs the builds of every platform" >&2
fi

# One closing line over every build (CTest counts each JVM run as one test).
awk '/tests passed, [0-9]+ tests failed out of [0-9]+/ { failed += $4; total += $NF }
     END { printf "total: %d passed, %d failed\n", total - failed, failed }' "$log"
