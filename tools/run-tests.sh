#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Installs whatever the tests need that is missing (Debian packages; Maven
# fetches the jar's plugins and the JVM suites' JUnit from Maven Central), then
# builds and runs every test: the plain build (native tests, binary checks,
# the module under musl's loader; CTest), the same with clang, the sanitizer
# builds, then each platform of platforms.json in its tested preset, as its
# row says (its packages, and whether its suite runs here or beside the
# others, as an emulated JVM's takes a while), the Windows-on-ARM64 recipe's
# x86-64 DLL under Wine, and last the release, made twice and compared with
# the libraries those tests ran. After each build's CTest run come its JVM
# suites (tools/lib/jvm-suites.sh): Maven's run of the JVM suite in each JVM
# the build named (every JDK here, the emulated CPU's JDK, each Windows JVM
# under Wine) against that build's natives.
#
# Where the Windows or an emulated CPU's tools cannot be installed (no root,
# no package archive) those tests are skipped with a message; under CI
# (CI=true) that is a failure instead.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh
# python3 reads the platform table (tools/platforms.py): it comes first.
if ! command -v python3 >/dev/null; then
  need_packages python python3
  install_needed
fi

need_packages core cmake make g++ clang binutils gdb git python3 openjdk-17-jdk-headless \
  googletest libgtest-dev disorderfs musl-tools reuse util-linux strace gnupg maven gradle
# Each platform's group (platforms.json): its cross compiler, emulator,
# target JDK and C libraries. Some JREs and C libraries come unpacked into a
# folder of the tests' own (a row's target_root, below): Debian's packages
# of those cannot be installed beside the host's. The Windows-on-ARM64
# recipe's x86-64 DLL (preset windows-x64-clang, not shipped) runs under Wine,
# with the group apple.
platform_groups=$(python3 tools/platforms.py groups)
for group in $platform_groups; do
  extra=()
  if [ "$group" = apple ]; then extra=(g++-mingw-w64-x86-64 wine wine64); fi
  # shellcheck disable=SC2046
  need_packages "$group" $(python3 tools/platforms.py packages "$group") "${extra[@]}"
done
install_needed

if ! group_ok core; then
  echo "the tests need $(group_missing core): install them (apt-get, as root)" >&2
  exit 1
fi

# The target folders of the platforms whose JRE and C libraries are unpacked
# (platforms.json's target_root).
declare -A target_root
for platform in $(python3 tools/platforms.py list); do
  [ -n "$(python3 tools/platforms.py get "$platform" target_root arch)" ] || continue
  group=$(python3 tools/platforms.py get "$platform" group)
  target_root[$platform]=build-$platform/target-root
  if group_ok "$group" && ! bash tools/lib/target-root.sh "$platform" "${target_root[$platform]}"; then
    echo "could not make ${target_root[$platform]}, the $platform JRE and C libraries" >&2
    target_root[$platform]=
  fi
done

# The presets that run here, and those that run beside them (emulated, or
# slow), whose suites take minutes: each platform's suite in platforms.json.
presets=(default clang asan tsan)
emulated=()
all_platforms=yes
for group in $platform_groups; do
  missing=$(group_missing "$group")
  if [ "$group" = apple ] && [ -z "$missing" ] && ! command -v npm >/dev/null; then
    missing="npm (Node.js), which installs Zig's headers"
  fi
  mapfile -t members < <(python3 tools/platforms.py where group "$group")
  for platform in "${members[@]}"; do
    if [ -z "$missing" ] && [ -n "${target_root[$platform]+set}" ] && [ -z "${target_root[$platform]}" ]; then
      missing="the $platform JRE folder (tools/lib/target-root.sh)"
    fi
  done
  if [ -z "$missing" ]; then
    for platform in "${members[@]}"; do
      case $(python3 tools/platforms.py get "$platform" suite) in
        beside) emulated+=("$platform") ;;
        *) presets+=("$platform") ;;
      esac
    done
    if [ "$group" = apple ]; then presets+=(windows-x64-clang); fi
  elif [ "${CI:-}" = true ]; then
    echo "the $group tests need $missing, which are needed under CI" >&2
    exit 1
  else
    echo "SKIPPED: the $group tests: could not install $missing" >&2
    all_platforms=no
  fi
done

jobs=$(nproc)
# A preset's build folder, as CMakePresets.json names it.
build_of() {
  python3 - "$1" <<'PY'
import json, sys
presets = {p["name"]: p for p in json.load(open("CMakePresets.json"))["configurePresets"]}
p = presets[sys.argv[1]]
while "binaryDir" not in p:
    inherits = p["inherits"]
    p = presets[inherits if isinstance(inherits, str) else inherits[0]]
print(p["binaryDir"].replace("${sourceDir}/", "").replace("${presetName}", sys.argv[1]))
PY
}
# A preset's tests: CTest's, then its JVM suites under Maven. The benchmark's
# jar, which a CTest test runs, is Maven's: made into the build first.
run_preset() {
  local rc=0 build
  build=$(build_of "$1")
  if [ -f "$build/bench/Makefile" ]; then
    mvn -B -q -Dstyle.color=never -f bench/pom.xml package "-Dnolt.target=$PWD/$build/bench/maven" || return 1
  fi
  ctest --preset "$1" --parallel "$jobs" || rc=$?
  bash tools/lib/jvm-suites.sh "$build" || rc=$?
  return "$rc"
}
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
  setsid bash -c 'rc=0; ctest --preset "$1" --parallel "$2" || rc=$?
                  bash tools/lib/jvm-suites.sh "$3" || rc=$?; exit "$rc"' \
    _ "$preset" "$jobs" "$(build_of "$preset")" >"$work/$preset.log" 2>&1 &
  pids+=($!)
done
set -o pipefail
for preset in "${presets[@]}"; do
  echo "=== $preset"
  run_preset "$preset" | tee -a "$log"
  if [ "$preset" = default ]; then
    # Uber-jars of the jar the suite on JDK 17 packed and the test
    # application, plain and relocated, in every JDK here.
    echo "=== the shaded jars"
    mapfile -t javas <"$(build_of default)/jvm/javas.txt"
    jar=$(ls "$(build_of default)"/maven/jdk17/nolt01-*[0-9T].jar)
    bash tests/jar/shaded/shaded.sh "$jar" tests/data/cases.txt "${javas[@]}"
    echo "100% tests passed, 0 tests failed out of 1" | tee -a "$log"
    # The README's way to a local jar (mvn install in a fresh copy of the
    # project, in a home of its own), then examples/maven against it.
    echo "=== the local jar and examples/maven"
    bash tests/examples/maven_local_jar.sh "$PWD"
    echo "100% tests passed, 0 tests failed out of 1" | tee -a "$log"
  fi
done
failed=()
for i in "${!emulated[@]}"; do
  wait "${pids[$i]}" || failed+=("${emulated[$i]}")
  echo "=== ${emulated[$i]} (beside the others)"
  tee -a "$log" <"$work/${emulated[$i]}.log"
done
pids=()

# One closing line over every build: CTest's tests, and each JVM suite's.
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
