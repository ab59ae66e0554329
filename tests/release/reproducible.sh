#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Makes the release twice, in two copies of the project at different paths,
# with different umasks, time zones and numbers of CPUs (all, then one), the
# second on a filesystem that lists
# folders in reverse order (disorderfs, else tmpfs) and with harmful compiler
# variables in its environment, and requires identical dist/ folders; then
# checks what the archives hold: one top folder each with the
# library, README.txt and the chart, the library stripped and linked to its
# debug file, and each library the very file that its platform's tests ran.
# Both releases are signed with a throw-away key of the test's own, in a
# keyring of its own: every signature must verify, and a signature carries
# its time, so what holds signatures is compared without them. The bill of
# materials passes SPDX's own verifier and the jars bnd's, besides the
# project's checks of what no tool checks (the libraries, the notices).
#
#   reproducible.sh SOURCE_DIR VERSION PLATFORM=TESTED_LIBRARY...
set -euo pipefail
source_dir=$1
version=$2
shift 2
tested=("$@")
work=$(mktemp -d)
mounted=
shm=
export GNUPGHOME=$work/gnupg
cleanup() {
  gpgconf --kill all 2>/dev/null || true  # the agent that the signing started
  if [ -n "$mounted" ]; then fusermount -u "$mounted" 2>/dev/null || { sleep 1; fusermount -u "$mounted"; }; fi
  rm -rf "$work"
  if [ -n "$shm" ]; then rm -rf "$shm"; fi
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
# A field of a platform's row in the table (platforms.json).
field() { python3 "$source_dir/tools/platforms.py" get "$@"; }

# The project's tracked files as the work tree holds them, and its history:
# what the release is built from (tools/release/export.sh), nothing of the
# checkout's untracked files or build folders.
copy() {
  mkdir -p "$1"
  bash "$source_dir/tools/release/export.sh" "$source_dir" "$1"
  (cd "$source_dir" && tar -cf - .git) | tar -xf - -C "$1"
}
copy "$work/a/nolt01"
# What the release must say it is of: the commit, and whether tracked files
# differ from it (untracked files are not in it, so they make no difference).
commit=$(git -C "$source_dir" rev-parse HEAD)
state=clean
if [ -n "$(git -C "$source_dir" status --porcelain --untracked-files=no)" ]; then state=dirty; fi
# Files that git does not track, in the first copy alone, where a build from
# the checkout would take them: a class beside the jar's (Maven
# compiles every .java file of src/main/java), one that git ignores there (by
# an untracked .gitignore of the folder: the copy's .git may be a worktree's,
# whose exclude file is the main checkout's), and an untracked file in another
# folder. The release must leave them out (the two releases are compared byte
# for byte below) and name the untracked ones.
package=$work/a/nolt01/src/main/java/io/github/nolt01
printf 'package io.github.nolt01;\nfinal class Planted {}\n' >"$package/Planted.java"
printf 'package io.github.nolt01;\nfinal class Ignored {}\n' >"$package/Ignored.java"
echo Ignored.java >"$package/.gitignore"
echo "planted" >"$work/a/nolt01/docs/planted.md"
# The second copy where readdir lists entries in reverse order: anything
# that packs files in the order the filesystem gives them shows up.
second=$work/second/copy/at/another/path
mkdir -p "$second" "$work/second-backing"
copy "$work/second-backing"
if command -v disorderfs >/dev/null &&
   disorderfs --reverse-dirents=yes --multi-user=no "$work/second-backing" "$second" >/dev/null 2>&1; then
  mounted=$second
  echo "second copy on disorderfs (directory entries reversed)"
else
  shm=$(mktemp -d -p /dev/shm)
  rmdir "$second"
  mv "$work/second-backing" "$shm/path"
  ln -s "$shm/path" "$second"
  echo "second copy on tmpfs ($shm): disorderfs could not mount"
fi

# The ecosystem's own checkers, pinned in the pom's profile release: SPDX's
# verifier for the bill of materials and bnd for the OSGi manifest.
tools=$work/tools
mvn --batch-mode --quiet -Dstyle.color=never -f "$source_dir/pom.xml" -P release \
  dependency:copy@release-checkers "-Dnolt.releaseTools=$tools" >"$work/tools.log" 2>&1 ||
  { cat "$work/tools.log"; fail "could not fetch SPDX's verifier and bnd from Maven Central"; }

# The throw-away key: ed25519, no passphrase, for signing only.
mkdir -m 700 "$GNUPGHOME"
gpg --batch --quiet --passphrase '' --quick-gen-key "nolt01 release test <release-test@nolt01.invalid>" \
  ed25519 sign never 2>/dev/null
NOLT_SIGN_KEY=$(gpg --batch --with-colons --list-secret-keys | awk -F: '/^fpr:/ { print $10; exit }')
export NOLT_SIGN_KEY
[ -n "$NOLT_SIGN_KEY" ] || fail "could not make a key to sign with"

# A re-run: this version's release in the first copy's dist/ is replaced.
mkdir -p "$work/a/nolt01/dist"
echo old >"$work/a/nolt01/dist/nolt01-$version-debug.tar.gz"

(cd "$work/a/nolt01" && umask 022 && TZ=UTC bash tools/release.sh >"$work/a.log" 2>&1) ||
  { cat "$work/a.log"; fail "the first release"; }
sleep 2  # a later second for anything that stamps the time
# Compiler and build variables that would change the bytes if they reached
# the build, a clock that is not the commit's, and one CPU where the first saw
# them all: a link (or anything else) whose bytes follow the number of CPUs
# makes another file.
cpus=$(nproc)
one_cpu=$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')
if [ "$cpus" -gt 1 ]; then
  echo "the first release saw $cpus CPUs, the second sees one (CPU $one_cpu)"
else
  echo "note: this machine gives the test one CPU: the two releases see the same number" >&2
fi
(cd "$second" && umask 077 && taskset -c "$one_cpu" env TZ=Asia/Kolkata LC_ALL=C.UTF-8 CC=clang CXX=clang++ \
  CFLAGS=-O0 CXXFLAGS="-O0 -fno-omit-frame-pointer" CPPFLAGS=-DNOLT_HARMFUL=1 \
  LDFLAGS=-Wl,-O1 CPLUS_INCLUDE_PATH=/nonexistent CMAKE_BUILD_TYPE=Debug \
  CMAKE_TOOLCHAIN_FILE=/nonexistent.cmake CMAKE_GENERATOR=Ninja SOURCE_DATE_EPOCH=1 \
  bash tools/release.sh >"$work/b.log" 2>&1) || { cat "$work/b.log"; fail "the second release"; }
cat "$work/a.log"
for untracked in src/main/java/io/github/nolt01/Planted.java src/main/java/io/github/nolt01/.gitignore docs/planted.md; do
  grep -qx "  $untracked" "$work/a.log" || fail "the first release does not name the untracked $untracked it left out"
done

a=$work/a/nolt01/dist
b=$second/dist
[ "$(head -c 3 "$a/nolt01-$version-debug.tar.gz")" != old ] || fail "the earlier run's file was kept"
diff <(cd "$a" && ls) <(cd "$b" && ls) || fail "the two releases hold different files"
# What holds signatures is compared without them: the bundle and the
# repository by their other files, the bill of materials but for their
# checksums and the signatures, and SHA256SUMS but for those three files'
# lines.
bundle=nolt01-$version-central-bundle.zip
repository=nolt01-$version-maven-repository.zip
without_signatures() {
  case $(basename "$1") in
    "$bundle" | "$repository") python3 - "$1" <<'PY' ;;
import hashlib, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        if not i.filename.endswith(".asc"):
            print(i.filename, i.date_time, i.external_attr, hashlib.sha256(z.read(i)).hexdigest())
PY
    SHA256SUMS) grep -v -e "  $bundle\$" -e "  $repository\$" -e "  nolt01-$version.spdx.json\$" "$1" ;;
    *.spdx.json) python3 - "$1" "$bundle" "$repository" <<'PY' ;;
import json, sys
doc = json.load(open(sys.argv[1]))
signed = {f["SPDXID"] for f in doc["files"] if f["fileName"].endswith(".asc")}
doc["files"] = [f for f in doc["files"] if f["SPDXID"] not in signed]
doc["relationships"] = [r for r in doc["relationships"] if r["relatedSpdxElement"] not in signed]
for p in doc["packages"]:
    if p.get("packageFileName") in sys.argv[2:]:
        p.pop("checksums"), p.pop("packageVerificationCode")
print(json.dumps(doc, sort_keys=True))
PY
    *) cat "$1" ;;
  esac
}
differing=()
for f in "$a"/*; do
  case $f in *.asc) continue ;; esac
  cmp -s <(without_signatures "$f") <(without_signatures "$b/$(basename "$f")") || differing+=("$(basename "$f")")
done
[ ${#differing[@]} -eq 0 ] || fail "these differ between the two releases: ${differing[*]}"
echo "the two releases are identical but for their signatures:"
cat "$a/SHA256SUMS"
(cd "$a" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS does not check"

# Every file but the signatures is signed, and each signature verifies; a
# file with one byte flipped does not.
for f in "$a"/*; do
  case $f in *.asc) continue ;; esac
  gpg --batch --quiet --verify "$f.asc" "$f" 2>/dev/null || fail "$(basename "$f").asc does not verify"
done
flipped=$work/flipped.jar
cp "$a/nolt01-$version.jar" "$flipped"
python3 - "$flipped" 100 <<'PY'
import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(int(sys.argv[2]))
    byte = f.read(1)[0]
    f.seek(int(sys.argv[2]))
    f.write(bytes([byte ^ 1]))
PY
[ "$(stat -c %s "$flipped")" = "$(stat -c %s "$a/nolt01-$version.jar")" ] &&
  [ "$(cmp -l "$a/nolt01-$version.jar" "$flipped" | wc -l)" = 1 ] ||
  fail "the copy of the jar with a byte flipped differs from it in other than exactly one byte"
if gpg --batch --quiet --verify "$a/nolt01-$version.jar.asc" "$flipped" 2>/dev/null; then
  fail "the jar's signature verifies a jar with a byte flipped"
fi
echo "every file of the release is signed, and each signature verifies; one flipped byte does not"

# The platforms are those whose tested libraries the caller names.
platforms=("${tested[@]%%=*}")
expected=$(for platform in "${platforms[@]}"; do
  echo "nolt01-$version-$platform.$(field "$platform" archive)"
done; printf '%s\n' SHA256SUMS "nolt01-$version-debug.tar.gz" "nolt01-$version.spdx.json" \
  "nolt01-$version.jar" "nolt01-$version-no-natives.jar" "nolt01-$version-maven-repository.zip" \
  "nolt01-$version-central-bundle.zip")
[ "$(cd "$a" && LC_ALL=C ls | grep -v '\.asc$')" = "$(echo "$expected" | LC_ALL=C sort)" ] || fail "dist/ holds $(ls "$a")"
for f in $expected; do [ -f "$a/$f.asc" ] || fail "$f has no signature"; done
# SHA256SUMS lists every other file of the release, the jar and the bill of
# materials among them, each once.
[ "$(awk '{ print $2 }' "$a/SHA256SUMS" | LC_ALL=C sort)" = "$(echo "$expected" | grep -vx SHA256SUMS | LC_ALL=C sort)" ] ||
  fail "SHA256SUMS does not list exactly the release's other files"

# The licence and the notices travel with every jar: the jar, the no-natives
# jar, the sources and the javadoc; and with the Maven repository. The sources
# jar holds no library.
m=$work/maven-repository
mkdir "$m"
python3 -m zipfile -e "$a/nolt01-$version-maven-repository.zip" "$m"
mtop=$m/nolt01-$version-maven-repository
member() { python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' "$@"; }
for pair in LICENSE=LICENSE THIRD-PARTY-NOTICES.txt=tools/release/THIRD-PARTY-NOTICES.txt; do
  cmp -s "$mtop/${pair%%=*}" "$source_dir/${pair#*=}" || fail "the Maven repository has no ${pair%%=*} of the release"
done
python3 "$source_dir/tests/release/check_licence.py" "$a/nolt01-$version.jar" "$a/nolt01-$version-no-natives.jar" \
  "$mtop/io/github/nolt01/nolt01/$version/nolt01-$version-sources.jar" \
  "$mtop/io/github/nolt01/nolt01/$version/nolt01-$version-javadoc.jar" || fail "a jar lacks the licence or the notices"
carried=$(python3 -m zipfile -l "$mtop/io/github/nolt01/nolt01/$version/nolt01-$version-sources.jar" |
  grep -E '\.(so|dll|dylib) ' || true)
[ -z "$carried" ] || fail "the sources jar carries libraries: $carried"

# The javadoc names itself and says what the three methods answer; the
# classes carry their local variables for a debugger (javac -g).
javadoc_jar=$mtop/io/github/nolt01/nolt01/$version/nolt01-$version-javadoc.jar
grep -q "<title>.*nolt01 $version" <(member "$javadoc_jar" index.html) ||
  fail "the javadoc's index page is not titled nolt01 $version"
for said in GetPhonic GetUCode GetLetModifierUCodeArray "nolt01: cannot use the cache folder"; do
  grep -q "$said" <(member "$javadoc_jar" io/github/nolt01/NoltLibrary.html) || fail "the javadoc does not say $said"
done
for class in Planted Ignored; do
  if member "$a/nolt01-$version.jar" "io/github/nolt01/$class.class" >/dev/null 2>&1; then
    fail "the jar holds $class.class, compiled from a file that git does not track"
  fi
done
member "$a/nolt01-$version.jar" io/github/nolt01/Cache.class | grep -q LocalVariableTable ||
  fail "the jar's classes have no local variables for a debugger"
echo "the javadoc is titled and says what the methods answer; the classes carry their local variables"

# Where gdb places a function of the library from the debug information:
# its source file and line, or nothing. (info line does not take the Thumb
# bit of an armhf function's address.)
# With a second argument, gdb looks for debug files by build id there.
where() {
  local options=(-nx -batch)
  if [ $# -gt 1 ]; then options+=(-iex "set debug-file-directory $2"); fi
  gdb "${options[@]}" -ex 'info functions ^nolt::initKChars' "$1" 2>&1 | grep -A1 '^File ' | tr '\n' ' '
}

x=$work/x
mkdir "$x"
tar -xzf "$a/nolt01-$version-debug.tar.gz" -C "$x"
for platform in "${platforms[@]}"; do
  top=nolt01-$version-$platform
  library=$(field "$platform" library)
  case $(field "$platform" archive) in
    tar.gz) tar -xzf "$a/$top.tar.gz" -C "$x"; listing=$(tar -tzf "$a/$top.tar.gz") ;;
    zip) python3 -m zipfile -e "$a/$top.zip" "$x"; listing=$(python3 -m zipfile -l "$a/$top.zip" | tail -n +2 | awk '{print $1}') ;;
  esac
  lib=$x/$top/$library
  debug_file=$x/nolt01-$version-debug/$platform/$library.debug

  [ "$(echo "$listing" | sed 's|/.*||' | sort -u)" = "$top" ] || fail "$top: not one top folder $top/"
  for f in "$library" README.txt classes.md LICENSE THIRD-PARTY-NOTICES.txt; do
    [ -s "$x/$top/$f" ] || fail "$top has no $f"
  done
  grep -q "$version" "$x/$top/README.txt" || fail "$top/README.txt does not name the version"
  said="Built from commit $commit ("
  if [ "$state" = dirty ]; then said="Built from commit $commit (with uncommitted changes) ("; fi
  grep -qF "$said" "$x/$top/README.txt" || fail "$top/README.txt does not say \"$said...\""
  cmp -s "$x/$top/classes.md" "$source_dir/docs/classes.md" || fail "$top/classes.md is not the chart"
  cmp -s "$x/$top/LICENSE" "$source_dir/LICENSE" || fail "$top/LICENSE is not the licence"

  # The clang-built files: their debug information where a Mac's or an ARM
  # machine's tools find it (no gdb here reads them).
  case $platform in
    macos-*)
      python3 "$source_dir/tests/binary/check_dsym.py" "$lib" "$x/nolt01-$version-debug/$platform/$library.dSYM" ||
        fail "$platform: the .dSYM is not the library's"
      if [ "$platform" = macos-aarch64 ]; then
        python3 "$source_dir/tests/binary/check_codesign.py" "$lib" "$library" ||
          fail "$platform: the released file's signature does not hold"
      fi
      ;;&
    macos-* | windows-aarch64)
      if [ "$platform" = windows-aarch64 ]; then
        debug_info=$debug_file
        llvm-objdump-14 -h "$lib" | grep -q '\.debug_' && fail "$top/$library is not stripped"
        llvm-objdump-14 -h "$lib" | grep -q '\.gnu_debuglink' || fail "$top/$library has no .gnu_debuglink"
      else
        debug_info=$x/nolt01-$version-debug/$platform/$library.dSYM/Contents/Resources/DWARF/$library
      fi
      case $(llvm-dwarfdump-14 --name=initKChars "$debug_info") in
        *'DW_AT_decl_file'*'./nolt/lookups.cpp'*) echo "$platform: its debug information places initKChars in ./nolt/lookups.cpp" ;;
        *) fail "$platform: the debug information does not place initKChars in ./nolt/lookups.cpp" ;;
      esac
      continue
      ;;
  esac
  sections=$(objdump -h "$lib")
  if echo "$sections" | grep -q '\.debug_info'; then fail "$top/$library is not stripped"; fi
  if [ "${platform%%-*}" = windows ] && objdump -f "$lib" | grep -q HAS_SYMS; then
    fail "$top/$library still has COFF symbols"
  fi
  echo "$sections" | grep -q '\.gnu_debuglink' || fail "$top/$library has no .gnu_debuglink"
  # The debug link's file name, from the hex dump of its section.
  link=$(objdump -s -j .gnu_debuglink "$lib" |
    python3 -c 'import sys; h = "".join("".join(l.split("  ")[0].split()[1:]) for l in sys.stdin if l.startswith(" ")); print(bytes.fromhex(h).split(b"\0")[0].decode())')
  case $link in "$library.debug"*) ;; *) fail "$top/$library links to \"$link\"" ;; esac
  echo "$top/$library: $(stat -c %s "$lib") bytes, stripped, linked to $library.debug"
  # grep reads it all: with -q it would stop early, and the pipe would fail on objdump's SIGPIPE
  # for a listing as long as mips64el's.
  objdump -h "$debug_file" | grep '\.debug_info' >/dev/null || fail "$debug_file holds no debug information"
  if [ "${platform%%-*}" = linux ]; then
    id_lib=$(readelf -n "$lib" | sed -n 's/.*Build ID: //p')
    id_debug=$(readelf -n "$debug_file" | sed -n 's/.*Build ID: //p')
    [ -n "$id_lib" ] && [ "$id_lib" = "$id_debug" ] || fail "$platform build ids: '$id_lib' and '$id_debug'"
  fi

  # As a crash report is read: gdb finds the source lines once the debug
  # file is beside the library, and none without it.
  case $(where "$lib") in *lookups.cpp*) fail "$platform: gdb found source lines without the debug file" ;; esac
  cp "$debug_file" "$x/$top/"
  line=$(where "$lib")
  case $line in *'File ./nolt/lookups.cpp:'*[0-9]*initKChars*) echo "$platform: gdb: $line" ;;
    *) fail "$platform: gdb did not find the source lines through the debug file: $line" ;; esac
  # On Linux README.txt also names the file's place by build id; gdb finds
  # it there with nothing beside the library.
  if [ "${platform%%-*}" = linux ]; then
    by_id=$(sed -n 's|.*put it at /usr/lib/debug/\(\.build-id/[0-9a-f]*/[0-9a-f]*\.debug\)$|\1|p' "$x/$top/README.txt")
    [ "$by_id" = ".build-id/${id_lib:0:2}/${id_lib:2}.debug" ] ||
      fail "$top/README.txt names \"$by_id\" for the build id $id_lib"
    rm "$x/$top/$library.debug"
    mkdir -p "$(dirname "$x/debug-root/$by_id")"
    cp "$debug_file" "$x/debug-root/$by_id"
    case $(where "$lib" "$x/debug-root") in *'File ./nolt/lookups.cpp:'*) echo "$platform: gdb finds it by build id" ;;
      *) fail "$platform: gdb did not find the debug file at $by_id under its debug folder" ;; esac
  fi
done

for f in LICENSE THIRD-PARTY-NOTICES.txt; do
  [ -s "$x/nolt01-$version-debug/$f" ] || fail "the debug archive has no $f"
done

# The bill of materials, against the archives and every file in them. It was
# compared byte for byte between the two releases above.
unpacked=$work/unpacked
mkdir "$unpacked"
for archive in "$a"/*.tar.gz; do tar -xzf "$archive" -C "$unpacked"; done
for archive in "$a"/*.zip; do
  case $archive in *-central-bundle.zip) ;; *) python3 -m zipfile -e "$archive" "$unpacked" ;; esac
done
# The jar and the bundle, whose files lie at their root, each in a folder
# named as the file.
python3 -m zipfile -e "$a/nolt01-$version.jar" "$unpacked/nolt01-$version.jar"
python3 -m zipfile -e "$a/nolt01-$version-no-natives.jar" "$unpacked/nolt01-$version-no-natives.jar"
python3 -m zipfile -e "$a/$bundle" "$unpacked/$bundle"
# SPDX's own verifier: the document is valid SPDX 2.3 (its schema, its
# identifiers, licence expressions and checksums, every relationship's
# ends). Offline: the licence list is the one it ships. Then what no tool
# checks: that it describes these files.
java -DSPDXParser.OnlyUseLocalLicenses=true -jar "$tools/tools-java-jar-with-dependencies.jar" \
  Verify "$a/nolt01-$version.spdx.json" >"$work/spdx.log" 2>&1 || { cat "$work/spdx.log"; fail "SPDX's verifier refuses the SBOM"; }
echo "SPDX's verifier: $(tail -1 "$work/spdx.log")"
python3 "$(dirname "$0")/check_sbom.py" "$a/nolt01-$version.spdx.json" "$a" "$unpacked" "$version" "$commit" "$state" ||
  fail "the SBOM does not describe the release"

for pair in "${tested[@]}"; do
  platform=${pair%%=*}
  file=${pair#*=}
  [ -f "$file" ] || fail "$file, which the $platform tests ran, is not there: build and test that platform first"
  cmp "$x/nolt01-$version-$platform/$(basename "$file")" "$file" ||
    fail "the released $platform library is not the one its tests ran ($file)"
  echo "the released $platform library is byte for byte the tested $file"
done

# The jar carries every released library as its list says, and the Maven
# repository holds that very jar.
released=()
for platform in "${platforms[@]}"; do
  library=$(field "$platform" library)
  released+=("$platform=$x/nolt01-$version-$platform/$library")
done
python3 "$(dirname "$0")/check_jar.py" "$a/nolt01-$version.jar" "${released[@]}" ||
  fail "the jar does not carry the released libraries"
# bnd's own check of both jars as OSGi bundles (the build's bnd checked the
# headers it wrote; this checks the files that shipped).
java -jar "$tools/biz.aQute.bnd.jar" verify "$a/nolt01-$version.jar" "$a/nolt01-$version-no-natives.jar" \
  >"$work/bnd.log" 2>&1 && ! grep -q . "$work/bnd.log" || { cat "$work/bnd.log"; fail "bnd finds the jars no right bundles"; }
echo "bnd verifies both jars as bundles"
# And a JVM reads every platform of the table, in its order, from the jar's
# NoltLibrary.PLATFORMS, not a local build's one.
cat >"$work/ListPlatforms.java" <<'JAVA'
public class ListPlatforms {
  public static void main(String[] args) {
    System.out.println(String.join(" ", io.github.nolt01.NoltLibrary.PLATFORMS));
  }
}
JAVA
listed=$(java -cp "$a/nolt01-$version.jar" "$work/ListPlatforms.java") || fail "no JVM read NoltLibrary.PLATFORMS"
[ "$listed" = "${platforms[*]}" ] ||
  fail "the released jar's NoltLibrary.PLATFORMS is \"$listed\", not every platform: ${platforms[*]}"
echo "the released jar's NoltLibrary.PLATFORMS names every platform: $listed"
repo=$unpacked/nolt01-$version-maven-repository/io/github/nolt01/nolt01
cmp "$a/nolt01-$version.jar" "$repo/$version/nolt01-$version.jar" || fail "the repository's jar is not the released one"
for f in "$repo/$version"/*.{jar,pom} "$repo/maven-metadata.xml"; do
  for sum in md5 sha1 sha256 sha512; do
    [ "$(cat "$f.$sum")" = "$("${sum}sum" <"$f" | cut -d' ' -f1)" ] || fail "$f.$sum does not check"
  done
done
for kind in sources javadoc; do
  [ -s "$repo/$version/nolt01-$version-$kind.jar" ] || fail "the repository has no -$kind.jar"
done
for f in "$repo/$version"/*.jar "$repo/$version"/*.pom; do
  gpg --batch --quiet --verify "$f.asc" "$f" 2>/dev/null || fail "the repository's $(basename "$f").asc does not verify"
done
echo "the Maven repository holds the jar, its pom, sources and javadoc, each with its checksums and signature"

# The bundle for Central's portal: those four files of this version at its
# root, each the repository's, with its .md5, .sha1 and signature, and
# nothing else.
in_bundle=$unpacked/$bundle/io/github/nolt01/nolt01/$version
listing=$(cd "$unpacked/$bundle" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
wanted=$(for f in "nolt01-$version.jar" "nolt01-$version.pom" "nolt01-$version-sources.jar" \
           "nolt01-$version-javadoc.jar" "nolt01-$version-no-natives.jar"; do
  for ext in "" .asc .md5 .sha1; do echo "io/github/nolt01/nolt01/$version/$f$ext"; done
done | LC_ALL=C sort)
[ "$listing" = "$wanted" ] || fail "the bundle holds: $listing"
for f in "$in_bundle"/*.jar "$in_bundle"/*.pom; do
  cmp -s "$f" "$repo/$version/$(basename "$f")" || fail "the bundle's $(basename "$f") is not the repository's"
  for sum in md5 sha1; do
    [ "$(cat "$f.$sum")" = "$("${sum}sum" <"$f" | cut -d' ' -f1)" ] || fail "the bundle's $(basename "$f").$sum does not check"
  done
  gpg --batch --quiet --verify "$f.asc" "$f" 2>/dev/null || fail "the bundle's $(basename "$f").asc does not verify"
done
echo "the bundle for Maven Central holds the jar, pom, sources and javadoc, each with its checksums and signature"

# An application built with Maven against the release's repository, offline.
bash "$(dirname "$0")/maven_app.sh" "$source_dir" "$unpacked/nolt01-$version-maven-repository" "$version" \
  "$work/maven" || fail "the Maven build of the example application"

# Maven only warns of a pom it finds invalid (and then drops what it
# declares), and says nothing of a pom of other coordinates: the example's
# build fails on either, on a copy of the repository whose pom is broken so.
break_pom() {  # NAME SED_SCRIPT MESSAGE...
  local name=$1 script=$2 broken=$work/broken-$1 pom sum
  shift 2
  cp -r "$unpacked/nolt01-$version-maven-repository" "$broken"
  pom=$broken/io/github/nolt01/nolt01/$version/nolt01-$version.pom
  sed -i "$script" "$pom"
  for sum in md5 sha1 sha256 sha512; do "${sum}sum" <"$pom" | cut -d' ' -f1 | tr -d '\n' >"$pom.$sum"; done
  if bash "$(dirname "$0")/maven_app.sh" "$source_dir" "$broken" "$version" "$work/maven-$name" \
       >"$work/$name.log" 2>&1; then
    fail "the Maven build passed a pom $name"
  fi
  for message in "$@"; do
    grep -q "$message" "$work/$name.log" || { cat "$work/$name.log"; fail "a pom $name: no \"$message\""; }
  done
  echo "the Maven build fails on a pom $name"
}
break_pom without-version "0,/<version>$version<\/version>/{//d}" "FAILED: Maven warned: " \
  "The POM for io.github.nolt01:nolt01:jar:$version is invalid"
break_pom of-another-artifact "0,/<artifactId>nolt01<\/artifactId>/s//<artifactId>nolt02<\/artifactId>/" \
  "artifactId 'nolt02', not 'nolt01'" "FAILED: the pom's coordinates are not its path's"
