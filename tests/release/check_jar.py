#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""Checks the jar against the release's libraries.

    check_jar.py JAR PLATFORM=LIBRARY...

The jar must carry each library, byte for byte, under
io/github/nolt01/native/PLATFORM/, and no other; its list
io/github/nolt01/native/SHA256SUMS must give each the SHA-256 it has, and
name nothing else; its classes must be Java 8 class files (version 52), but for the module
descriptor META-INF/versions/9/module-info.class (Java 9, version 53) of a
multi-release jar; its manifest must say Multi-Release and name the module; and it must carry the project's LICENSE and
THIRD-PARTY-NOTICES.txt under META-INF/, as the notices ask of whoever ships
the libraries.
"""
import hashlib
import os
import sys
import zipfile

NATIVE = "io/github/nolt01/native/"
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
NOTICES = {"META-INF/LICENSE": os.path.join(SOURCE, "LICENSE"),
           "META-INF/THIRD-PARTY-NOTICES.txt": os.path.join(SOURCE, "tools", "release",
                                                            "THIRD-PARTY-NOTICES.txt")}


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
        for name in classes:
            head = jar.read(name)[:8]
            wanted, java = (53, 9) if name == module else (52, 8)
            if head[:4] != b"\xca\xfe\xba\xbe" or int.from_bytes(head[6:8], "big") != wanted:
                failures.append(f"{name} is not a Java {java} class file (version {wanted})")
        manifest = jar.read("META-INF/MANIFEST.MF").decode() if "META-INF/MANIFEST.MF" in names else ""
        if "Automatic-Module-Name: io.github.nolt01" not in manifest:
            failures.append("the manifest does not name the module io.github.nolt01")
        if "Multi-Release: true" not in manifest:
            failures.append("the manifest does not make it a multi-release jar")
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
