# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""Gives a .dSYM made from a twin of the shipped dylib (the same objects,
linked with the debug map) the shipped file's UUID, after checking that the
two hold the same sections at the same addresses with the same bytes: the
twin differs only in its symbol table, its UUID and its signature.

    dsym_uuid.py TWIN SHIPPED DSYM"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from macho import MachO, MachOError  # noqa: E402


def contents(m):
    # A zero-fill section has no bytes in the file.
    return [(seg, sect, addr, size, b"" if flags & 0xFF in (1, 0x0C) else m.data[off:off + size])
            for seg, sect, addr, size, off, flags in m.sections]


def main(twin_path, shipped_path, dsym_path):
    twin = MachO(pathlib.Path(twin_path).read_bytes())
    shipped = MachO(pathlib.Path(shipped_path).read_bytes())
    if contents(twin) != contents(shipped):
        raise MachOError(f"{twin_path} and {shipped_path} differ in their sections")
    dwarf = pathlib.Path(dsym_path) / "Contents" / "Resources" / "DWARF" / pathlib.Path(shipped_path).name
    data = bytearray(dwarf.read_bytes())
    debug = MachO(bytes(data))
    if debug.uuid() != twin.uuid():
        raise MachOError(f"{dwarf} is not the twin's debug information")
    at = debug.uuid_offset()
    data[at:at + 16] = shipped.uuid()
    dwarf.write_bytes(bytes(data))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    try:
        main(*sys.argv[1:])
    except (MachOError, OSError) as e:
        sys.exit(f"dsym_uuid.py: {e}")
