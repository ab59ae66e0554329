#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Installs whatever the tests need that is missing (Debian packages), then
# builds and runs every test: the plain build (JVM and native tests, binary
# checks, the module under musl's loader), the same with clang, the sanitizer
# builds, the Windows DLLs under Wine, the Linux aarch64, armhf, ppc64le and
# s390x modules under qemu in the target's JVM and under musl, the 32-bit x86
# module natively in Debian's i386 JVM and under musl, the riscv64 module's
# native tests under qemu (these six side by side, as each takes a while),
# the macOS and Windows-on-ARM64 modules through the tests' own loaders (and
# their recipe's x86-64 DLL under Wine), and last the release, made twice and compared with the libraries those
# tests ran.
#
# Where the Windows or an emulated CPU's tools cannot be installed (no root,
# no package archive) those tests are skipped with a message; under CI
# (CI=true) that is a failure instead.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh

need_packages core cmake make g++ clang binutils gdb git python3 openjdk-17-jdk-headless \
  googletest libgtest-dev junit5 libfelix-framework-java disorderfs musl-tools reuse util-linux gnupg
# Maven and the plugins the example application builds with, offline.
need_packages maven maven libmaven-clean-plugin-java libmaven-resources-plugin-java \
  libmaven-compiler-plugin-java libsurefire-java libmaven-jar-plugin-java \
  libmaven-install-plugin-java libmaven-dependency-plugin-java libexec-maven-plugin-java
need_packages windows g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 wine32:i386
# The target's JDK brings its C and C++ libraries, which the test programs
# need; musl-dev brings musl's loader and C library for the target.
need_packages aarch64 g++-aarch64-linux-gnu qemu-user openjdk-17-jdk-headless:arm64 musl-dev:arm64
need_packages armhf g++-arm-linux-gnueabihf qemu-user openjdk-17-jdk-headless:armhf musl-dev:armhf
need_packages ppc64le g++-powerpc64le-linux-gnu qemu-user openjdk-17-jdk-headless:ppc64el \
  musl-dev:ppc64el
# s390x's and i386's JREs and C libraries come unpacked into a folder of the
# tests' own (below): Debian's packages of those cannot be installed beside
# the host's. riscv64 has no Debian port: its C libraries are the cross
# compiler's.
need_packages s390x g++-s390x-linux-gnu qemu-user musl-dev:s390x
need_packages x86 g++-i686-linux-gnu musl-dev:i386
need_packages riscv64 g++-riscv64-linux-gnu qemu-user
# macOS and Windows on ARM64: clang and lld cross-build them (with Zig's
# headers from the npm registry, tools/lib/zig-headers.sh); their code runs
# through the tests' own loader, natively or under qemu-aarch64 with arm64's
# C library; the checks read the PE files with pefile. The recipe's x86-64
# DLL runs under Wine.
need_packages apple clang-14 lld-14 llvm-14 qemu-user g++-aarch64-linux-gnu libc6:arm64 \
  python3-pefile g++-mingw-w64-x86-64 wine wine64
install_needed

if ! group_ok core; then
  echo "the tests need $(group_missing core): install them (apt-get, as root)" >&2
  exit 1
fi
s390x_root=build-linux-s390x/target-root
if group_ok s390x && ! bash tools/lib/target-root.sh s390x "$s390x_root"; then
  echo "could not make $s390x_root, the s390x JRE and C libraries" >&2
  s390x_root=
fi
x86_root=build-linux-x86/target-root
if group_ok x86 && ! bash tools/lib/target-root.sh i386 "$x86_root"; then
  echo "could not make $x86_root, the i386 JRE and C libraries" >&2
  x86_root=
fi

# The presets that run here, and those that run emulated (qemu-user), whose
# suites take minutes and run side by side.
presets=(default clang asan tsan)
emulated=()
all_platforms=yes
for group in maven windows aarch64 armhf ppc64le s390x x86 riscv64 apple; do
  missing=$(group_missing "$group")
  if [ "$group" = apple ] && [ -z "$missing" ] && ! command -v npm >/dev/null; then
    missing="npm (Node.js), which installs Zig's headers"
  fi
  if [ "$group" = s390x ] && [ -z "$missing" ] && [ -z "$s390x_root" ]; then
    missing="the s390x JRE folder (tools/lib/target-root.sh)"
  fi
  if [ "$group" = x86 ] && [ -z "$missing" ] && [ -z "$x86_root" ]; then
    missing="the i386 JRE folder (tools/lib/target-root.sh)"
  fi
  if [ -z "$missing" ]; then
    case $group in
      maven) ;;  # the release test builds the example application with it
      windows) presets+=(windows-x86 windows-x64) ;;
      aarch64) emulated+=(linux-arm64) ;;
      armhf) emulated+=(linux-armhf) ;;
      ppc64le) emulated+=(linux-ppc64le) ;;
      s390x) emulated+=(linux-s390x) ;;
      x86) emulated+=(linux-x86) ;;  # native, but its JVM suite takes a while too
      riscv64) emulated+=(linux-riscv64) ;;
      apple) presets+=(macos-x86_64 macos-arm64 windows-arm64 windows-x64-clang) ;;
    esac
  elif [ "${CI:-}" = true ]; then
    echo "the $group tests need $missing, which are needed under CI" >&2
    exit 1
  else
    echo "SKIPPED: the $group tests: could not install $missing" >&2
    all_platforms=no
  fi
done

jobs=$(nproc)
work=$(mktemp -d)
pids=()
# A suite that fails stops the run: those still running in the background
# stop with it.
stop_background() {
  local pid
  for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
}
trap 'stop_background; rm -rf "$work"' EXIT
log=$work/all.log
for preset in "${presets[@]}" "${emulated[@]}"; do
  echo "=== build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$jobs"
done

# The emulated suites in the background, each into a log of its own; the
# rest meanwhile, one after another. Each in a process group of its own, so
# that stopping it stops its JVMs too.
for preset in "${emulated[@]}"; do
  setsid ctest --preset "$preset" --parallel "$jobs" >"$work/$preset.log" 2>&1 &
  pids+=($!)
done
for preset in "${presets[@]}"; do
  echo "=== $preset"
  ctest --preset "$preset" --parallel "$jobs" | tee -a "$log"
done
failed=()
for i in "${!emulated[@]}"; do
  wait "${pids[$i]}" || failed+=("${emulated[$i]}")
  echo "=== ${emulated[$i]} (beside the others)"
  tee -a "$log" <"$work/${emulated[$i]}.log"
done
pids=()

# One closing line over every build (CTest counts each JVM run as one test).
total() {
  awk '/tests passed, [0-9]+ tests failed out of [0-9]+/ { failed += $4; total += $NF }
       END { printf "total: %d passed, %d failed\n", total - failed, failed }' "$log"
}
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: the tests of ${failed[*]}" >&2
  total
  exit 1
fi

# The release last: each library it packs must be the file a platform's tests
# ran, so it needs every platform's build.
if [ "$all_platforms" = yes ]; then
  echo "=== release"
  ctest --preset release | tee -a "$log"
else
  echo "SKIPPED: the release test: it needs the builds of every platform" >&2
fi
total
