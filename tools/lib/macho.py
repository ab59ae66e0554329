# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""A reader of thin 64-bit little-endian Mach-O files (macOS on x86_64 and
arm64): the header, the load commands, the sections, the export trie, the
bind opcodes and the code signature's blobs. Used by the build (the .dSYM's
UUID) and by the checks on the built module."""
import struct

MH_MAGIC_64 = 0xFEEDFACF
CPU_X86_64 = 0x01000007
CPU_ARM64 = 0x0100000C
LC_SEGMENT_64 = 0x19
LC_ID_DYLIB = 0x0D
LC_LOAD_DYLIB = 0x0C
LC_UUID = 0x1B
LC_VERSION_MIN_MACOSX = 0x24
LC_BUILD_VERSION = 0x32
LC_CODE_SIGNATURE = 0x1D
LC_DYLD_INFO = 0x22
LC_DYLD_INFO_ONLY = 0x80000022
LC_REQ_DYLD = 0x80000000


class MachOError(Exception):
    pass


def u32(data, at):
    if at < 0 or at + 4 > len(data):
        raise MachOError(f"truncated at {at:#x}")
    return struct.unpack_from("<I", data, at)[0]


def uleb(data, at):
    value = shift = 0
    while True:
        if at >= len(data):
            raise MachOError("truncated ULEB128")
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def cstring(data, at):
    end = data.find(b"\0", at)
    if end < 0:
        raise MachOError(f"unterminated string at {at:#x}")
    return data[at:end].decode(), end + 1


def version(v):
    return f"{v >> 16}.{(v >> 8) & 0xFF}"


class MachO:
    def __init__(self, data):
        self.data = data
        if len(data) < 32 or u32(data, 0) != MH_MAGIC_64:
            raise MachOError("not a thin 64-bit little-endian Mach-O file")
        self.cputype, _, self.filetype, ncmds, sizeofcmds = struct.unpack_from("<iiIII", data, 4)
        self.commands = []  # (cmd, offset, size)
        at = 32
        for _ in range(ncmds):
            cmd, size = u32(data, at), u32(data, at + 4)
            if size < 8 or at + size > 32 + sizeofcmds:
                raise MachOError(f"load command {cmd:#x} runs past the commands")
            self.commands.append((cmd, at, size))
            at += size
        self.segments = []
        self.sections = []
        for cmd, at, _ in self.commands:
            if cmd == LC_SEGMENT_64:
                name = data[at + 8:at + 24].rstrip(b"\0").decode()
                vmaddr, vmsize, fileoff, filesize = struct.unpack_from("<QQQQ", data, at + 24)
                nsects = u32(data, at + 64)
                self.segments.append((name, vmaddr, vmsize, fileoff, filesize))
                for i in range(nsects):
                    s = at + 72 + 80 * i
                    sect = data[s:s + 16].rstrip(b"\0").decode()
                    addr, size = struct.unpack_from("<QQ", data, s + 32)
                    offset, flags = u32(data, s + 48), u32(data, s + 64)
                    self.sections.append((name, sect, addr, size, offset, flags))

    def command(self, kind):
        return [at for cmd, at, _ in self.commands if cmd == kind]

    def dylib_name(self, at):
        return cstring(self.data, at + u32(self.data, at + 8))[0]

    def install_name(self):
        ids = self.command(LC_ID_DYLIB)
        return self.dylib_name(ids[0]) if len(ids) == 1 else None

    def dylibs(self):
        return [self.dylib_name(at) for at in self.command(LC_LOAD_DYLIB)]

    def uuid_offset(self):
        at = self.command(LC_UUID)
        if len(at) != 1:
            raise MachOError("no single LC_UUID")
        return at[0] + 8

    def uuid(self):
        at = self.uuid_offset()
        return self.data[at:at + 16]

    def min_macos(self):
        """The minimum macOS of LC_BUILD_VERSION or LC_VERSION_MIN_MACOSX."""
        found = []
        for at in self.command(LC_BUILD_VERSION):
            platform, minos = u32(self.data, at + 8), u32(self.data, at + 12)
            if platform != 1:
                raise MachOError(f"LC_BUILD_VERSION names platform {platform}, not macOS (1)")
            found.append(version(minos))
        for at in self.command(LC_VERSION_MIN_MACOSX):
            found.append(version(u32(self.data, at + 8)))
        if len(found) != 1:
            raise MachOError(f"{len(found)} minimum-OS load commands, not one")
        return found[0]

    def dyld_info(self):
        at = self.command(LC_DYLD_INFO_ONLY) or self.command(LC_DYLD_INFO)
        if len(at) != 1:
            raise MachOError("no LC_DYLD_INFO_ONLY (chained fixups are not read here)")
        return struct.unpack_from("<10I", self.data, at[0] + 8)

    def exports(self):
        """Name -> offset from the image's start, from the export trie."""
        info = self.dyld_info()
        trie = self.data[info[8]:info[8] + info[9]]
        found = {}

        def walk(node, prefix, depth):
            if depth > 256 or node >= len(trie):
                raise MachOError("a malformed export trie")
            size, at = uleb(trie, node)
            if size:
                flags, p = uleb(trie, at)
                if flags & ~0x3:
                    raise MachOError(f"export {prefix} has flags {flags:#x} (a re-export or resolver)")
                found[prefix] = uleb(trie, p)[0]
            at += size
            count = trie[at]
            at += 1
            for _ in range(count):
                edge, at = cstring(trie, at)
                child, at = uleb(trie, at)
                walk(child, prefix + edge, depth + 1)

        if trie:
            walk(0, "", 0)
        return found

    def imports(self):
        """(dylib ordinal, symbol) of every bind, weak bind and lazy bind."""
        info = self.dyld_info()
        found = set()
        for off, size in ((info[2], info[3]), (info[4], info[5]), (info[6], info[7])):
            ops = self.data[off:off + size]
            at, ordinal, symbol = 0, 0, None
            while at < len(ops):
                op, imm = ops[at] & 0xF0, ops[at] & 0x0F
                at += 1
                if op == 0x00:
                    continue  # DONE; the lazy binds' entries are separated by it
                elif op == 0x10:
                    ordinal = imm
                elif op == 0x20:
                    ordinal, at = uleb(ops, at)
                elif op == 0x30:
                    ordinal = -imm if imm else 0
                elif op == 0x40:
                    symbol, at = cstring(ops, at)
                elif op == 0x50:
                    pass
                elif op in (0x60, 0x70, 0x80):
                    at = uleb(ops, at)[1] if op != 0x70 else uleb(ops, at)[1]
                elif op in (0x90, 0xA0, 0xB0, 0xC0):
                    found.add((ordinal, symbol))
                    if op == 0xA0:
                        at = uleb(ops, at)[1]
                    elif op == 0xC0:
                        at = uleb(ops, uleb(ops, at)[1])[1]
                else:
                    raise MachOError(f"bind opcode {op:#x}")
        return found

    def code_signature(self):
        at = self.command(LC_CODE_SIGNATURE)
        if not at:
            return None
        return u32(self.data, at[0] + 8), u32(self.data, at[0] + 12)
