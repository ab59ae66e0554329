#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""The version a reader copies (the dependency, the release's file names,
the example's pom) is the project's, from CMakeLists.txt's project(), and
each snapshot named (the local jar's, x.y.(z+1)-SNAPSHOT of the project's
x.y.z) is the next version's: fails naming each other version that
README.md, docs/ (but the benchmark's and the changelog's history) or
examples/maven/pom.xml give nolt01.

    check_versions.py SOURCE_DIR
"""
import glob
import os
import re
import sys

root = sys.argv[1]
version = re.search(r"^project\(nolt01 VERSION ([0-9.]+)", open(os.path.join(root, "CMakeLists.txt")).read(),
                    re.M).group(1)
files = [os.path.join(root, "README.md"), os.path.join(root, "examples", "maven", "pom.xml")]
files += [f for f in glob.glob(os.path.join(root, "docs", "*.md")) if not f.endswith("benchmark.md")]
# In the docs nolt01-1.6.0-…, nolt01:nolt01:1.6.0 and the dependency's
# <version>1.6.0</version> (no other <version> stands there); in the pom the
# property its dependency takes.
# A snapshot's version is checked on its own, below.
docs = re.compile(r"(?:nolt01[-:]|<version>)([0-9]+\.[0-9]+\.[0-9]+)(?![0-9]|-SNAPSHOT)")
pom = re.compile(r"<nolt01\.version>([0-9]+\.[0-9]+\.[0-9]+)(?![0-9]|-SNAPSHOT)")
major, minor, patch = version.split(".")
local = f"{major}.{minor}.{int(patch) + 1}-SNAPSHOT"
snapshot = re.compile(r"\b[0-9]+\.[0-9]+\.[0-9]+-SNAPSHOT\b")
stale = []
for f in files:
    pattern = pom if f.endswith(".xml") else docs
    for n, line in enumerate(open(f, encoding="utf-8"), 1):
        for m in pattern.finditer(line):
            if m.group(1) != version:
                stale.append(f"{os.path.relpath(f, root)}:{n}: {m.group(0)}, not {version}")
        for m in snapshot.finditer(line):
            if m.group(0) != local:
                stale.append(f"{os.path.relpath(f, root)}:{n}: {m.group(0)}, not {local}")
for s in stale:
    print(f"FAILED: {s}", file=sys.stderr)
if not stale:
    print(f"every version a reader copies is {version}, every snapshot {local}, in {len(files)} files")
sys.exit(1 if stale else 0)
