#!/usr/bin/env bash
# Installs whatever the tests need that is missing (Debian packages), then
# builds and runs every test: the plain build (JVM and native tests, binary
# checks), the sanitizer builds, the Windows DLLs under Wine, the Linux
# aarch64 module under qemu-aarch64 in an arm64 JVM, and last the release,
# made twice and compared with the libraries those tests ran.
#
# Where the Windows or the aarch64 tools cannot be installed (no root, no
# package archive) those tests are skipped with a message; under CI
# (CI=true) that is a failure instead.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh

need_packages core cmake make g++ binutils gdb git python3 openjdk-17-jdk-headless googletest \
  libgtest-dev junit5
need_packages windows g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 wine32:i386
# The arm64 JDK brings the arm64 C and C++ libraries the test programs need.
need_packages aarch64 g++-aarch64-linux-gnu qemu-user openjdk-17-jdk-headless:arm64
install_needed

if ! group_ok core; then
  echo "the tests need $(group_missing core): install them (apt-get, as root)" >&2
  exit 1
fi
presets=(default asan tsan)
all_platforms=yes
for group in windows aarch64; do
  if group_ok "$group"; then
    if [ "$group" = windows ]; then presets+=(windows-x86 windows-x64); else presets+=(linux-arm64); fi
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
