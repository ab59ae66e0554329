#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# The JVM suite's fixture jars, which Maven makes before Surefire runs the
# suite (pom.xml, the execution fixtures), into OUT, made afresh:
#   tests.jar          the test classes, as a child JVM or another user runs them
#   ocr_server.jar     ocr.OCRServer, which loads the library by java.library.path
#   kannada_text.jar   the example's program (examples/kannada-text)
#   nolt-app.jar       an application as a user writes it (tests/jar/app)
#   nolt-app-modular.jar  the same as a module of its own (nolt.app), for the
#                      module path, jlink and jpackage
#   nolt-app-bundle.jar   the same as an OSGi bundle, with an activator that runs it
#
#   bash src/test/fixtures.sh JAVA_HOME NOLT_JAR TEST_CLASSES FELIX_JAR OUT
set -euo pipefail
if [ $# -ne 5 ]; then
  echo "usage: bash src/test/fixtures.sh JAVA_HOME NOLT_JAR TEST_CLASSES FELIX_JAR OUT" >&2
  exit 2
fi
java_home=$1 jar=$2 classes=$3 felix=$4 out=$5
javac=$java_home/bin/javac
jartool=$java_home/bin/jar
cd "$(dirname "$0")/../.."
rm -rf "$out"
mkdir -p "$out"
# The tests' jar holds neither the library's class nor the example's, which
# have jars of their own: a child JVM takes one or the other.
mkdir "$out/tests"
cp -R "$classes/." "$out/tests/"
rm -f "$out/tests/ocr/OCRServer.class" "$out/tests/KannadaText.class"
"$jartool" --create --file "$out/tests.jar" -C "$out/tests" .
"$jartool" --create --file "$out/ocr_server.jar" -C "$classes" ocr/OCRServer.class
"$jartool" --create --file "$out/kannada_text.jar" -C "$classes" KannadaText.class

app=(tests/jar/app/ocr/OCRServer.java tests/jar/cases/ocr/SpotCases.java)
"$javac" --release 17 -Xlint:all -Werror -cp "$jar" -d "$out/app" "${app[@]}"
"$jartool" --create --file "$out/nolt-app.jar" -C "$out/app" .
"$javac" --release 17 --module-path "$jar" -d "$out/modular" tests/jar/modular/module-info.java "${app[@]}"
"$jartool" --create --file "$out/nolt-app-modular.jar" -C "$out/modular" .
"$javac" --release 8 -Xlint:-options -cp "$jar:$felix" -d "$out/bundle" "${app[@]}" tests/osgi/app/ocr/Activator.java
"$jartool" --create --file "$out/nolt-app-bundle.jar" --manifest tests/osgi/app/MANIFEST.MF -C "$out/bundle" .
rm -rf "$out/tests" "$out/app" "$out/modular" "$out/bundle"
