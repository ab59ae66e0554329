#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Copies the files that git tracks in the checkout SOURCE, as its work tree
# holds them, into the folder DEST (new or empty): what a release is built
# from. A file that git does not track, untracked or ignored, is not copied,
# so no glob of the build (java/CMakeLists.txt takes every .java file of its
# package) can take it into the release; the untracked ones are named on
# standard error, so that leaving them out does not go unnoticed. A tracked
# file deleted from the work tree is left out too (the release's diff from
# its commit says so). Changes to tracked files are copied: the release says
# that it has uncommitted changes.
#
#   export.sh SOURCE DEST
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: bash tools/release/export.sh SOURCE DEST" >&2
  exit 2
fi
source=$1
dest=$(realpath -m -- "$2")
mkdir -p "$dest"
if [ -n "$(ls -A "$dest")" ]; then
  echo "$dest is not empty: the export goes into a new or empty folder" >&2
  exit 1
fi
cd "$source"
git ls-files -z --cached --deduplicate | while IFS= read -r -d '' path; do
  if [ -e "$path" ] || [ -L "$path" ]; then printf '%s\0' "$path"; fi
done | tar --null --no-recursion -T - -cf - | tar -xf - -C "$dest"
mapfile -d '' untracked < <(git ls-files -z --others --exclude-standard)
if [ ${#untracked[@]} -gt 0 ]; then
  echo "warning: ${#untracked[@]} file(s) in $(pwd) that git does not track, left out of the release:" >&2
  printf '  %q\n' "${untracked[@]}" >&2
fi
