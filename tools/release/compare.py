#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""Compares what two releases hold, file by file inside every archive, the
archives within archives included: two releases of different commits differ
in the commit their README.txt files and bill of materials name, and in the
time every entry and the Maven metadata carry (the commit's), so those are
left out, and every other byte is compared.

    compare.py DIST_A DIST_B

Prints each member that differs, or is in one release only, and exits 1 if
any does.
"""
import io
import json
import os
import re
import sys
import tarfile
import zipfile


def members(name, data):
    """{member path: bytes} of an archive's files, archives inside taken apart too."""
    out = {}
    if name.endswith(".tar.gz"):
        with tarfile.open(fileobj=io.BytesIO(data)) as t:
            for m in t.getmembers():
                if m.isfile():
                    out.update(members(name + "!" + m.name, t.extractfile(m).read()))
        return out
    if name.endswith((".zip", ".jar")):
        with zipfile.ZipFile(io.BytesIO(data)) as z:
            for i in z.infolist():
                if not i.is_dir():
                    out.update(members(name + "!" + i.filename, z.read(i)))
        return out
    return {name: data}


def normal(name, data):
    """The bytes as compared: a README.txt without its commit lines, the bill of
    materials without what names the commit or sums the files."""
    if name.endswith("README.txt"):
        return re.sub(rb"[^\n]*(commit|[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} UTC)[^\n]*", b"", data)
    if name.endswith(".spdx.json"):
        doc = json.loads(data)
        for key in ("documentNamespace", "creationInfo", "name"):
            doc.pop(key, None)
        text = json.dumps(doc, sort_keys=True)
        text = re.sub(r'"checksumValue": "[0-9a-f]+"', '"checksumValue": ""', text)
        text = re.sub(r'"packageVerificationCodeValue": "[0-9a-f]+"', "", text)
        return re.sub(r"[0-9a-f]{40}", "COMMIT", text).encode()
    if name.endswith("maven-metadata.xml"):
        return re.sub(rb"<lastUpdated>[0-9]+</lastUpdated>", b"", data)
    if name.endswith(("SHA256SUMS", ".md5", ".sha1", ".sha256", ".sha512")):
        return b""  # sums of what is compared itself
    return data


def release(dist):
    out = {}
    for f in sorted(os.listdir(dist)):
        if f.endswith(".asc"):
            continue
        with open(os.path.join(dist, f), "rb") as fh:
            out.update(members(f, fh.read()))
    return out


def main():
    a, b = release(sys.argv[1]), release(sys.argv[2])
    differ = []
    for name in sorted(set(a) | set(b)):
        if name not in a or name not in b:
            differ.append(f"only in {'the first' if name in a else 'the second'}: {name}")
        elif normal(name, a[name]) != normal(name, b[name]):
            differ.append(f"differs: {name}")
    for d in differ:
        print(d)
    print(f"{len(set(a) | set(b))} files compared, {len(differ)} differ")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
