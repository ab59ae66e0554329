#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# What a release is built from (tools/release/export.sh): in a throw-away
# git checkout, the export holds exactly the tracked files, as the work tree
# holds them (changed, staged, executable, a link, a name with a space), and
# none that git does not track: an untracked .java file beside the jar's
# classes, an untracked file elsewhere and an ignored one. The untracked ones
# are named; an export into a folder that holds anything stops.
#
#   export_test.sh SOURCE_DIR
set -euo pipefail
export_sh=$1/tools/release/export.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

repo=$work/checkout
package=java/io/github/nolt01
mkdir -p "$repo/$package" "$repo/docs" "$repo/tests/loaders"
cd "$repo"
git init -q
echo "class Cache {}" >"$package/Cache.java"
echo "committed" >docs/changed.md
echo "to be deleted" >docs/deleted.md
echo "spaced" >"docs/a name.md"
printf '#!/bin/sh\n' >run.sh
chmod 755 run.sh
ln -s docs/changed.md link.md
git add -A
git -c user.name=test -c user.email=test@invalid commit -q -m files
echo "changed in the work tree" >docs/changed.md
rm docs/deleted.md
echo "staged, never committed" >docs/staged.md
git add docs/staged.md
echo "class Planted {}" >"$package/Planted.java"
echo "int planted;" >tests/loaders/planted.cpp
echo "class Ignored {}" >"$package/Ignored.java"
echo "$package/Ignored.java" >>.git/info/exclude

dest=$work/export
bash "$export_sh" "$repo" "$dest" 2>"$work/err" || { cat "$work/err"; fail "the export"; }
cat "$work/err"
listing=$(cd "$dest" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
expected=$(printf '%s\n' "$package/Cache.java" docs/changed.md "docs/a name.md" docs/staged.md \
  run.sh link.md | LC_ALL=C sort)
[ "$listing" = "$expected" ] || fail "the export holds:
$listing
and not exactly the tracked files:
$expected"
[ "$(cat "$dest/docs/changed.md")" = "changed in the work tree" ] || fail "docs/changed.md is not the work tree's"
[ -x "$dest/run.sh" ] || fail "run.sh lost its execute bit"
[ "$(readlink "$dest/link.md")" = docs/changed.md ] || fail "link.md is not the link"
for untracked in "$package/Planted.java" tests/loaders/planted.cpp; do
  grep -qx "  $untracked" "$work/err" || fail "the export does not name the untracked $untracked"
done
grep -q "2 file(s) .* left out of the release" "$work/err" || fail "the export does not say what it left out"
if grep -q Ignored.java "$work/err"; then fail "the export names an ignored file"; fi
echo "the export holds exactly the tracked files, as the work tree holds them, and names the untracked ones"

# A checkout with nothing untracked: not a word.
rm "$package/Planted.java" tests/loaders/planted.cpp
bash "$export_sh" "$repo" "$work/export-quiet" 2>"$work/quiet" || { cat "$work/quiet"; fail "the export"; }
[ ! -s "$work/quiet" ] || fail "the export of a checkout with no untracked file says: $(cat "$work/quiet")"

echo "ours" >"$work/export-quiet/notes.txt"
if bash "$export_sh" "$repo" "$work/export-quiet" 2>"$work/full"; then
  fail "the export into a folder that holds files went ahead"
fi
grep -q "not empty" "$work/full" || fail "the export into a full folder does not say why it stops"
[ "$(cat "$work/export-quiet/notes.txt")" = ours ] || fail "the export changed a folder it did not make"
echo "an export into a folder that holds files stops, and leaves it alone"
