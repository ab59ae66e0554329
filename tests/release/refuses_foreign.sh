#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# tools/release.sh must never delete what it did not write: pointed at a
# folder with a file of someone else's, with another version's release, or
# at a folder of the checkout (docs/), it stops with a message and leaves
# the folder as it was.
#
#   refuses_foreign.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# A scratch copy of the project, made a git checkout of its own, so that the
# script would go on to build and pack if it did not stop, and a faulty one
# harms only the copy.
mkdir "$work/project"
tar -C "$source_dir" --exclude='./build*' --exclude=./dist --exclude=./.git -cf - . |
  tar -xf - -C "$work/project"
git -C "$work/project" init -q
git -C "$work/project" add -A
git -C "$work/project" -c user.name=test -c user.email=test@invalid commit -q -m copy

# Every path under DIST (read from FOLDER), with a file's SHA-256.
snapshot() {
  (cd "$1" && find "$2" -exec sh -c 'printf "%s " "$1"; [ -f "$1" ] && sha256sum <"$1" || echo' _ {} \; | sort)
}

# Runs the release from FOLDER with the argument DIST; it must fail, say what
# to do, and leave DIST's listing and contents unchanged.
refuses() {
  local folder=$1 dist=$2 before after rc=0
  before=$(snapshot "$folder" "$dist")
  (cd "$folder" && bash "$work/project/tools/release.sh" "$dist") >"$work/log" 2>&1 || rc=$?
  cat "$work/log"
  after=$(snapshot "$folder" "$dist")
  [ "$rc" -ne 0 ] || fail "release.sh $dist from $folder did not stop"
  grep -q "nothing was deleted" "$work/log" || fail "release.sh $dist: no message that nothing was deleted"
  grep -q "new or empty folder" "$work/log" || fail "release.sh $dist: no advice to name an empty folder"
  [ "$before" = "$after" ] || fail "release.sh $dist changed the folder"
  echo "refused $dist, read from $folder, and left it as it was"
}

# A folder of someone else's, named relative to the caller's directory: an
# older release of ours beside a file that is not ours.
mkdir -p "$work/caller/downloads"
echo "not ours" >"$work/caller/downloads/notes.txt"
echo "old" >"$work/caller/downloads/nolt01-1.0.0-linux-x86_64.tar.gz"
refuses "$work/caller" downloads
# Other versions' releases and a SHA256SUMS of the user's own: a file name
# of ours is not enough, it must be this version's.
mkdir -p "$work/caller/releases"
echo "1.1.0" >"$work/caller/releases/nolt01-1.1.0-linux-x86_64.tar.gz"
echo "custom" >"$work/caller/releases/nolt01-0.9-linux-custom.tar.gz"
(cd "$work/caller/releases" && sha256sum -- * >SHA256SUMS)
refuses "$work/caller" releases
# This version's file names, but a SHA256SUMS that lists someone else's file.
version=$(sed -n 's/^project(nolt01 VERSION \([0-9.]*\).*/\1/p' "$work/project/CMakeLists.txt")
mkdir -p "$work/caller/sums"
echo "this version" >"$work/caller/sums/nolt01-$version-debug.tar.gz"
echo "$(sha256sum <"$work/caller/sums/nolt01-$version-debug.tar.gz" | cut -c1-64)  photos.tar" \
  >"$work/caller/sums/SHA256SUMS"
refuses "$work/caller" sums
# A folder inside the checkout, named from the checkout's root.
refuses "$work/project" docs
[ -s "$work/project/docs/classes.md" ] || fail "docs/classes.md is gone"
