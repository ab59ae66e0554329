#!/usr/bin/env bash
# Installs whatever the tests need that is missing (Debian packages), then
# builds and runs every test: the plain build (JVM and native tests, symbol
# checks), the sanitizer builds, and the Windows DLLs under Wine.
#
# Where the Windows tools cannot be installed (no root, no package archive)
# the Windows tests are skipped with a message; under CI (CI=true) that is
# a failure instead.
set -euo pipefail
cd "$(dirname "$0")/.."

core_packages=(cmake make g++ binutils openjdk-17-jdk-headless googletest libgtest-dev junit5)
windows_packages=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 wine32:i386)

missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

can_install() { [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; }
apt_install() { DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$@"; }

missing_core=$(missing "${core_packages[@]}")
missing_windows=$(missing "${windows_packages[@]}")
windows=yes
if [ -n "$missing_core$missing_windows" ]; then
  if can_install; then
    # wine32 comes from the i386 archive; one update covers both.
    if [[ "$missing_windows" == *":i386"* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
      dpkg --add-architecture i386
    fi
    apt-get update -q || echo "apt-get update failed" >&2
    if [ -n "$missing_core" ]; then apt_install $missing_core; fi
    if [ -n "$missing_windows" ] && ! apt_install $missing_windows; then windows=no; fi
  else
    if [ -n "$missing_core" ]; then
      echo "the tests need $(echo $missing_core): install them (apt-get, as root)" >&2
      exit 1
    fi
    windows=no
  fi
fi
if [ "$windows" = no ]; then
  if [ "${CI:-}" = true ]; then
    echo "the Windows cross compilers and Wine ($(echo $missing_windows)) are needed under CI" >&2
    exit 1
  fi
  echo "SKIPPED: the Windows DLL tests: could not install $(echo $missing_windows)" >&2
fi

presets=(default asan tsan)
[ "$windows" = yes ] && presets+=(windows-x86 windows-x64)

jobs=$(nproc)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for preset in "${presets[@]}"; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$jobs"
  ctest --preset "$preset" --parallel "$jobs" | tee -a "$log"
done

# One closing line over every build (CTest counts each JVM run as one test).
awk '/tests passed, [0-9]+ tests failed out of [0-9]+/ { failed += $4; total += $NF }
     END { printf "total: %d passed, %d failed\n", total - failed, failed }' "$log"
