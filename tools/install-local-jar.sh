#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Installs a jar of this machine's build, with its pom, sources and javadoc,
# into the user's local Maven repository as `mvn install` would, without
# Maven or the network: the folder is the <localRepository> of
# ~/.m2/settings.xml, else of Maven's own conf/settings.xml, else
# ~/.m2/repository. VERSION is the local build's own (the next version's
# snapshot, never a release's), which an application names to take it; the
# jar's manifest (Nolt01-Build) and the pom's description say that it holds
# this machine's library only.
#
#   install-local-jar.sh JAR VERSION EPOCH SOURCES
set -euo pipefail
jar=$1
version=$2
epoch=$3
sources=$4
here=$(dirname "$(realpath -- "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$here/release/maven.sh" --local "$work/repo" "$version" "$epoch" "$jar" "$sources"
python3 "$here/lib/local_repository.py" "$work/repo" io.github.nolt01 nolt01 "$version"
