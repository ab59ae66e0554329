#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# The README's two commands share the build folder build/: the example's
# workflow configures it without the tests, and the test command then
# configures it with them. Whatever ran first, the tests must be the same as
# in a build folder that only the tests ever configured. Two copies of the
# project (configured only, nothing built): one as a new user goes, the
# example first, and one with the tests alone.
#
#   example_then_tests.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

copy() {
  mkdir -p "$1"
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    tar --null -T - --ignore-failed-read -cf -) | tar -xf - -C "$1"
}
# The tests CTest would run in PROJECT's build/, by name.
tests_of() { (cd "$1" && ctest --preset default -N | sed -n 's/^ *Test *#[0-9]*: //p' | sort); }

copy "$work/example-first"
copy "$work/tests-only"
(cd "$work/example-first" && cmake --preset programs >"$work/programs.log" 2>&1) ||
  { cat "$work/programs.log"; fail "the example's configure"; }
for project in example-first tests-only; do
  (cd "$work/$project" && cmake --preset default >"$work/$project.log" 2>&1) ||
    { cat "$work/$project.log"; fail "the tests' configure after $project"; }
done
after_example=$(tests_of "$work/example-first")
alone=$(tests_of "$work/tests-only")
echo "$alone" | grep -qx module_exports || fail "the tests alone have no module_exports: $alone"
if [ "$after_example" != "$alone" ]; then
  diff <(echo "$alone") <(echo "$after_example") >&2 || true
  fail "after the example the test command runs other tests (< the tests alone, > after the example)"
fi
echo "after the example, the test command runs the same $(echo "$alone" | wc -l) tests as alone"
