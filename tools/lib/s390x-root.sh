#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Makes ROOT, a folder that holds Debian's s390x C and C++ libraries, zlib
# and JRE 17, for the s390x tests to run under qemu-s390x with ROOT as
# QEMU_LD_PREFIX. Debian's s390x packages cannot be installed beside the
# host's C library (Multi-Arch "same" packages must share one version, and
# the s390x ones are older), so they are downloaded and unpacked here
# instead, never into the system's folders.
#
# Made once: a ROOT that holds the JRE is left as it is. It is built in a new
# folder beside ROOT and renamed into place when whole, so that an
# interrupted run leaves no half-made ROOT; nothing else is deleted.
#
#   bash tools/lib/s390x-root.sh ROOT
set -euo pipefail
root=$(realpath -m -- "$1")
java=usr/lib/jvm/java-17-openjdk-s390x/bin/java
if [ -x "$root/$java" ]; then exit 0; fi
if [ -e "$root" ]; then
  echo "$root exists but holds no s390x JRE: move it away to have it made again" >&2
  exit 1
fi

mkdir -p "$(dirname "$root")"
work=$(mktemp -d "$root.making.XXXXXX")
chmod 755 "$work"  # apt-get download hands the files to its own user
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download -q libc6:s390x libgcc-s1:s390x libstdc++6:s390x zlib1g:s390x \
  openjdk-17-jre-headless:s390x >/dev/null)
mkdir "$work/root"
for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$work/root"; done

# The packages' absolute links (the JDK's lib/jvm.cfg to /etc, say) would
# lead into the host's folders: each becomes relative, inside the root.
while IFS= read -r -d '' link; do
  target=$(readlink "$link")
  case $target in
    /*) ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$work/root$target")" "$link" ;;
  esac
done < <(find "$work/root" -type l -print0)

[ -x "$work/root/$java" ] || { echo "the s390x packages hold no $java" >&2; exit 1; }
mv "$work/root" "$root"
echo "made $root: the s390x C libraries and JRE 17 for qemu-s390x"
