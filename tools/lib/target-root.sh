#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Makes ROOT, a folder that holds Debian's C and C++ libraries, zlib and JRE
# 17 for ARCH (s390x or i386), for that CPU's tests: the s390x ones run under
# qemu-s390x with ROOT as QEMU_LD_PREFIX, the i386 ones natively through
# ROOT's own dynamic loader (ROOT/run, which this writes). Those packages
# cannot be installed beside the host's (Multi-Arch "same" packages must
# share one version with the host's, which theirs need not), so they are
# downloaded and unpacked here instead, never into the system's folders.
#
# Made once: a ROOT that holds the JRE is left as it is. It is built in a new
# folder beside ROOT and renamed into place when whole, so that an
# interrupted run leaves no half-made ROOT; nothing else is deleted.
#
#   bash tools/lib/target-root.sh ARCH ROOT
set -euo pipefail
arch=$1
root=$(realpath -m -- "$2")
case $arch in
  s390x) triple=s390x-linux-gnu ;;
  i386) triple=i386-linux-gnu ;;
  *) echo "no target root for $arch" >&2; exit 2 ;;
esac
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
(cd "$work" && apt-get download -q "libc6:$arch" "libgcc-s1:$arch" "libstdc++6:$arch" "zlib1g:$arch" \
  "openjdk-17-jre-headless:$arch" >/dev/null)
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

# A program of the target's runs natively through the root's loader, which
# looks for libraries in the root alone (not the host's cache or folders).
loader=$(cd "$work/root" && find lib usr/lib -maxdepth 2 -name 'ld-linux*.so*' 2>/dev/null | sort | head -1 || true)
if [ "$arch" = i386 ]; then
  [ -n "$loader" ] || { echo "the $arch C library holds no dynamic loader" >&2; exit 1; }
  cat >"$work/root/run" <<RUN
#!/bin/sh
# Runs a program for $arch with this folder's C libraries alone.
root=\$(dirname "\$(readlink -f "\$0")")
exec "\$root/$loader" --inhibit-cache --library-path "\$root/lib/$triple:\$root/usr/lib/$triple" "\$@"
RUN
  chmod 755 "$work/root/run"
fi
mv "$work/root" "$root"
echo "made $root: the $arch C libraries and JRE 17"
