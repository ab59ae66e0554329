# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""Writes a broken copy of a Mach-O or PE module, for the loader's refusals.

    broken.py KIND MODULE OUT

KIND: truncated (the first half of the file), unknown-fixup (the first
rebase opcode of a Mach-O file made an unknown one; the first 64-bit base
relocation of a PE file made type 7), missing-import (puts renamed putz)."""
import pathlib
import struct
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools" / "lib"))
from macho import MachO  # noqa: E402


def unknown_fixup(data):
    if data[:2] == b"MZ":
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        opt = pe + 24
        count = struct.unpack_from("<H", data, pe + 6)[0]
        table = opt + struct.unpack_from("<H", data, pe + 20)[0]
        rva = struct.unpack_from("<I", data, opt + 112 + 8 * 5)[0]
        for i in range(count):
            _, va, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            if va <= rva < va + raw_size:
                at = raw + (rva - va) + 8  # the block's first entry
                entry = struct.unpack_from("<H", data, at)[0]
                assert entry >> 12 == 10, "the first relocation is not DIR64"
                struct.pack_into("<H", data, at, (7 << 12) | (entry & 0xFFF))
                return
        raise SystemExit("no base relocations")
    rebase_off = MachO(bytes(data)).dyld_info()[0]
    data[rebase_off] = 0xE0


def main(kind, module, out):
    data = bytearray(pathlib.Path(module).read_bytes())
    if kind == "truncated":
        data = data[:len(data) // 2]
    elif kind == "unknown-fixup":
        unknown_fixup(data)
    elif kind == "missing-import":
        if data.count(b"puts\0") == 0:
            raise SystemExit("no import of puts")
        data = data.replace(b"puts\0", b"putz\0")
    else:
        raise SystemExit(__doc__)
    pathlib.Path(out).write_bytes(bytes(data))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
