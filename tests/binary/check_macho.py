# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""Checks a built macOS module: a thin dylib for ARCH, loaded as
@rpath/libnolt01.dylib, that needs only /usr/lib/libSystem.B.dylib, imports
only what IMPORTS lists with a first macOS at most FLOOR, asks for a macOS
at most FLOOR and exports exactly EXPORTS (the names of nolt/exports.txt,
which the build passes; each takes a leading underscore in Mach-O's symbols).

    check_macho.py MODULE ARCH FLOOR IMPORTS EXPORT..."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools" / "lib"))
from macho import CPU_ARM64, CPU_X86_64, MachO, MachOError  # noqa: E402


def as_tuple(v):
    return tuple(int(x) for x in v.split("."))


def check(module, arch, floor, imports_file, *names):
    m = MachO(pathlib.Path(module).read_bytes())
    problems = []
    cpu = {"x86_64": CPU_X86_64, "arm64": CPU_ARM64}[arch]
    if m.cputype != cpu or m.filetype != 6:
        problems.append(f"not a {arch} dylib (cputype {m.cputype:#x}, filetype {m.filetype})")
    if m.install_name() != "@rpath/libnolt01.dylib":
        problems.append(f"install name {m.install_name()}, not @rpath/libnolt01.dylib")
    if m.dylibs() != ["/usr/lib/libSystem.B.dylib"]:
        problems.append(f"needs {m.dylibs()}, not libSystem alone")
    minos = m.min_macos()
    if as_tuple(minos) > as_tuple(floor):
        problems.append(f"asks for macOS {minos}, above the floor {floor}")
    allowed = {}
    for line in pathlib.Path(imports_file).read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            name, first = line.split()
            allowed[name] = first
    for ordinal, symbol in sorted(m.imports()):
        if symbol not in allowed:
            problems.append(f"imports {symbol}, which is not on {imports_file}")
        elif as_tuple(allowed[symbol]) > as_tuple(floor):
            problems.append(f"imports {symbol}, first in macOS {allowed[symbol]}, above the floor")
        if ordinal != 1:
            problems.append(f"imports {symbol} from library ordinal {ordinal}, not libSystem")
    exports, expected = sorted(m.exports()), sorted("_" + n for n in names)
    if exports != expected:
        problems.append(f"exports {exports}, not exactly {expected}")
    return problems, minos


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    try:
        problems, minos = check(*sys.argv[1:])
    except (MachOError, OSError, ValueError) as e:
        problems, minos = [str(e)], "?"
    for p in problems:
        print(f"FAILED: {sys.argv[1]}: {p}")
    if problems:
        return 1
    print(f"{sys.argv[1]}: a {sys.argv[2]} dylib for macOS {minos} and later, libSystem only, "
          f"{len(sys.argv) - 5} exports")
    return 0


if __name__ == "__main__":
    sys.exit(main())
