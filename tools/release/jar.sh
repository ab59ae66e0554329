#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Packs the nolt01 jar: the class NoltLibrary (compiled for Java 8), each
# library under io/github/nolt01/native/<platform>/, their SHA-256 in
# io/github/nolt01/native/SHA256SUMS, GraalVM native-image metadata that
# names them, a manifest with the module name and the OSGi bundle headers,
# and the licence and third-party notices under META-INF/, which whoever
# ships the libraries ships with them.
# The bytes depend only on the inputs and the JDK's jar tool: sorted entries,
# every time EPOCH (seconds).
#
# MODULE_DIR's files (module-info.class and the classes compiled for Java 9
# that replace Java 8 ones of the same names) go under META-INF/versions/9/:
# a multi-release jar that is a real module for Java 9 and later and the
# plain classes for Java 8.
#
# Without any PLATFORM=LIBRARY it packs the no-natives jar: the same classes
# and no library, for applications that ship the library themselves (a
# notarized Mac application, whose libraries must carry its maker's
# signature) and name it with -Dnolt01.library.
#
# With --local first, the manifest's Nolt01-Build says that it is a local
# build with the platforms it packs only: a jar built for one machine is
# never taken for a release's.
#
# VERSION may be a snapshot's (1.2.3-SNAPSHOT): the OSGi headers, whose
# versions take no "-", then say 1.2.3.SNAPSHOT, as Maven's bundle plugin does.
#
#   jar.sh [--local] OUT VERSION EPOCH CLASSES_DIR MODULE_DIR [PLATFORM=LIBRARY...]
set -euo pipefail
local_build=
case ${1:-} in --local) local_build=yes; shift ;; esac
out=$(realpath -m -- "$1")
version=$2
epoch=$3
classes=$4
module=$(realpath -- "$5")
shift 5
bundle_version=${version/-/.}
stage=$(mktemp -d "$out.stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT

native=io/github/nolt01/native
mkdir -p "$stage/$native" "$stage/META-INF"
here=$(dirname "$(realpath -- "$0")")
cp "$here/../../LICENSE" "$here/THIRD-PARTY-NOTICES.txt" "$stage/META-INF/"
(cd "$classes" && find io -name '*.class' -print0 | tar --null -T - -cf -) | tar -xf - -C "$stage"
for pair in "$@"; do
  platform=${pair%%=*}
  library=${pair#*=}
  mkdir -p "$stage/$native/$platform"
  cp "$library" "$stage/$native/$platform/"
done
if [ $# -gt 0 ]; then
  (cd "$stage/$native" && find . -mindepth 2 -type f | sed 's|^\./||' | LC_ALL=C sort |
    xargs sha256sum >SHA256SUMS)
  # GraalVM's native-image takes a jar's resources into an image only where
  # the jar's metadata names them: each library and the list, by name, in the
  # format of GraalVM for JDK 23 and later (reachability-metadata.json) and in
  # the one before it (resource-config.json, Java regular expressions).
  metadata=$stage/META-INF/native-image/io.github.nolt01/nolt01
  mkdir -p "$metadata"
  resources=$(cd "$stage" && find "$native" -type f | LC_ALL=C sort)
  {
    echo '{'
    echo '  "resources": ['
    echo "$resources" | sed 's|.*|    {"glob": "&"},|; $ s|,$||'
    echo '  ]'
    echo '}'
  } >"$metadata/reachability-metadata.json"
  {
    echo '{'
    echo '  "resources": {'
    echo '    "includes": ['
    echo "$resources" | sed 's|.*|      {"pattern": "\\\\Q&\\\\E"},|; $ s|,$||'
    echo '    ]'
    echo '  },'
    echo '  "bundles": []'
    echo '}'
  } >"$metadata/resource-config.json"
else
  rmdir "$stage/$native"  # the no-natives jar: the classes alone
fi
# An OSGi bundle too (Felix, Equinox, Karaf): the package exported at the
# version, for Java 8 and later, importing nothing (java.* comes from the JVM).
cat >"$stage/manifest.txt" <<MANIFEST
Automatic-Module-Name: io.github.nolt01
Bundle-ManifestVersion: 2
Bundle-SymbolicName: io.github.nolt01
Bundle-Version: $bundle_version
Bundle-Name: nolt01
Bundle-Vendor: The nolt01 Authors
Bundle-License: Apache-2.0
Export-Package: io.github.nolt01;version="$bundle_version"
Require-Capability: osgi.ee;filter:="(&(osgi.ee=JavaSE)(version=1.8))"
Implementation-Title: nolt01
Implementation-Version: $version
Implementation-Vendor: The nolt01 Authors
MANIFEST
if [ -n "$local_build" ]; then
  packed=$(for pair in "$@"; do echo "${pair%%=*}"; done | paste -sd, - | sed 's/,/, /g')
  echo "Nolt01-Build: a local build with ${packed:-no library} only, not a release" >>"$stage/manifest.txt"
fi
date=$(date -u -d "@$epoch" '+%Y-%m-%dT%H:%M:%SZ')
versioned=()  # the files alone, sorted, as the entries above
while IFS= read -r file; do versioned+=(-C "$module" "$file"); done < <(cd "$module" && find . -type f |
  sed 's|^\./||' | LC_ALL=C sort)
(cd "$stage" && find META-INF io -type f | LC_ALL=C sort >entries.txt &&
  jar --create --file nolt01.jar --manifest manifest.txt --date="$date" @entries.txt \
    --release 9 "${versioned[@]}")
mv -f "$stage/nolt01.jar" "$out"
