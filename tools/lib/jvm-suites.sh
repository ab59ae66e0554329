#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Runs the JVM suites that a CMake build names (BUILD/jvm/suites.txt, written
# by cmake/JvmSuites.cmake): for each, Maven's verify of the jar's project
# (pom.xml) with the build's natives and the suite's JVM, into a folder of
# its own, BUILD/maven/<suite> (its log beside it), made afresh. A suite
# fails when Maven does, and when its JVM warned (-Xcheck:jni reports its
# findings as warnings and goes on): a line of the JVM's own output with
# "WARNING", in Maven's log or in the native stream that Surefire dumps.
# After each, a line as CTest closes its run, which the test command's total
# counts:
#   100% tests passed, 0 tests failed out of 388
#
#   bash tools/lib/jvm-suites.sh BUILD
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: bash tools/lib/jvm-suites.sh BUILD" >&2
  exit 2
fi
build=$(realpath -- "$1")
cd "$(dirname "$0")/../.."
suites=$build/jvm/suites.txt
if [ ! -s "$suites" ]; then
  echo "no JVM suite in $build"
  exit 0
fi
mkdir -p "$build/maven"
failed=()
while IFS=$'\t' read -r -a fields; do
  name=${fields[0]}
  target=$build/maven/$name
  log=$build/maven/$name.log
  rm -rf -- "$target" "$log"
  echo "=== JVM suite $name (Maven, in $target)"
  rc=0
  if [ -f "$build/jvm/$name/setup" ]; then
    sh "$build/jvm/$name/setup" >"$log" 2>&1 </dev/null || rc=$?
  fi
  if [ "$rc" -eq 0 ]; then
    mvn -B -ntp -Dstyle.color=never verify "-Dnolt.build=$build" "-Dnolt.target=$target" \
      "${fields[@]:1}" >>"$log" 2>&1 </dev/null || rc=$?
  fi
  # Surefire's closing count, of the whole run.
  counts=$(sed -nE 's/^\[[A-Z]+\] Tests run: ([0-9]+), Failures: ([0-9]+), Errors: ([0-9]+), Skipped: [0-9]+$/\1 \2 \3/p' \
             "$log" | tail -n 1)
  read -r run failures errors <<<"${counts:-0 0 0}"
  bad=$((failures + errors))
  warnings=$( { grep -v '^\[' "$log" || true; cat "$target"/surefire-reports/*.dumpstream 2>/dev/null || true; } |
              grep 'WARNING' || true)
  if [ -n "$warnings" ]; then
    echo "the JVM of $name warned:"
    echo "$warnings"
    rc=1
  fi
  if [ "$rc" -ne 0 ] || [ "$run" -eq 0 ]; then
    grep -E '^\[ERROR\]|FAIL|Tests run:.*(Failures: [1-9]|Errors: [1-9])' "$log" | head -n 60 || true
    echo "FAILED: the JVM suite $name (its log: $log)"
    failed+=("$name")
    # Counted as one failure at least, like a CTest test that failed.
    if [ "$bad" -eq 0 ]; then bad=1; [ "$run" -gt 0 ] || run=1; fi
  fi
  echo "$(( (run - bad) * 100 / run ))% tests passed, $bad tests failed out of $run"
done <"$suites"
if [ ${#failed[@]} -gt 0 ]; then
  exit 1
fi
