#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""Checks the jar against the release's libraries.

    check_jar.py JAR PLATFORM=LIBRARY...

The jar must carry each library, byte for byte, under
io/github/nolt01/native/PLATFORM/, and no other; its list
io/github/nolt01/native/SHA256SUMS must give each the SHA-256 it has, and
name nothing else; its classes must be Java 8 class files (version 52), but for those under
META-INF/versions/9/ of a multi-release jar (Java 9, version 53): the module descriptor
module-info.class, and classes that replace Java 8 ones of the same names; its manifest must say Multi-Release and name the module,
and make it an OSGi bundle (io.github.nolt01 at the jar's version, exporting
its package at that version); its native-image metadata (both formats) must
name exactly the libraries and their list; its Maven descriptor
(META-INF/maven/io.github.nolt01/nolt01/pom.properties) must give the same
coordinates and version; and it must carry the project's LICENSE and
THIRD-PARTY-NOTICES.txt under META-INF/, as the notices ask of whoever ships
the libraries. Directory entries and what else Maven and bnd add (the pom,
bnd's manifest for Java 9) are neither required nor refused.
"""
import hashlib
import json
import os
import sys
import zipfile

NATIVE = "io/github/nolt01/native/"
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
NOTICES = {"META-INF/LICENSE": os.path.join(SOURCE, "LICENSE"),
           "META-INF/THIRD-PARTY-NOTICES.txt": os.path.join(SOURCE, "tools", "release",
                                                            "THIRD-PARTY-NOTICES.txt")}


METADATA = "META-INF/native-image/io.github.nolt01/nolt01/"


def manifest_headers(text):
    """The main section's headers, continuation lines joined."""
    headers, last = {}, None
    for line in text.replace("\r\n", "\n").split("\n"):
        if not line:
            break
        if line.startswith(" ") and last:
            headers[last] += line[1:]
        else:
            last, _, value = line.partition(": ")
            headers[last] = value
    return headers


def metadata_names(jar, names):
    """What the native-image metadata names, per file, or a list of what is wrong with it."""
    problems, named = [], {}
    for file, top, required in (("reachability-metadata.json",
                                 {"comment", "reflection", "jni", "serialization", "resources", "bundles"}, set()),
                                ("resource-config.json", {"resources", "bundles"}, {"resources", "bundles"})):
        if METADATA + file not in names:
            problems.append(f"the jar has no native-image metadata {METADATA}{file}")
            continue
        try:
            doc = json.loads(jar.read(METADATA + file))
        except ValueError as e:
            problems.append(f"{file} is not JSON: {e}")
            continue
        if not isinstance(doc, dict) or not set(doc) <= top or not required <= set(doc):
            problems.append(f"{file} is not in GraalVM's documented shape: {sorted(doc) if isinstance(doc, dict) else doc}")
            continue
        found = []
        if file == "resource-config.json":
            entries = doc["resources"].get("includes", []) if isinstance(doc["resources"], dict) else None
            for e in entries if isinstance(entries, list) else [None]:
                pattern = e.get("pattern") if isinstance(e, dict) else None
                # Each name quoted whole, as java/natives.cmake writes it: \Q<name>\E.
                if not isinstance(pattern, str) or not (pattern.startswith("\\Q") and pattern.endswith("\\E")) \
                        or "\\E" in pattern[2:-2]:
                    problems.append(f"{file}: {e!r} is not a quoted resource name")
                else:
                    found.append(pattern[2:-2])
        else:
            for e in doc.get("resources", []):
                glob = e.get("glob") if isinstance(e, dict) else None
                if not isinstance(glob, str) or "*" in glob:
                    problems.append(f"{file}: {e!r} is not a resource name")
                else:
                    found.append(glob)
        named[file] = sorted(found)
    return named, problems


def main():
    jar_path, pairs = sys.argv[1], sys.argv[2:]
    failures = []
    with zipfile.ZipFile(jar_path) as jar:
        names = jar.namelist()
        try:
            listing = jar.read(NATIVE + "SHA256SUMS").decode()
        except KeyError:
            listing = ""
            failures.append("the jar has no list " + NATIVE + "SHA256SUMS")
        listed = {}
        for line in listing.splitlines():
            sha, _, name = line.partition("  ")
            listed[name] = sha
        expected = set()
        for pair in pairs:
            platform, library = pair.split("=", 1)
            entry = f"{platform}/{library.rsplit('/', 1)[-1]}"
            expected.add(entry)
            with open(library, "rb") as f:
                released = hashlib.sha256(f.read()).hexdigest()
            if NATIVE + entry not in names:
                failures.append(f"the jar lacks the {platform} library {entry}")
                continue
            carried = hashlib.sha256(jar.read(NATIVE + entry)).hexdigest()
            if carried != released:
                failures.append(f"the jar's {entry} is not the released {library}")
            if listed.get(entry) != carried:
                failures.append(f"the jar's list gives {entry} the SHA-256 {listed.get(entry)}, "
                                f"but it has {carried}")
        for name in names:
            if name.startswith(NATIVE) and not name.endswith("/") and name != NATIVE + "SHA256SUMS" \
                    and name[len(NATIVE):] not in expected:
                failures.append(f"the jar carries {name}, which is not a library of the release")
        for entry in listed:
            if entry not in expected:
                failures.append(f"the jar's list names {entry}, which is not a library of the release")
        classes = [n for n in names if n.endswith(".class")]
        if not classes:
            failures.append("the jar has no classes")
        module = "META-INF/versions/9/module-info.class"
        if module not in names:
            failures.append(f"the jar has no module descriptor {module}")
        versions = "META-INF/versions/9/"
        for name in classes:
            head = jar.read(name)[:8]
            wanted, java = (53, 9) if name.startswith(versions) else (52, 8)
            if name.startswith(versions) and name != module and name[len(versions):] not in names:
                failures.append(f"{name} replaces no Java 8 class: Java 8 would lack it")
            if head[:4] != b"\xca\xfe\xba\xbe" or int.from_bytes(head[6:8], "big") != wanted:
                failures.append(f"{name} is not a Java {java} class file (version {wanted})")
        manifest = jar.read("META-INF/MANIFEST.MF").decode() if "META-INF/MANIFEST.MF" in names else ""
        if "Automatic-Module-Name: io.github.nolt01" not in manifest:
            failures.append("the manifest does not name the module io.github.nolt01")
        if "Multi-Release: true" not in manifest:
            failures.append("the manifest does not make it a multi-release jar")
        headers = manifest_headers(manifest)
        version = headers.get("Implementation-Version")
        for header, wanted in (("Bundle-ManifestVersion", "2"), ("Bundle-SymbolicName", "io.github.nolt01"),
                               ("Bundle-Version", version),
                               ("Export-Package", f'io.github.nolt01;version="{version}"')):
            if headers.get(header) != wanted:
                failures.append(f"the manifest's {header} is {headers.get(header)!r}, not {wanted!r}: "
                                "not the OSGi bundle io.github.nolt01 of this version")
        # What a build that reads the jar's own descriptor (a shading or a
        # listing of dependencies) takes it for.
        descriptor = "META-INF/maven/io.github.nolt01/nolt01/pom.properties"
        properties = dict(line.split("=", 1) for line in
                          (jar.read(descriptor).decode() if descriptor in names else "").splitlines()
                          if "=" in line and not line.startswith("#"))
        wanted = {"groupId": "io.github.nolt01", "artifactId": "nolt01", "version": version}
        if {k: properties.get(k) for k in wanted} != wanted:
            failures.append(f"the jar's {descriptor} says {properties}, not {wanted}")
        natives = sorted(n for n in names if n.startswith(NATIVE) and not n.endswith("/"))
        named, problems = metadata_names(jar, names)
        failures += problems
        for file, found in named.items():
            if found != natives:
                failures.append(f"the native-image metadata {file} names {found}, "
                                f"not the jar's native resources {natives}")
        for name, original in NOTICES.items():
            with open(original, "rb") as f:
                if name not in names or jar.read(name) != f.read():
                    failures.append(f"the jar has no {name} of the release")
    for f in failures:
        print("FAILED: jar: " + f, file=sys.stderr)
    if not failures:
        print(f"the jar carries the {len(pairs)} libraries of the release, each as its list says")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
