#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Makes ROOT, a folder that holds the Debian packages that PLATFORM's row of
# platforms.json names in its target_root (the C and C++ libraries, zlib and
# JRE 17 of its Debian architecture), for that CPU's tests: an emulated
# CPU's run under qemu with ROOT as QEMU_LD_PREFIX, this machine's own
# (i386) natively through ROOT's own dynamic loader (ROOT/run, which this
# writes for every root). Those packages cannot be installed beside the
# host's (Multi-Arch "same" packages must share one version with the host's,
# which theirs need not), so they are downloaded and unpacked here instead,
# never into the system's folders.
#
# Made once: a ROOT that holds the JRE is left as it is. It is built in a new
# folder beside ROOT and renamed into place when whole, so that an
# interrupted run leaves no half-made ROOT; nothing else is deleted.
#
#   bash tools/lib/target-root.sh PLATFORM ROOT
set -euo pipefail
platform=$1
root=$(realpath -m -- "$2")
table="$(dirname "$0")/../platforms.py"
arch=$(python3 "$table" get "$platform" target_root arch)
mapfile -t packages < <(python3 "$table" get "$platform" target_root packages)
if [ -z "$arch" ] || [ ${#packages[@]} -eq 0 ]; then
  echo "platforms.json gives $platform no target_root with an arch and its packages" >&2
  exit 2
fi
java=usr/lib/jvm/java-17-openjdk-$arch/bin/java
if [ -x "$root/$java" ]; then exit 0; fi
if [ -e "$root" ]; then
  echo "$root exists but holds no $arch JRE: move it away to have it made again" >&2
  exit 1
fi

mkdir -p "$(dirname "$root")"
work=$(mktemp -d "$root.making.XXXXXX")
chmod 755 "$work"  # apt-get download hands the files to its own user
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download -q "${packages[@]/%/:$arch}" >/dev/null)
mkdir "$work/root"
for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$work/root"; done

# The packages' absolute links (the JDK's lib/jvm.cfg and conf files to
# /etc, say) would lead into the host's folders: each becomes relative,
# inside the root.
while IFS= read -r -d '' link; do
  target=$(readlink "$link")
  case $target in
    /*) ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$work/root$target")" "$link" ;;
  esac
done < <(find "$work/root" -type l -print0)
[ -x "$work/root/$java" ] || { echo "the $arch packages hold no $java" >&2; exit 1; }

# A program of the target's runs natively through the root's loader (the one
# the JRE's java names, its PT_INTERP), which looks for libraries in the
# root's library folders alone (not the host's cache or folders).
loader=$(readelf -lW "$work/root/$java" | sed -n 's|.*Requesting program interpreter: /\(.*\)\]|\1|p')
[ -n "$loader" ] && [ -e "$work/root/$loader" ] || {
  echo "the $arch packages hold no dynamic loader for $java (${loader:-none named})" >&2
  exit 1
}
libc=$(cd "$work/root" && find lib usr/lib -name libc.so.6 | sort | head -1)
[ -n "$libc" ] || { echo "the $arch packages hold no libc.so.6" >&2; exit 1; }
libraries=$(dirname "$libc")
cat >"$work/root/run" <<RUN
#!/bin/sh
# Runs a program for $arch with this folder's C libraries alone.
root=\$(dirname "\$(readlink -f "\$0")")
exec "\$root/$loader" --inhibit-cache --library-path "\$root/${libraries#usr/}:\$root/usr/${libraries#usr/}" "\$@"
RUN
chmod 755 "$work/root/run"
mv "$work/root" "$root"
echo "made $root: the $arch C libraries and JRE 17"
