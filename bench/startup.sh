#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# What loading the library from the jar adds to a program's start: a whole
# JVM that makes one call, timed three ways in interleaved rounds, loading
# the library by its path, from the jar with the cache filled, and from the
# jar with an empty cache, each as a ratio to loading by path. It measures;
# it asserts nothing. Everything it writes is in a folder of its own.
#
#   startup.sh JAVA JAR PROGRAM_JAR LIBRARY [ROUNDS]
set -euo pipefail
java=$1
jar=$2
program=$3
library=$4
rounds=${5:-21}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
classpath="$jar:$program"
options=(--enable-native-access=ALL-UNNAMED
           "-Djava.io.tmpdir=$work/tmp" "-Duser.home=$work/home")
mkdir -p "$work/tmp"

# One run's wall time in microseconds; the program must print 3221.
run() {
  local start end out
  start=$(date +%s%N)
  out=$("$java" "${options[@]}" "$@" -cp "$classpath" ocr.OCRServer 2>&1)
  end=$(date +%s%N)
  [ "$out" = $'3221\nKChars initilized.' ] || { echo "the program printed: $out" >&2; exit 1; }
  echo $(((end - start) / 1000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

run "-Dbench.library=$library" >/dev/null  # warm the file cache
run "-Dnolt01.cache=$work/filled" >/dev/null
: >"$work/path" && : >"$work/filled.txt" && : >"$work/empty.txt"
for round in $(seq "$rounds"); do
  run "-Dbench.library=$library" >>"$work/path"
  run "-Dnolt01.cache=$work/filled" >>"$work/filled.txt"
  run "-Dnolt01.cache=$work/empty-$round" >>"$work/empty.txt"
done
by_path=$(median <"$work/path")
filled=$(median <"$work/filled.txt")
empty=$(median <"$work/empty.txt")
version=$("$java" -version 2>&1 | head -1)
echo "$rounds interleaved rounds of one JVM each; $version; $(nproc) cores"
echo
echo "| how the program loads the library | median ms | ratio to by path |"
echo "|---|---:|---:|"
awk -v p="$by_path" -v f="$filled" -v e="$empty" 'BEGIN {
  printf "| System.load(path) | %.1f | 1.000 |\n", p / 1000
  printf "| from the jar, cache filled | %.1f | %.3f |\n", f / 1000, f / p
  printf "| from the jar, cache empty | %.1f | %.3f |\n", e / 1000, e / p }'
