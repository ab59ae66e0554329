# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""Checks a Windows DLL built with clang: machine MACHINE (0xAA64 for ARM64),
exactly EXPORTS (the names of nolt/exports.txt, which the build passes)
exported by name, with their ordinals from 1 in that order, only
the imports IMPORTS lists (each with the first Windows that has it, at most
FLOOR), FLOOR as the operating system and subsystem version in its header,
and a version resource of VERSION.

    check_pe.py MODULE MACHINE FLOOR IMPORTS VERSION EXPORT..."""
import sys

import pefile


def as_tuple(v):
    return tuple(int(x) for x in v.split("."))


def version_resource(pe):
    """(fixed file version, FileVersion string, OriginalFilename) of the version resource."""
    if not getattr(pe, "VS_FIXEDFILEINFO", None):
        return None
    fixed = pe.VS_FIXEDFILEINFO[0]
    strings = {}
    for info in getattr(pe, "FileInfo", [[]])[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    major, minor = fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF
    patch = fixed.FileVersionLS >> 16
    return f"{major}.{minor}.{patch}", strings.get("FileVersion"), strings.get("OriginalFilename")


def check(module, machine, floor, imports_file, version, *names):
    pe = pefile.PE(module)
    problems = []
    if pe.FILE_HEADER.Machine != int(machine, 0):
        problems.append(f"machine {pe.FILE_HEADER.Machine:#x}, not {machine}")
    if not pe.is_dll():
        problems.append("not a DLL")
    opt = pe.OPTIONAL_HEADER
    for what, major, minor in (("operating system", opt.MajorOperatingSystemVersion, opt.MinorOperatingSystemVersion),
                               ("subsystem", opt.MajorSubsystemVersion, opt.MinorSubsystemVersion)):
        if (major, minor) != as_tuple(floor):
            problems.append(f"{what} version {major}.{minor} in the header, not the floor {floor}")
    if pe.FILE_HEADER.TimeDateStamp != 0:
        problems.append("a timestamp in the header: the file would differ from build to build")
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    if version_resource(pe) != (version, version, "nolt01.dll"):
        problems.append(f"version resource {version_resource(pe)}, not {version} of nolt01.dll")
    exports = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
    exported = {e.name.decode(): e.ordinal for e in exports.symbols if e.name} if exports else {}
    expected = {name: ordinal for ordinal, name in enumerate(names, 1)}
    if sorted(exported) != sorted(expected):
        problems.append(f"exports {sorted(exported)}, not exactly {sorted(expected)}")
    else:
        for name, ordinal in expected.items():
            if exported[name] != ordinal:
                problems.append(f"exports {name} as ordinal {exported[name]}, not {ordinal}")
    unnamed = [e.ordinal for e in exports.symbols if not e.name] if exports else []
    if unnamed:
        problems.append(f"exports ordinals {unnamed} without a name")
    allowed = {}
    for line in open(imports_file, encoding="utf-8"):
        if line.strip() and not line.startswith("#"):
            dll, name, first = line.split()
            allowed[(dll.lower(), name)] = first
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        dll = entry.dll.decode().lower()
        for imp in entry.imports:
            name = imp.name.decode() if imp.name else f"ordinal {imp.ordinal}"
            first = allowed.get((dll, name))
            if first is None:
                problems.append(f"imports {dll} {name}, which is not on {imports_file}")
            elif as_tuple(first) > as_tuple(floor):
                problems.append(f"imports {dll} {name}, first in Windows {first}, above the floor")
    return problems


def main():
    if len(sys.argv) < 7:
        sys.exit(__doc__)
    try:
        problems = check(*sys.argv[1:])
    except (pefile.PEFormatError, OSError, ValueError) as e:
        problems = [str(e)]
    for p in problems:
        print(f"FAILED: {sys.argv[1]}: {p}")
    if problems:
        return 1
    print(f"{sys.argv[1]}: a {sys.argv[2]} DLL for Windows {sys.argv[3]} and later, "
          f"{len(sys.argv) - 6} exports, system imports only")
    return 0


if __name__ == "__main__":
    sys.exit(main())
