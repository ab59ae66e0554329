#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0

"""Writes a zip archive whose bytes depend only on the files' contents.

    zip.py [--at-root] ARCHIVE DIR EPOCH

Packs DIR (its own name as the top folder; with --at-root, its contents at
the archive's root) with entries in sorted order, every
entry dated EPOCH (UTC), directories 755, files 755 or 644 by their execute
bit, and no extra fields (no owners, no local times).
"""
import os
import sys
import time
import zipfile


def main():
    args = sys.argv[1:]
    at_root = args[:1] == ["--at-root"]
    if at_root:
        args = args[1:]
    archive, top, epoch = args[0], args[1], int(args[2])
    # A zip entry holds a local date from 1980 on, with two-second steps.
    date = time.gmtime(max(epoch, 315532800))[:6]
    base = os.path.abspath(top) if at_root else os.path.dirname(os.path.abspath(top))
    paths = []
    for folder, dirs, files in os.walk(top):
        paths.append(folder)
        paths.extend(os.path.join(folder, f) for f in files)
    with zipfile.ZipFile(archive, "w") as out:
        for path in sorted(paths, key=lambda p: os.path.relpath(p, base)):
            name = os.path.relpath(os.path.abspath(path), base).replace(os.sep, "/")
            if name == ".":
                continue  # the root itself, with --at-root
            if os.path.isdir(path):
                info = zipfile.ZipInfo(name + "/", date)
                info.external_attr = (0o40755 << 16) | 0x10
                out.writestr(info, b"")
                continue
            info = zipfile.ZipInfo(name, date)
            mode = 0o755 if os.access(path, os.X_OK) else 0o644
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so that the modes above count
            with open(path, "rb") as f:
                out.writestr(info, f.read(), compresslevel=9)


if __name__ == "__main__":
    main()
