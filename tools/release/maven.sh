#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Lays out a Maven repository in REPO (a new folder) in the standard layout,
# io/github/nolt01/nolt01/VERSION/: the jar, its .pom, -sources.jar and
# -javadoc.jar (the javadoc of NoltLibrary), with NO_NATIVES the jar without
# libraries under the classifier no-natives, each with .md5, .sha1, .sha256
# and .sha512, and the artifact's maven-metadata.xml with its checksums. The
# bytes depend only on the inputs and the JDK: every time is EPOCH.
#
#   maven.sh [--local] REPO VERSION EPOCH JAR SOURCES [NO_NATIVES]
#
# SOURCES is the folder of the jar's Java sources as the build configured
# them (java/src of the build). With --local the pom's description names the
# platforms the jar's list names and says that it is a local build (a jar
# built for one machine) in place of every supported platform. Paths may be
# relative to the working folder.
set -euo pipefail
local_build=
case ${1:-} in --local) local_build=yes; shift ;; esac
repo=$(realpath -m -- "$1")
version=$2
epoch=$3
jar=$(realpath -- "$4")
sources=$(realpath -- "$5")
no_natives=${6:+$(realpath -- "$6")}
group=io.github.nolt01
artifact=nolt01
folder=$repo/${group//.//}/$artifact
mkdir -p "$folder/$version"
date=$(date -u -d "@$epoch" '+%Y-%m-%dT%H:%M:%SZ')
work=$(mktemp -d "$repo.work.XXXXXX")
trap 'rm -rf "$work"' EXIT

cp "$jar" "$folder/$version/$artifact-$version.jar"
if [ -n "$no_natives" ]; then cp "$no_natives" "$folder/$version/$artifact-$version-no-natives.jar"; fi

# The sources and the javadoc, each a jar of sorted entries with fixed times.
here=$(dirname "$(realpath -- "$0")")
mkdir -p "$work/sources/META-INF" "$work/javadoc/META-INF"
cp -r "$sources/io" "$work/sources/"
# The licence and the notices go with the sources and javadoc jars and the
# repository too.
cp "$here/../../LICENSE" "$here/THIRD-PARTY-NOTICES.txt" "$work/sources/META-INF/"
cp "$here/../../LICENSE" "$here/THIRD-PARTY-NOTICES.txt" "$work/javadoc/META-INF/"
cp "$here/../../LICENSE" "$here/THIRD-PARTY-NOTICES.txt" "$repo/"
javadoc -quiet -notimestamp --release 8 -Xdoclint:all -Werror -encoding UTF-8 -docencoding UTF-8 \
  -doctitle "nolt01 $version" -windowtitle "nolt01 $version" \
  -d "$work/javadoc" -sourcepath "$work/sources" io.github.nolt01 >/dev/null
# The module descriptor's source and the Java 9 classes' (Java 9) join the
# sources after the javadoc, which is for Java 8.
if [ -f "$sources/module-info.java" ]; then cp "$sources/module-info.java" "$work/sources/"; fi
if [ -d "$sources/META-INF/versions" ]; then cp -r "$sources/META-INF/versions" "$work/sources/META-INF/"; fi
for kind in sources javadoc; do
  (cd "$work/$kind" && find . -type f | sed 's|^\./||' | LC_ALL=C sort >"$work/$kind.txt" &&
    jar --create --file "$work/$kind.jar" --date="$date" "@$work/$kind.txt")
  cp "$work/$kind.jar" "$folder/$version/$artifact-$version-$kind.jar"
done

carries="the native library of every supported platform ($(python3 "$here/../platforms.py" pom-description))"
local_note=
if [ -n "$local_build" ]; then
  # The platforms whose libraries the jar's list names, as they are packed.
  packed=$(python3 -c 'import sys, zipfile
names = zipfile.ZipFile(sys.argv[1]).read("io/github/nolt01/native/SHA256SUMS").decode().split()[1::2]
print(", ".join(sorted({n.split("/")[0] for n in names})))' "$jar")
  carries="the native library of $packed"
  local_note=" A local build with $packed only, not a release."
fi
cat >"$folder/$version/$artifact-$version.pom" <<POM
<?xml version="1.0" encoding="UTF-8"?>
<project xmlns="http://maven.apache.org/POM/4.0.0"
         xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
         xsi:schemaLocation="http://maven.apache.org/POM/4.0.0 https://maven.apache.org/xsd/maven-4.0.0.xsd">
  <modelVersion>4.0.0</modelVersion>
  <groupId>$group</groupId>
  <artifactId>$artifact</artifactId>
  <version>$version</version>
  <packaging>jar</packaging>
  <name>nolt01</name>
  <url>https://github.com/nolt01/nolt01</url>
  <description>Kannada OCR class ids to labels and code points, over JNI: $carries and NoltLibrary, which hands an application the path of the right, verified file.$local_note</description>
  <licenses>
    <license>
      <name>Apache-2.0</name>
      <url>https://www.apache.org/licenses/LICENSE-2.0.txt</url>
      <distribution>repo</distribution>
    </license>
  </licenses>
  <organization>
    <name>The nolt01 Authors</name>
    <url>https://github.com/nolt01</url>
  </organization>
  <developers>
    <developer>
      <id>nolt01</id>
      <name>The nolt01 Authors</name>
      <organization>The nolt01 Authors</organization>
      <organizationUrl>https://github.com/nolt01</organizationUrl>
    </developer>
  </developers>
  <scm>
    <url>https://github.com/nolt01/nolt01</url>
    <connection>scm:git:https://github.com/nolt01/nolt01.git</connection>
    <developerConnection>scm:git:ssh://git@github.com/nolt01/nolt01.git</developerConnection>
  </scm>
</project>
POM

stamp=$(date -u -d "@$epoch" '+%Y%m%d%H%M%S')
# A snapshot is no release.
release=$'\n'"    <release>$version</release>"
case $version in *-SNAPSHOT) release= ;; esac
cat >"$folder/maven-metadata.xml" <<METADATA
<?xml version="1.0" encoding="UTF-8"?>
<metadata>
  <groupId>$group</groupId>
  <artifactId>$artifact</artifactId>
  <versioning>
    <latest>$version</latest>$release
    <versions>
      <version>$version</version>
    </versions>
    <lastUpdated>$stamp</lastUpdated>
  </versioning>
</metadata>
METADATA

# Each file's checksums, as Maven writes them: the hex digest alone.
for f in "$folder"/maven-metadata.xml "$folder/$version"/*; do
  for sum in md5 sha1 sha256 sha512; do
    "${sum}sum" <"$f" | cut -d' ' -f1 | tr -d '\n' >"$f.$sum"
  done
done
