#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0

"""Reads a GNU linker map and names the toolchain's files the module contains.

    linked.py MAP                    one line per file: PATH [MEMBER...]
    linked.py MAP --check NOTICES    fails unless NOTICES names each file's
                                     component (see THIRD-PARTY-NOTICES.txt)

A file is an object the link loaded (crtbeginS.o, dllcrt2.o) or an archive
the link took members from (libgcc.a, libmingwex.a); shared libraries and
import stubs of system DLLs are needed at run time, not contained, except
that an import library's stubs are code too and count as its archive's.
The module's own objects (under the build's CMakeFiles) are left out.
"""
import os
import re
import sys


def linked(map_path):
    """{real path: sorted member names} of the toolchain files in the module."""
    files = {}
    section = None
    with open(map_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("Archive member included to satisfy reference"):
                section = "members"
                continue
            if re.match(r"^(Discarded input sections|Allocating common symbols|Memory Configuration|"
                        r"Linker script and memory map)", line):
                section = None
            if section == "members":
                m = re.match(r"^(/\S+\.a)\((\S+)\)", line)
                if m:
                    files.setdefault(os.path.realpath(m.group(1)), set()).add(m.group(2))
                continue
            m = re.match(r"^LOAD (/\S+\.o)$", line.strip())
            if m and "/CMakeFiles/" not in m.group(1):
                files.setdefault(os.path.realpath(m.group(1)), set())
    return {path: sorted(members) for path, members in sorted(files.items())}


def named_components(notices_path):
    """The file names the notices list on their "Contained files:" lines."""
    names = set()
    with open(notices_path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("Contained files:"):
                names.update(n.strip() for n in line.split(":", 1)[1].split(","))
    return names


def main():
    args = sys.argv[1:]
    if len(args) == 1:
        for path, members in linked(args[0]).items():
            print(path, *members)
        return 0
    if len(args) == 3 and args[1] == "--check":
        named = named_components(args[2])
        files = linked(args[0])
        with open(args[0], encoding="utf-8", errors="replace") as f:
            is_map = any(line.startswith("Linker script and memory map") for line in f)
        if not is_map:
            print(f"FAILED: {args[0]} is not a linker map", file=sys.stderr)
            return 1
        if not files:
            print("the module contains no toolchain file")
        missing = [p for p in files if os.path.basename(p) not in named]
        for path in files:
            print(("NOT IN THE NOTICES: " if path in missing else "named: ") + path)
        if missing:
            print(f"FAILED: the module contains {len(missing)} file(s) that {args[2]} does not name",
                  file=sys.stderr)
            return 1
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
