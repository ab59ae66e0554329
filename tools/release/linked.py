#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0

"""Reads a GNU or an lld linker map and names the toolchain's files the module contains.

    linked.py MAP                    one line per file: PATH [MEMBER...]
    linked.py MAP --check NOTICES [PLATFORM]
                                     fails unless NOTICES names each file's
                                     component (see THIRD-PARTY-NOTICES.txt),
                                     and, with PLATFORM, unless the part that
                                     names it is one its row of platforms.json
                                     lists, so that the part's Platforms line
                                     (made from the table) names the platform

A file is an object the link loaded (crtbeginS.o, dllcrt2.o) or an archive
the link took members from (libgcc.a, libmingwex.a); shared libraries and
import stubs of system DLLs are needed at run time, not contained, except
that an import library's stubs are code too and count as its archive's.
The module's own objects (under the build's CMakeFiles) are left out.
"""
import json
import os
import re
import sys


def lld_linked(lines):
    """The same from ld64.lld's map (an "# Object files:" list) or ld.lld's
    COFF map (an "In" column of file:(section)); the module's own objects
    are CMake's (.cpp.o, .cpp.obj, .rc.res) and lld's own synthesized ones."""
    files = {}
    for line in lines:
        m = re.match(r"^\[\s*\d+\] (.+)$", line.rstrip("\n"))
        if not m:
            m = re.match(r"^[0-9a-f]+ [0-9a-f]+ +\d+ {9}(\S+):\(", line)
        if not m or m.group(1) == "linker synthesized":
            continue
        name = m.group(1)
        if re.search(r"\.(cpp\.o|cpp\.obj|rc\.res)$", name) and "(" not in name:
            continue
        archive = re.match(r"^(.+\.a)\((.+)\)$", name)
        if archive:
            files.setdefault(os.path.realpath(archive.group(1)), set()).add(archive.group(2))
        else:
            files.setdefault(os.path.realpath(name), set())
    return {path: sorted(members) for path, members in sorted(files.items())}


def is_lld_map(first_line):
    return first_line.startswith("# Path: ") or first_line.startswith("Address  Size     Align Out")


def linked(map_path):
    """{real path: sorted member names} of the toolchain files in the module."""
    with open(map_path, encoding="utf-8", errors="replace") as f:
        lines = f.readlines()
    if lines and is_lld_map(lines[0]):
        return lld_linked(lines)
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


def parts_naming(notices_path):
    """{file name: the numbers of the notices' parts whose "Contained files:" name it}."""
    parts, part = {}, None
    with open(notices_path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^(\d+)\. ", line)
            if m:
                part = int(m.group(1))
            if line.startswith("Contained files:"):
                for n in line.split(":", 1)[1].split(","):
                    parts.setdefault(n.strip(), set()).add(part)
    return parts


def table_parts(platform):
    table = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platforms.json")
    with open(table) as f:
        for r in json.load(f)["platforms"]:
            if r["name"] == platform:
                return set(r["notices"])
    return None


def main():
    args = sys.argv[1:]
    if len(args) == 1:
        for path, members in linked(args[0]).items():
            print(path, *members)
        return 0
    if len(args) in (3, 4) and args[1] == "--check":
        naming = parts_naming(args[2])
        files = linked(args[0])
        with open(args[0], encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        is_map = bool(lines) and (is_lld_map(lines[0]) or
                                  any(line.startswith("Linker script and memory map") for line in lines))
        if not is_map:
            print(f"FAILED: {args[0]} is not a linker map", file=sys.stderr)
            return 1
        if not files:
            print("the module contains no toolchain file")
        missing = [p for p in files if os.path.basename(p) not in naming]
        for path in files:
            print(("NOT IN THE NOTICES: " if path in missing else "named: ") + path)
        if missing:
            print(f"FAILED: the module contains {len(missing)} file(s) that {args[2]} does not name",
                  file=sys.stderr)
            return 1
        if len(args) == 4:
            listed = table_parts(args[3])
            if listed is None:
                print(f"FAILED: platforms.json has no platform {args[3]}", file=sys.stderr)
                return 1
            for path in files:
                parts = naming.get(os.path.basename(path), set())
                if not parts & listed:
                    print(f"FAILED: the {args[3]} module contains {os.path.basename(path)}, named in part "
                          f"{', '.join(map(str, sorted(parts)))} of the notices, which its row of platforms.json "
                          f"does not list (notices: {sorted(listed)}): that part's Platforms line would not "
                          f"name {args[3]}", file=sys.stderr)
                    return 1
            print(f"each part that names a file of the module lists {args[3]}")
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
