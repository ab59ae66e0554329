#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# The README's way to a jar before it is on Maven Central, as a new user
# takes it: in a fresh copy of the project and a home of the test's own with
# an empty local Maven repository, `cmake --workflow --preset local-jar`, then
# `mvn package exec:exec` in examples/maven, which must print the Kannada
# text. Maven reaches no network: the home's settings make Debian's
# /usr/share/maven-repo the central repository, which has the plugins; nolt01
# itself comes from the local repository alone.
#
#   maven_local_jar.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

mkdir -p "$work/project" "$work/home/.m2"
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
  tar --null -T - --ignore-failed-read -cf -) | tar -xf - -C "$work/project"
# Central is Debian's folder (which has no checksums to check) for plugins
# and dependencies alike.
repository='<id>central</id><url>file:///usr/share/maven-repo</url><releases><checksumPolicy>ignore</checksumPolicy></releases><snapshots><enabled>false</enabled></snapshots>'
cat >"$work/home/.m2/settings.xml" <<SETTINGS
<settings>
  <profiles>
    <profile>
      <id>debian</id>
      <repositories><repository>$repository</repository></repositories>
      <pluginRepositories><pluginRepository>$repository</pluginRepository></pluginRepositories>
    </profile>
  </profiles>
  <activeProfiles><activeProfile>debian</activeProfile></activeProfiles>
</settings>
SETTINGS
# Java takes user.home from the system's user database, not from HOME: Maven
# is told the test's home the way a user's environment would tell it.
export HOME=$work/home MAVEN_OPTS="-Duser.home=$work/home"
(cd "$work/project" && cmake --workflow --preset local-jar >"$work/workflow.log" 2>&1) ||
  { cat "$work/workflow.log"; fail "cmake --workflow --preset local-jar"; }
version=$(sed -n 's/^project(nolt01 VERSION \([0-9.]*\).*/\1/p' "$work/project/CMakeLists.txt")
installed=$HOME/.m2/repository/io/github/nolt01/nolt01/$version
[ -f "$installed/nolt01-$version.jar" ] && [ -f "$installed/nolt01-$version.pom" ] ||
  fail "nothing installed in $installed: $(cat "$work/workflow.log")"
python3 -c 'import sys, zipfile; m = zipfile.ZipFile(sys.argv[1]).read("META-INF/MANIFEST.MF").decode()
sys.exit(0 if "Nolt01-Build: a local build" in m.replace("\r\n ", "") else 1)' "$installed/nolt01-$version.jar" ||
  fail "the local jar's manifest does not say that it is a local build"
grep -q "a local build with this machine" "$installed/nolt01-$version.pom" ||
  fail "the local jar's pom does not say that it is a local build"
(cd "$work/project/examples/maven" && mvn -B package exec:exec >"$work/maven.log" 2>&1) ||
  { cat "$work/maven.log"; fail "mvn package exec:exec"; }
# The application's lines among Maven's own: the text, then the library's line.
text=$(sed 's/\x1b\[[0-9;]*m//g' "$work/maven.log" | grep -v '^\[' || true)
expected=$'\u0c95\u0ca8\u0ccd\u0ca8\u0ca1\nKChars initilized.'
[ "$text" = "$expected" ] || { cat "$work/maven.log"; fail "the example printed \"$text\""; }
[ -z "$(find "$HOME/.m2/repository" -path '*io/github/nolt01*' -name '*.lastUpdated' -print -quit)" ] ||
  fail "Maven looked for nolt01 in a remote repository"
echo "the local jar, installed by the workflow, gave examples/maven its text: $(echo "$text" | head -1)"
