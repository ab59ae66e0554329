# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""Checks the ad-hoc code signature of an arm64 macOS module, which Apple
silicon requires of every file it runs: LC_CODE_SIGNATURE points at the
file's last bytes, a SuperBlob whose CodeDirectory names IDENTIFIER, is
ad-hoc, hashes with SHA-256 and covers the whole file up to the signature,
and every page's hash, recomputed here, matches.

    check_codesign.py MODULE IDENTIFIER [--flip OFFSET]

With --flip, the check runs on a copy with the byte at OFFSET (or, for
"text", the first byte of the code) inverted, in memory: it must fail."""
import hashlib
import pathlib
import struct
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools" / "lib"))
from macho import MachO, MachOError  # noqa: E402

SUPERBLOB = 0xFADE0CC0
CODEDIRECTORY = 0xFADE0C02
CS_ADHOC = 0x2
HASH_SHA256 = 2


def verify(data, identifier):
    signature = MachO(data).code_signature()
    if signature is None:
        raise MachOError("no LC_CODE_SIGNATURE")
    dataoff, datasize = signature
    if dataoff + datasize != len(data):
        raise MachOError("the signature is not the file's last bytes")
    blob = data[dataoff:dataoff + datasize]
    magic, length, count = struct.unpack_from(">III", blob, 0)
    if magic != SUPERBLOB or length > datasize:
        raise MachOError(f"not an embedded signature (magic {magic:#x})")
    directories = []
    for i in range(count):
        kind, offset = struct.unpack_from(">II", blob, 12 + 8 * i)
        if struct.unpack_from(">I", blob, offset)[0] == CODEDIRECTORY:
            directories.append((kind, offset))
    if [k for k, _ in directories] != [0]:
        raise MachOError(f"code directories in slots {[k for k, _ in directories]}, not one in slot 0")
    cd = directories[0][1]
    (magic, length, version, flags, hash_offset, ident_offset, special, slots, code_limit,
     hash_size, hash_type, _, page_log) = struct.unpack_from(">IIIIIIIIIBBBB", blob, cd)
    name = blob[cd + ident_offset:blob.index(b"\0", cd + ident_offset)].decode()
    if name != identifier:
        raise MachOError(f"identifier {name}, not {identifier}")
    if not flags & CS_ADHOC:
        raise MachOError(f"flags {flags:#x}: not ad-hoc")
    if hash_type != HASH_SHA256 or hash_size != 32:
        raise MachOError(f"hash type {hash_type} of {hash_size} bytes, not SHA-256")
    if code_limit != dataoff:
        raise MachOError(f"the signature covers {code_limit} bytes, not the {dataoff} before it")
    page = 1 << page_log
    if slots != (code_limit + page - 1) // page:
        raise MachOError(f"{slots} page hashes for {code_limit} bytes of {page}-byte pages")
    for i in range(slots):
        want = blob[cd + hash_offset + 32 * i:cd + hash_offset + 32 * (i + 1)]
        got = hashlib.sha256(data[i * page:min((i + 1) * page, code_limit)]).digest()
        if got != want:
            raise MachOError(f"page {i} (bytes {i * page} to {min((i + 1) * page, code_limit)}) does not match its hash")
    return slots, page


def main():
    args = sys.argv[1:]
    flip = None
    if len(args) == 4 and args[2] == "--flip":
        flip = args[3]
        args = args[:2]
    if len(args) != 2:
        sys.exit(__doc__)
    data = bytearray(pathlib.Path(args[0]).read_bytes())
    if flip == "text":
        flip = next(off for _, sect, _, _, off, _ in MachO(bytes(data)).sections if sect == "__text")
    if flip is not None:
        data[int(flip, 0) if isinstance(flip, str) else flip] ^= 0xFF
    try:
        slots, page = verify(bytes(data), args[1])
    except (MachOError, struct.error, ValueError) as e:
        print(f"FAILED: {args[0]}{' with a flipped byte' if flip is not None else ''}: {e}")
        return 1
    print(f"{args[0]}: a valid ad-hoc signature of {args[1]}, {slots} pages of {page} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
