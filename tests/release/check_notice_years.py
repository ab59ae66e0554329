#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""The copyright lines of the third-party notices are those of the installed
Debian copyright files of the parts they name, years included.

    check_notice_years.py NOTICES

A part whose package is not installed here is passed over, with a message.
"""
import os
import re
import sys


def gcc(text):
    # "GCC is Copyright (C) 1986, 1987, ..., 2019\nFree Software Foundation, Inc."
    m = re.search(r"GCC is Copyright \(C\) ([0-9, \n]+)Free Software Foundation", text)
    years = [int(y) for y in re.findall(r"\d{4}", m[1])] if m else []
    return f"Copyright (C) {min(years)}-{max(years)} Free Software Foundation, Inc." if years else None


def glibc(text):
    m = re.search(r"Copyright \(C\) (\d{4}-\d{4}) Free Software Foundation, Inc\.", text)
    return f"Copyright (C) {m[1]} Free Software Foundation, Inc." if m else None


def field(holder):
    def line(text):
        m = re.search(rf"^Copyright: (\d{{4}}-\d{{4}}) {re.escape(holder)}$", text, re.M)
        return f"Copyright (c) {m[1]} {holder}" if m else None
    return line


PARTS = [
    ("GCC", "libgcc-12-dev", gcc),
    ("the GNU C Library", "libc6-dev", glibc),
    ("MinGW-w64", "mingw-w64-i686-dev", field("the mingw-w64 project")),
    ("gdtoa (Lucent)", "mingw-w64-i686-dev", field("Lucent Technologies")),
]


def main():
    notices = open(sys.argv[1], encoding="utf-8").read()
    failed = False
    for part, package, expected_line in PARTS:
        path = f"/usr/share/doc/{package}/copyright"
        if not os.path.exists(path):
            print(f"{part}: {path} is not installed here; not checked")
            continue
        line = expected_line(open(path, encoding="utf-8").read())
        if line is None:
            print(f"FAILED: {part}: no copyright line found in {path}", file=sys.stderr)
            failed = True
        elif line not in notices:
            print(f"FAILED: {part}: the notices lack \"{line}\", from {path}", file=sys.stderr)
            failed = True
        else:
            print(f"{part}: \"{line}\", as {path} says")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
