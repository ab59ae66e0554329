#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""The notices check (tools/release/linked.py --check) catches each line
that does not say what a library contains: a small notices file of the
test's own, right for a linker map of the test's own that names this
machine's start files (the compiler's and the C library's, whose Debian
packages and versions dpkg tells), passes it; each case below, one line made
stale or one change of the map, fails it with its message.

    linked_test.py CXX
"""
import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # leave nothing behind in the checkout
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import planted  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
LINKED = os.path.join(ROOT, "tools", "release", "linked.py")
PLATFORM = "linux-x86_64"  # the row whose library the map stands for: its notices are parts 1 and 2


def owner(path):
    """The Debian package that installed path and its upstream version, as dpkg says."""
    package = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True,
                             check=True).stdout.split(":")[0]
    version = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package], capture_output=True,
                             text=True, check=True).stdout
    return package, version.split(":")[-1].rsplit("-", 1)[0]


def start_file(cxx, name):
    path = subprocess.run([cxx, f"-print-file-name={name}"], capture_output=True, text=True,
                          check=True).stdout.strip()
    if not os.path.isabs(path):
        sys.exit(f"{cxx} knows no {name}")
    return os.path.realpath(path)


def main():
    cxx = sys.argv[1]
    files = {n: start_file(cxx, n) for n in ("crtbeginS.o", "crtendS.o", "libgcc.a", "crti.o", "crtn.o")}
    gcc, gcc_version = owner(files["crtbeginS.o"])
    libc, libc_version = owner(files["crti.o"])
    if gcc == libc:
        sys.exit(f"this machine's crti.o is its compiler's ({gcc}): the test needs the C library's")

    notices = f"""test notices

1. The compiler's start files
-----------------------------

Contained files: crtbeginS.o, crtendS.o, libgcc.a, crti.o, crtn.o
Which: on Linux x86_64 crtbeginS.o and crtendS.o, and from libgcc.a
  _first.o and _second.o.
From: GCC {gcc_version} (Debian packages {gcc}).

2. The C library's start files
------------------------------

Contained files: crti.o, crtn.o
Which: on Linux x86_64 crti.o and crtn.o.
From: the C library {libc_version} (Debian package {libc}).
"""
    archive = files["libgcc.a"]
    gnu_map = f"""Archive member included to satisfy reference by file (symbol)

{archive}(_first.o)
                              CMakeFiles/nolt_objects.dir/nolt.cpp.o (first)
{archive}(_second.o)
                              CMakeFiles/nolt_objects.dir/nolt.cpp.o (second)

Memory Configuration

Linker script and memory map

LOAD {files["crti.o"]}
LOAD {files["crtbeginS.o"]}
LOAD /build/nolt/CMakeFiles/nolt_objects.dir/nolt.cpp.o
LOAD {files["crtendS.o"]}
LOAD {files["crtn.o"]}
"""
    with open(os.path.join(ROOT, "platforms.json")) as f:
        rows = [r["name"] for r in json.load(f)["platforms"]]

    with tempfile.TemporaryDirectory() as work:
        local = os.path.join(work, "crtlocal.o")  # a file of no Debian package
        open(local, "w").close()

        def run(notices_text, map_text, release=False, others=True):
            with open(os.path.join(work, "NOTICES"), "w") as f:
                f.write(notices_text)
            with open(os.path.join(work, "map"), "w") as f:
                f.write(map_text)
            with open(os.path.join(work, "empty.map"), "w") as f:
                f.write("Linker script and memory map\n")
            pairs = [f"{PLATFORM}={work}/map"]
            if release and others:  # every other platform's library contains nothing of the toolchain
                pairs += [f"{r}={work}/empty.map" for r in rows if r != PLATFORM]
            return subprocess.run([sys.executable, LINKED, "--check", os.path.join(work, "NOTICES")] +
                                  (["--release"] if release else []) + pairs, capture_output=True, text=True)

        def edit(text, old, new):
            if old not in text:
                sys.exit(f"the case's text {old!r} is not in the test's own notices or map")
            return text.replace(old, new)

        for release in (False, True):
            result = run(notices, gnu_map, release)
            if result.returncode != 0:
                print(result.stdout + result.stderr)
                return planted.report([f"the notices that say what the map holds fail the check"
                                       f"{' of a release' if release else ''}"])
        print("the test's notices pass the check, for the library and for a release")

        # (what, message, notices' (old, new) or None, map's (old, new) or None, a release's check)
        cases = [
            ("a Which line that leaves out a file", "part 1's Which line does not name crtendS.o for linux-x86_64",
             ("crtbeginS.o and crtendS.o", "crtbeginS.o"), None, False),
            ("a Which line that names a file the library does not contain",
             "part 1's Which line names crtfoo.o for linux-x86_64, whose library does not contain it",
             ("crtbeginS.o and crtendS.o", "crtbeginS.o, crtfoo.o and crtendS.o"), None, False),
            ("a Which line of another platform", "part 2's Which line does not name crti.o for linux-x86_64",
             ("on Linux x86_64 crti.o", "on Linux aarch64 crti.o"), None, False),
            ("a Which line that names some of an archive's members",
             "part 1's Which line names members of libgcc.a for linux-x86_64, but not _second.o",
             ("_first.o and _second.o", "_first.o"), None, False),
            ("a library that took one more member than the Which line names",
             "part 1's Which line names members of libgcc.a for linux-x86_64, but not _third.o",
             None, (f"{archive}(_second.o)", f"{archive}(_second.o)\n{archive}(_third.o)"), False),
            ("a Which line for platforms whose rows do not list the part",
             "part 2's Which line says \"on Windows\", but no Windows row of platforms.json lists part 2",
             ("crti.o and crtn.o.", "crti.o and crtn.o; on Windows crti.o."), None, False),
            ("a From line of another version", f"part 1's From line does not say {gcc_version}",
             (f"GCC {gcc_version}", "GCC 1.2.3"), None, False),
            ("a From line without the package",
             f"which the From line of no part of those that name it (1, 2) lists",
             (f"(Debian package {libc})", "(Debian package libc9-dev)"), None, False),
            ("a part without a From line", "part 2 has no From line",
             (f"From: the C library {libc_version} (Debian package {libc}).\n", ""), None, False),
            ("a part without a Which line", "part 2 has no Which line",
             ("Which: on Linux x86_64 crti.o and crtn.o.\n", ""), None, False),
            ("a file that no Contained files line names", "which no \"Contained files:\" line",
             None, ("LOAD /build/nolt", "LOAD /usr/lib/planted/crtplanted.o\nLOAD /build/nolt"), False),
            ("a file of no Debian package", "is of no Debian package",
             ("Contained files: crti.o, crtn.o", "Contained files: crti.o, crtn.o, crtlocal.o"),
             ("LOAD /build/nolt", f"LOAD {local}\nLOAD /build/nolt"), False),
            ("a file of a part that the platform's row does not list",
             "which its row of platforms.json does not list",
             (f"(Debian package {libc}).\n", f"(Debian package {libc}).\n\n3. Another part\n\n"
              "Contained files: crtother.o\nWhich: crtother.o.\nFrom: another 1.0 (Debian package other).\n"),
             ("LOAD /build/nolt", "LOAD /usr/lib/other/crtother.o\nLOAD /build/nolt"), False),
            ("a file that is not a map", "is not a linker map", None, ("Linker script and memory map", ""), False),
            ("a From line of a release that lists a package no library has a file of",
             "part 1's From line lists gcc-9-planted, of which no library contains a file",
             (f"(Debian packages {gcc})", f"(Debian packages {gcc} and gcc-9-planted)"), None, True),
            ("a From line of a release that says a version of no package", "part 1's From line says 9.9.9",
             (f"GCC {gcc_version}", f"GCC {gcc_version} or 9.9.9"), None, True),
        ]
        checks = []
        for what, message, notices_change, map_change, release in cases:
            text = edit(notices, *notices_change) if notices_change else notices
            map_text = edit(gnu_map, *map_change) if map_change else gnu_map
            checks.append((what, message, lambda t=text, m=map_text, r=release: run(t, m, r)))
        checks.append(("a release's check without every platform's map", "'s is not given",
                       lambda: run(notices, gnu_map, True, others=False)))
        return planted.report(planted.caught(checks))


if __name__ == "__main__":
    sys.exit(main())
