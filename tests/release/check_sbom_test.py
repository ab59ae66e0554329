#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""The SBOM check catches each rule broken: a small release (one archive of
two files) with a document written by hand passes it, and each mutation of
that document, one rule broken at a time, fails it with the rule's message.

    check_sbom_test.py
"""
import copy
import hashlib
import json
import os
import subprocess
import sys
import tarfile
import tempfile

sys.dont_write_bytecode = True  # leave nothing behind in the checkout
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import planted  # noqa: E402

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_sbom.py")
VERSION = "9.9.9"
COMMIT = "0123456789abcdef0123456789abcdef01234567"
TOP = f"nolt01-{VERSION}-linux-x86_64"
FILES = {"libnolt01.so": b"\x7fELF not really", "README.txt": b"read me\n"}


def sums(data):
    return [{"algorithm": "SHA1", "checksumValue": hashlib.sha1(data).hexdigest()},
            {"algorithm": "SHA256", "checksumValue": hashlib.sha256(data).hexdigest()}]


def deb(name, version, purl):
    return {"SPDXID": f"SPDXRef-Package-deb-{name.replace('+', '-')}", "name": name,
            "versionInfo": version, "downloadLocation": "NOASSERTION", "filesAnalyzed": False,
            "licenseDeclared": "GPL-3.0-or-later", "externalRefs": [
                {"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
                 "referenceLocator": purl}]}


def fixture(root):
    """DIST with one archive, its files unpacked, and a document that is right."""
    dist, unpacked = os.path.join(root, "dist"), os.path.join(root, "unpacked")
    os.makedirs(os.path.join(unpacked, TOP))
    os.makedirs(dist)
    for name, data in FILES.items():
        with open(os.path.join(unpacked, TOP, name), "wb") as f:
            f.write(data)
    archive = os.path.join(dist, TOP + ".tar.gz")
    with tarfile.open(archive, "w:gz") as t:
        t.add(os.path.join(unpacked, TOP), arcname=TOP)
    with open(archive, "rb") as f:
        archive_sha256 = hashlib.sha256(f.read()).hexdigest()

    code = hashlib.sha1("".join(sorted(hashlib.sha1(d).hexdigest() for d in FILES.values()))
                        .encode()).hexdigest()
    gcc = deb("libgcc-12-dev", "12.2.0-14+deb12u1",
              "pkg:deb/debian/libgcc-12-dev@12.2.0-14%2Bdeb12u1?arch=amd64")
    gxx = deb("g++-12", "12.2.0-14+deb12u1",
              "pkg:deb/debian/g%2B%2B-12@12.2.0-14%2Bdeb12u1?arch=amd64")
    binutils = deb("binutils-x86-64-linux-gnu", "2.40-2",
                   "pkg:deb/debian/binutils-x86-64-linux-gnu@2.40-2?arch=amd64")
    files = [{"SPDXID": f"SPDXRef-File-{name}", "fileName": f"./{TOP}/{name}",
              "checksums": sums(data)} for name, data in FILES.items()]
    lib = "SPDXRef-File-libnolt01.so"
    relationships = [
        ("SPDXRef-DOCUMENT", "DESCRIBES", "SPDXRef-Package-nolt01"),
        ("SPDXRef-DOCUMENT", "DESCRIBES", "SPDXRef-Archive"),
        ("SPDXRef-Archive", "CONTAINS", lib),
        ("SPDXRef-Archive", "CONTAINS", "SPDXRef-File-README.txt"),
        (lib, "GENERATED_FROM", "SPDXRef-Package-nolt01"),
        (lib, "STATIC_LINK", gcc["SPDXID"]),
        (gxx["SPDXID"], "BUILD_TOOL_OF", lib),
        (binutils["SPDXID"], "BUILD_TOOL_OF", lib),
    ]
    doc = {
        "spdxVersion": "SPDX-2.3", "dataLicense": "CC0-1.0", "SPDXID": "SPDXRef-DOCUMENT",
        "name": f"nolt01-{VERSION}",
        "documentNamespace": f"https://spdx.org/spdxdocs/nolt01-{VERSION}-{COMMIT}",
        "creationInfo": {"created": "2026-01-01T00:00:00Z", "creators": ["Tool: test"]},
        "packages": [
            {"SPDXID": "SPDXRef-Package-nolt01", "name": "nolt01", "versionInfo": VERSION,
             "downloadLocation": "NOASSERTION", "filesAnalyzed": False,
             "licenseDeclared": "Apache-2.0", "sourceInfo": f"built from git commit {COMMIT}"},
            {"SPDXID": "SPDXRef-Archive", "name": TOP, "packageFileName": TOP + ".tar.gz",
             "downloadLocation": "NOASSERTION", "filesAnalyzed": True,
             "packageVerificationCode": {"packageVerificationCodeValue": code},
             "checksums": [{"algorithm": "SHA256", "checksumValue": archive_sha256}]},
            gcc, gxx, binutils],
        "files": files,
        "relationships": [{"spdxElementId": a, "relationshipType": k, "relatedSpdxElement": b}
                          for a, k, b in relationships],
    }
    return dist, unpacked, doc


def run(root, dist, unpacked, doc, state):
    path = os.path.join(root, "sbom.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(doc, f)
    return subprocess.run([sys.executable, CHECK, path, dist, unpacked, VERSION, COMMIT, state],
                          capture_output=True, text=True)


def package(doc, spdx_id):
    return next(p for p in doc["packages"] if p["SPDXID"] == spdx_id)


def wrong_code(doc):
    package(doc, "SPDXRef-Archive")["packageVerificationCode"]["packageVerificationCodeValue"] = "0" * 40


def tool_twice(doc):
    doc["relationships"].append(copy.deepcopy(doc["relationships"][-1]))


def plain_purl(doc):
    package(doc, "SPDXRef-Package-deb-g---12")["externalRefs"][0]["referenceLocator"] = \
        "pkg:deb/debian/g++-12@12.2.0-14+deb12u1?arch=amd64"


def other_purl(doc):
    package(doc, "SPDXRef-Package-deb-g---12")["externalRefs"][0]["referenceLocator"] = \
        "pkg:deb/debian/gcc-12@12.2.0-14%2Bdeb12u1?arch=amd64"


def marked(doc):
    package(doc, "SPDXRef-Package-nolt01")["sourceInfo"] += " with uncommitted changes"


def marked_with_namespace(doc):
    marked(doc)
    doc["documentNamespace"] += "-dirty-0123456789abcdef"


def wrong_file_sum(doc):
    doc["files"][1]["checksums"][1]["checksumValue"] = "0" * 64


def wrong_file_sha1(doc):
    doc["files"][0]["checksums"][0]["checksumValue"] = "0" * 40


def wrong_archive_sum(doc):
    package(doc, "SPDXRef-Archive")["checksums"][0]["checksumValue"] = "0" * 64


def links_nothing(doc):
    doc["relationships"] = [r for r in doc["relationships"] if r["relationshipType"] != "STATIC_LINK"]


def links_none_and_more(doc):
    doc["relationships"].append({"spdxElementId": "SPDXRef-File-libnolt01.so",
                                 "relationshipType": "STATIC_LINK", "relatedSpdxElement": "NONE"})


# (what is broken, how, the state of the work tree, a part of the message)
BROKEN = [
    ("a verification code of other files", wrong_code, "clean", "packageVerificationCode is not"),
    ("a relationship twice", tool_twice, "clean", "a relationship twice"),
    ("a purl with a plain + in it", plain_purl, "clean", "is not percent-encoded"),
    ("a purl of another package", other_purl, "clean", "names another package"),
    ("a dirty release that does not say so", lambda d: None, "dirty", "does not say so"),
    ("a dirty release in the commit's namespace", marked, "dirty", "namespace of the commit's"),
    ("a clean release marked dirty", marked_with_namespace, "clean", "clean release marked"),
    ("a file's SHA-256", wrong_file_sum, "clean", "README.txt: SHA-256"),
    ("a file's SHA-1", wrong_file_sha1, "clean", "libnolt01.so: SHA-1"),
    ("an archive's SHA-256", wrong_archive_sum, "clean", TOP + ".tar.gz: SHA-256"),
    ("a library that says nothing of what it links in", links_nothing, "clean",
     "libnolt01.so says nothing of what it links in"),
    ("a library that links in NONE and a package", links_none_and_more, "clean",
     "libnolt01.so links in NONE and something else"),
]


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        dist, unpacked, doc = fixture(root)
        result = run(root, dist, unpacked, doc, "clean")
        if result.returncode != 0:
            failures.append("the right document fails the check:\n" + result.stderr)
        alone = copy.deepcopy(doc)  # a library with no toolchain part in it, said so
        alone["relationships"] = [r for r in alone["relationships"] if r["relationshipType"] != "STATIC_LINK"]
        alone["relationships"].append({"spdxElementId": "SPDXRef-File-libnolt01.so",
                                       "relationshipType": "STATIC_LINK", "relatedSpdxElement": "NONE"})
        alone["packages"] = [p for p in alone["packages"] if p["SPDXID"] != "SPDXRef-Package-deb-libgcc-12-dev"]
        result = run(root, dist, unpacked, alone, "clean")
        if result.returncode != 0:
            failures.append("a library that links in NONE fails the check:\n" + result.stderr)
        dirty = copy.deepcopy(doc)
        marked_with_namespace(dirty)
        result = run(root, dist, unpacked, dirty, "dirty")
        if result.returncode != 0:
            failures.append("a dirty release, marked, fails the check:\n" + result.stderr)
        def broken(breaks, state):
            d = copy.deepcopy(doc)
            breaks(d)
            return run(root, dist, unpacked, d, state)

        failures += planted.caught((what, message, lambda b=breaks, s=state: broken(b, s))
                                   for what, breaks, state, message in BROKEN)
    return planted.report(failures)


if __name__ == "__main__":
    sys.exit(main())
