# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""Checks that a macOS module's .dSYM is its debug information: a DWARF
companion of the same CPU and UUID, named after the module, with the
module's sections at the same addresses and debug information in it.

    check_dsym.py MODULE DSYM"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools" / "lib"))
from macho import MachO, MachOError  # noqa: E402


def main(module, dsym):
    shipped = MachO(pathlib.Path(module).read_bytes())
    dwarf_path = pathlib.Path(dsym) / "Contents" / "Resources" / "DWARF" / pathlib.Path(module).name
    dwarf = MachO(dwarf_path.read_bytes())
    problems = []
    if dwarf.filetype != 0xA or dwarf.cputype != shipped.cputype:
        problems.append(f"{dwarf_path} is not a DWARF companion of the module's CPU")
    if dwarf.uuid() != shipped.uuid():
        problems.append(f"UUID {dwarf.uuid().hex()}, not the module's {shipped.uuid().hex()}")
    mine = {(seg, sect): addr for seg, sect, addr, *_ in shipped.sections}
    for seg, sect, addr, *_ in dwarf.sections:
        if (seg, sect) in mine and mine[(seg, sect)] != addr:
            problems.append(f"{seg},{sect} at {addr:#x}, the module's at {mine[(seg, sect)]:#x}")
    if not any(seg == "__DWARF" and sect == "__debug_info" and size > 0
               for seg, sect, _, size, *_ in dwarf.sections):
        problems.append("no debug information in it")
    if shipped.code_signature() is None and shipped.cputype == 0x0100000C:
        problems.append("the arm64 module lost its signature")
    for p in problems:
        print(f"FAILED: {dsym}: {p}")
    if not problems:
        print(f"{dsym}: the debug information of {module}, UUID {shipped.uuid().hex()}")
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    try:
        sys.exit(main(*sys.argv[1:]))
    except (MachOError, OSError) as e:
        sys.exit(f"FAILED: {e}")
