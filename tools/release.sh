#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Makes the release in DIST (default dist/ in the checkout): for each platform
# an archive with the stripped library, a README.txt, the chart of classes,
# LICENSE and THIRD-PARTY-NOTICES.txt; one archive with the debug information
# of them all; the jar nolt01-<version>.jar with every library, checked
# against them, and a Maven repository that holds it (an archive); the bill
# of materials nolt01-<version>.spdx.json (SPDX 2.3); the bundle to upload to
# Maven Central's publishing portal, nolt01-<version>-central-bundle.zip; and
# SHA256SUMS. Installs what it needs that is missing (Debian packages, as the
# test script does).
#
# With NOLT_SIGN_KEY (a key id or fingerprint in the releaser's GnuPG
# keyring, GNUPGHOME if set) it signs every file of DIST and, in the bundle,
# the jar, the pom, the sources and the javadoc: detached, armoured .asc
# files. Without it, it signs nothing and says so. A signature carries its
# time, so signed files are the only ones that differ from run to run.
#
# It builds from a copy of the files that git tracks (tools/release/export.sh)
# in a folder of its own, which it deletes at the end: a file that git does
# not track never goes into a release, and the script names the untracked
# ones that it left out.
#
# The bytes depend only on the commit and the toolchain: the script runs in
# an environment of its own (compiler variables such as CXX, CXXFLAGS or
# LDFLAGS from the caller do not reach the build), the time is the commit's,
# the build maps its paths away, the PE timestamp is pinned, and archive
# entries are sorted with fixed times, owners and modes. Before packing, each
# library passes the same checks on the built file that the tests run.
#
# DIST is read from the caller's working directory. It must be empty, new or
# hold only files of this version's release (a re-run): those are replaced.
# Anything else there, another version's release included, and the script
# stops before building, deleting nothing.
#
#   bash tools/release.sh [DIST]
set -euo pipefail

# A clean environment, whatever the caller's: a fixed PATH of system
# folders, the C locale and UTC. Only the proxy settings pass, for apt-get.
if [ -z "${NOLT_RELEASE_ENV:-}" ]; then
  proxies=()
  for v in http_proxy https_proxy no_proxy; do
    if [ -n "${!v:-}" ]; then proxies+=("$v=${!v}"); fi
  done
  # And what signing needs: the releaser's key, and the keyring it is in.
  for v in NOLT_SIGN_KEY GNUPGHOME; do
    if [ -n "${!v:-}" ]; then proxies+=("$v=${!v}"); fi
  done
  exec env -i NOLT_RELEASE_ENV=1 HOME="${HOME:-/root}" CI="${CI:-}" "${proxies[@]}" \
    PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C TZ=UTC bash "$0" "$@"
fi
unset NOLT_RELEASE_ENV

if [ $# -gt 1 ]; then
  echo "usage: bash tools/release.sh [DIST]" >&2
  exit 2
fi
dist=$(realpath -m -- "${1:-$(dirname "$0")/../dist}")
cd "$(dirname "$0")/.."

# Every platform of the table (platforms.json), in its order.
if ! command -v python3 >/dev/null; then
  echo "a release needs python3, which reads the platform table: install it (apt-get, as root)" >&2
  exit 1
fi
mapfile -t platforms < <(python3 tools/platforms.py list)
field() { python3 tools/platforms.py get "$@"; }
# The release's version: the pom's, less the -SNAPSHOT of the version
# between releases.
if ! project_version=$(python3 tools/platforms.py version 2>/dev/null); then
  echo "no version in pom.xml: not a nolt01 checkout?" >&2
  exit 1
fi
version=${project_version%-SNAPSHOT}

# What this version's release writes into DIST. Anything else there, another
# version's release included, is not ours to replace.
# Each platform's library file, and the archive that holds it.
library_of() { field "$1" library; }
archive_of() { echo "nolt01-$version-$1.$(field "$1" archive)"; }
release_files=(SHA256SUMS "nolt01-$version-debug.tar.gz" "nolt01-$version.spdx.json"
  "nolt01-$version.jar" "nolt01-$version-no-natives.jar" "nolt01-$version-maven-repository.zip"
  "nolt01-$version-central-bundle.zip")
for platform in "${platforms[@]}"; do release_files+=("$(archive_of "$platform")"); done
# Each file, or its signature.
is_release_file() {
  local f
  for f in "${release_files[@]}"; do [ "$1" = "$f" ] || [ "$1" = "$f.asc" ] && return 0; done
  return 1
}
# A SHA256SUMS is ours when every file it lists is one of ours.
is_our_sums() {
  local sum name
  while read -r sum name; do
    [[ $sum =~ ^[0-9a-f]{64}$ ]] && is_release_file "$name" && [ "$name" != SHA256SUMS ] || return 1
  done <"$1"
}
if [ -e "$dist" ] && [ ! -d "$dist" ]; then
  echo "$dist is not a folder; name a new or empty folder for the release" >&2
  exit 1
fi
if [ -d "$dist" ]; then
  foreign=()
  for entry in "$dist"/* "$dist"/.[!.]* "$dist"/..?*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    name=$(basename "$entry")
    if [ -L "$entry" ] || [ ! -f "$entry" ] || ! is_release_file "$name" ||
       { [ "$name" = SHA256SUMS ] && ! is_our_sums "$entry"; }; then
      foreign+=("$name")
    fi
  done
  if [ ${#foreign[@]} -gt 0 ]; then
    echo "$dist holds files that are not this release's ($version): ${foreign[*]}" >&2
    echo "nothing was deleted; name a new or empty folder: bash tools/release.sh DIST" >&2
    exit 1
  fi
fi

source tools/lib/packages.sh
# musl's C libraries are for the check that each Linux library loads under musl.
# shellcheck disable=SC2046  # a list of packages
need_packages release cmake make binutils python3 git openjdk-17-jdk-headless gnupg maven \
  $(python3 tools/platforms.py release-packages)
install_needed
if ! group_ok release; then
  echo "a release needs $(group_missing release): install them (apt-get, as root)" >&2
  exit 1
fi
if ! command -v npm >/dev/null; then
  echo "a release needs npm (Node.js), which installs Zig's headers for the macOS and Windows-on-ARM64 builds" >&2
  exit 1
fi

# Signing, where a key is named: it must be in the keyring before anything is
# built.
sign() { gpg --batch --yes --quiet --local-user "$NOLT_SIGN_KEY" --armor --detach-sign --output "$1.asc" "$1"; }
if [ -n "${NOLT_SIGN_KEY:-}" ]; then
  if ! gpg --batch --list-secret-keys "$NOLT_SIGN_KEY" >/dev/null 2>&1; then
    echo "NOLT_SIGN_KEY names $NOLT_SIGN_KEY, which is no secret key in the keyring${GNUPGHOME:+ $GNUPGHOME}" >&2
    exit 1
  fi
  echo "signing with $NOLT_SIGN_KEY"
else
  echo "note: NOLT_SIGN_KEY is not set: the release is not signed" >&2
fi

umask 022
if ! commit=$(git rev-parse HEAD 2>/dev/null); then
  echo "a release is made from a git checkout: its commit names and dates it" >&2
  exit 1
fi
# A release of a work tree with uncommitted changes to tracked files says
# so, in its README.txt and its bill of materials, whose namespace then names
# the diff. Untracked files do not make it so: they are not in it.
dirty=clean
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  dirty=$(git diff HEAD --binary | sha256sum | cut -c1-64)
  commit="$commit (with uncommitted changes)"
  echo "note: the work tree has uncommitted changes; the release is not of a commit alone" >&2
fi
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
commit_date=$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC')

# Built from the tracked files alone, copied into a folder of its own: a file
# that git does not track cannot go into the release, however the build
# gathers its sources (the jar's classes are every .java file of their
# folder), and the release is what its commit (and the diff above) holds.
# The untracked files are named, here and at the end. The folder is in the
# checkout, on its filesystem, so that the order in which that filesystem
# lists a folder is the order the packing sees; the builds and the staging
# are in it, and it goes when the script ends.
tree=$(mktemp -d "$PWD/build-release-source.XXXXXX")
trap 'rm -rf "$tree"' EXIT
if ! left_out=$(bash tools/release/export.sh . "$tree" 2>&1); then
  echo "$left_out" >&2
  echo "could not copy the tracked files into $tree: no release" >&2
  exit 1
fi
if [ -n "$left_out" ]; then echo "$left_out" >&2; fi
cd "$tree"

# The Maven of the pom's profile release (dependency:copy@release-maven,
# fetched by Debian's), and a local repository of the release's own in front
# of the user's, which it only reads: nothing of this release lands in ~/.m2.
echo "=== Maven"
mkdir build-release-maven
if ! mvn --batch-mode --quiet -Dstyle.color=never -P release dependency:copy@release-maven \
       "-Dnolt.releaseTools=$tree/build-release-maven" >build-release-maven/fetch.log 2>&1 ||
   ! tar -xzf build-release-maven/apache-maven-bin.tar.gz -C build-release-maven --strip-components=1; then
  cat build-release-maven/fetch.log >&2
  echo "could not fetch the release's Maven from Maven Central: no release" >&2
  exit 1
fi
maven() {
  "$tree/build-release-maven/bin/mvn" --batch-mode --no-transfer-progress -Dstyle.color=never \
    "-Dmaven.repo.local=$tree/build-release-maven/repository" \
    "-Dmaven.repo.local.tail=$HOME/.m2/repository" "$@"
}
# The copy says the release's version before anything reads it: CMake (the
# libraries' version resource) and Maven (the jar's version resource).
if ! maven --quiet -P release versions:set "-DnewVersion=$version" -DgenerateBackupPoms=false \
       -DupdateBuildOutputTimestampPolicy=never >build-release-maven/versions.log 2>&1 ||
   [ "$(python3 tools/platforms.py version)" != "$version" ]; then
  cat build-release-maven/versions.log >&2
  echo "could not set the version $version in the copy's pom.xml: no release" >&2
  exit 1
fi

# Each build from scratch; then the checks on the built file (exports,
# imports, platform floor, stripping), the same ones the tests run.
for platform in "${platforms[@]}"; do
  echo "=== $platform"
  cmake --preset "release-$platform" --fresh -DNOLT_CHECK_MUSL=ON >/dev/null
  cmake --build --preset "release-$platform" --clean-first --parallel "$(nproc)" >/dev/null
  if ! ctest --test-dir "build-release-$platform" --label-regex binary --no-tests=error \
         --output-on-failure >"build-release-$platform/checks.log" 2>&1; then
    cat "build-release-$platform/checks.log" >&2
    echo "the $platform library fails its checks: no release" >&2
    exit 1
  fi
done
# The notices say what the libraries contain: each build checked its own
# files; with every platform's map, each package and version the notices name
# must be that of a file some library contains.
maps=()
for platform in "${platforms[@]}"; do
  maps+=("$platform=build-release-$platform/nolt/$(library_of "$platform").map")
done
if ! python3 tools/release/linked.py --check tools/release/THIRD-PARTY-NOTICES.txt --release "${maps[@]}" \
       >notices.log 2>&1; then
  cat notices.log >&2
  echo "the third-party notices do not say what the libraries contain: no release" >&2
  exit 1
fi
built_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-release-linux-x86_64/CMakeCache.txt)
if [ "$built_version" != "$version" ]; then
  echo "the build says version $built_version, the release is $version" >&2
  exit 1
fi

mkdir -p "$dist"
for entry in "$dist"/*; do
  if [ -f "$entry" ] && is_release_file "$(basename "$entry")"; then rm -f -- "$entry"; fi
done
# Staged beside the builds, on the checkout's filesystem.
stage=$(mktemp -d "$PWD/build-release-stage.XXXXXX")
debug="$stage/nolt01-$version-debug"

# Writes the platform's README.txt from the template: PLATFORM LIBRARY BUILT.
readme() {
  local platform=$1 library=$2 name jvm floor runtime path note build_id=@NONE@ eol=""
  local debug_howto="  $library.debug beside $library and gdb finds it through the\\n  library's .gnu_debuglink."
  # The platform's own words, from its row; what its system shares, here.
  name=$(field "$platform" readme name)
  jvm=$(field "$platform" readme jvm)
  floor=$(field "$platform" readme floor)
  case $platform in
    linux-*)
      runtime="the C library (libc.so.6)"
      path=/opt/myapp/lib
      note="  or, when no -Djava.library.path is given, set LD_LIBRARY_PATH to it."
      # gdb also looks for a debug file under its build id.
      local id
      id=$(readelf -n "$3" | sed -n 's/.*Build ID: //p')
      build_id="  Or put it at /usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug\\n  (the library's build id), where gdb finds it for every copy of it."
      ;;
    macos-*)
      runtime="the system's libSystem"
      path=/Applications/MyApp.app/Contents/Frameworks
      note="  or put it in ~/Library/Java/Extensions, which a macOS JVM searches too."
      debug_howto="  $library.dSYM beside $library: lldb and crash reports find it by\\n  the library's UUID. The library itself is as the linker wrote it."
      ;;
    windows-*)
      runtime="the system's KERNEL32.dll and msvcrt.dll"
      path='C:\myapp\lib'
      note="  or put it in a folder on PATH."
      eol=$'\r'  # Notepad on old Windows wants CR LF
      ;;
  esac
  sed -e "s|@VERSION@|$version|g" -e "s|@PLATFORM@|$platform|g" -e "s|@PLATFORM_NAME@|$name|g" \
      -e "s|@LIBRARY_COLUMN@|$(printf '%-25s' "$library")|g" \
      -e "s|@LIBRARY@|$library|g" -e "s|@JVM@|$jvm|g" -e "s|@FLOOR@|$floor|g" \
      -e "s|@RUNTIME@|$runtime|g" -e "s|@PATH_EXAMPLE@|${path//\\/\\\\}|g" \
      -e "s|@PATH_NOTE@|$note|g" -e "s|@BUILD_ID_NOTE@|$build_id|g" -e '/^@NONE@$/d' \
      -e "s|@DEBUG_HOWTO@|$debug_howto|g" \
      -e "s|@COMMIT@|$commit|g" -e "s|@COMMIT_DATE@|$commit_date|g" -e "s|\$|$eol|" \
      tools/release/README.txt.in
}

# A tar.gz of one folder whose bytes depend only on its contents.
pack_tar() {
  (cd "$(dirname "$2")" &&
   tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
       --format=gnu -cf - "$(basename "$2")") | gzip -9 -n >"$1"
}

# Fixed modes and times, whatever the umask and the clock.
normalise() {
  find "$1" -type d -exec chmod 755 {} +
  find "$1" -type f -exec chmod 644 {} +
  find "$1" -type f \( -name '*.so' -o -name '*.dll' -o -name '*.dylib' \) -exec chmod 755 {} +
  find "$1" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
}

for platform in "${platforms[@]}"; do
  library=$(library_of "$platform")
  built="build-release-$platform/nolt/$library"
  top="$stage/nolt01-$version-$platform"
  mkdir -p "$top" "$debug/$platform"
  cp "$built" "$top/$library"
  case $platform in
    macos-*) cp -R "$built.dSYM" "$debug/$platform/$library.dSYM" ;;
    *) cp "$built.debug" "$debug/$platform/$library.debug" ;;
  esac
  cp docs/classes.md "$top/classes.md"
  cp LICENSE tools/release/THIRD-PARTY-NOTICES.txt "$top/"
  readme "$platform" "$library" "$built" >"$top/README.txt"
  normalise "$top"
  case $(field "$platform" archive) in
    tar.gz) pack_tar "$dist/$(archive_of "$platform")" "$top" ;;
    zip) python3 tools/release/zip.py "$dist/$(archive_of "$platform")" "$top" "$SOURCE_DATE_EPOCH" ;;
  esac
done
cp LICENSE tools/release/THIRD-PARTY-NOTICES.txt "$debug/"
normalise "$debug"
pack_tar "$dist/nolt01-$version-debug.tar.gz" "$debug"

# Every library in one folder, as the jar carries them (java/natives.cmake),
# then Maven: the jar, the no-natives jar, the sources, the javadoc and the
# pom, deployed into a repository folder with their checksums (all four, as
# Central holds them) and signatures, and the bundle for Central's portal.
libraries=()
for platform in "${platforms[@]}"; do
  libraries+=("$platform=$PWD/build-release-$platform/nolt/$(library_of "$platform")")
done
natives=$stage/natives
cmake "-DOUT=$natives" "-DLIBRARIES=$(IFS=';'; echo "${libraries[*]}")" -P java/natives.cmake
repo=$stage/nolt01-$version-maven-repository
signing=(-Dgpg.skip=true)
if [ -n "${NOLT_SIGN_KEY:-}" ]; then signing=("-Dgpg.keyname=$NOLT_SIGN_KEY"); fi
if ! maven deploy -P release -Dnolt.release=true \
       "-Dnolt.build=$PWD/build-release-linux-x86_64" "-Dnolt.natives=$natives" \
       "-Dproject.build.outputTimestamp=$SOURCE_DATE_EPOCH" -Dmaven.test.skip=true -Dmaven.install.skip=true \
       "-DaltDeploymentRepository=local::file://$repo" -Daether.checksums.algorithms=SHA-512,SHA-256,SHA-1,MD5 \
       "${signing[@]}" >build-release-maven/deploy.log 2>&1; then
  cat build-release-maven/deploy.log >&2
  echo "Maven could not make the jar, its repository or the bundle: no release" >&2
  exit 1
fi
files=$repo/io/github/nolt01/nolt01/$version
jar=$dist/nolt01-$version.jar
no_natives=$dist/nolt01-$version-no-natives.jar
cp "$files/nolt01-$version.jar" "$jar"
cp "$files/nolt01-$version-no-natives.jar" "$no_natives"
python3 tests/release/check_jar.py "$jar" "${libraries[@]}" ||
  { echo "the jar does not carry the release's libraries: no release" >&2; exit 1; }
# What they hold, for the bill of materials.
python3 -m zipfile -e "$jar" "$stage/nolt01-$version.jar"
python3 -m zipfile -e "$no_natives" "$stage/nolt01-$version-no-natives.jar"
python3 tests/release/check_pom.py "$files/nolt01-$version.pom" io.github.nolt01 nolt01 "$version" ||
  { echo "the pom lacks what Maven Central requires: no release" >&2; exit 1; }
# Maven stamps the repository's metadata with the time it ran: the release's
# is the commit's, and so are the metadata's checksums.
metadata=$repo/io/github/nolt01/nolt01/maven-metadata.xml
sed -i "s|<lastUpdated>[0-9]*</lastUpdated>|<lastUpdated>$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y%m%d%H%M%S)</lastUpdated>|" \
  "$metadata"
for sum in md5 sha1 sha256 sha512; do "${sum}sum" <"$metadata" | cut -d' ' -f1 | tr -d '\n' >"$metadata.$sum"; done
# The licence and the notices go with the repository, as with the jar.
cp LICENSE tools/release/THIRD-PARTY-NOTICES.txt "$repo/"
normalise "$repo"
python3 tools/release/zip.py "$dist/nolt01-$version-maven-repository.zip" "$repo" "$SOURCE_DATE_EPOCH"
# The plugin's bundle, its entries as it wrote them but sorted and dated as
# every archive of the release. Staged, like the jar, in a folder named as
# the archive.
bundle=$stage/nolt01-$version-central-bundle.zip
python3 -m zipfile -e "target/central-publishing/nolt01-$version-central-bundle.zip" "$bundle"
normalise "$bundle"
python3 tools/release/zip.py --at-root "$dist/nolt01-$version-central-bundle.zip" "$bundle" "$SOURCE_DATE_EPOCH"

# The bill of materials: every archive and file, and what each library
# contains, from its build's linker map.
builds=()
for platform in "${platforms[@]}"; do builds+=("$platform=build-release-$platform"); done
python3 tools/release/sbom.py "$dist/nolt01-$version.spdx.json" "$version" "${commit%% *}" \
  "$dirty" "$SOURCE_DATE_EPOCH" "$dist" "$stage" "${builds[@]}"

(cd "$dist" && sha256sum -- *.tar.gz *.zip *.jar *.spdx.json | sort -k2 >SHA256SUMS)
if [ -n "${NOLT_SIGN_KEY:-}" ]; then
  for f in "$dist"/*; do case $f in *.asc) ;; *) sign "$f" ;; esac; done
fi
echo "release $version of $commit in $dist:"
(cd "$dist" && ls -l --time-style=+ -- * | awk '{ print "  " $5 "\t" $NF }')
if [ -n "$left_out" ]; then echo "$left_out" >&2; fi
