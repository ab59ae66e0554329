#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""Checks the release's SPDX document against the files it describes.

    check_sbom.py SBOM DIST UNPACKED VERSION COMMIT clean|dirty

UNPACKED holds every archive of DIST unpacked (one top folder each). What
SPDX's own verifier checks (the schema and required fields, the licence
expressions and LicenseRef texts, that relationships join elements of the
document, that a package which does not analyse its files contains none) the
release test leaves to it (tools-java's Verify); this checks the rest. Every
archive in DIST must be one of its packages, with its SHA-256; every file it
names must exist with the checksums it states, and every unpacked file must
be named; each library must be generated from the nolt01 package,
statically link the toolchain parts and have its build tools. And rules of
SPDX 2.3 that the verifier does not enforce: a package that contains files
has the packageVerificationCode of clause 7.9; no relationship appears twice;
package URLs have their name and version percent-encoded ("+" as %2B). A release of a
work tree with uncommitted changes (dirty) must say so in the nolt01
package's sourceInfo and have a namespace of its own; a clean one neither.
"""
import hashlib
import json
import os
import re
import sys
import urllib.parse

# What a purl component may hold: unreserved characters and %XX escapes.
PURL_COMPONENT = r"(?:[A-Za-z0-9._~-]|%[0-9A-F]{2})+"


# The libraries' file names; a .dSYM's DWARF file has the dylib's name too.
LIBRARIES = ("libnolt01.so", "nolt01.dll", "libnolt01.dylib")


def main():
    sbom, dist, unpacked, version, commit, state = sys.argv[1:7]
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    with open(sbom, encoding="utf-8") as f:
        doc = json.load(f)
    check(doc.get("SPDXID") == "SPDXRef-DOCUMENT", "the document's SPDXID")
    check(version in doc.get("documentNamespace", "") and commit in doc["documentNamespace"],
          "the namespace does not derive from the version and the commit")
    created = doc.get("creationInfo", {}).get("created", "")
    check(re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", created) is not None, "created " + created)
    check(bool(doc.get("creationInfo", {}).get("creators")), "no creators")

    elements = {"SPDXRef-DOCUMENT": doc}
    for e in doc.get("packages", []) + doc.get("files", []):
        check(re.fullmatch(r"SPDXRef-[A-Za-z0-9.-]+", e["SPDXID"]) is not None, "id " + e["SPDXID"])
        check(e["SPDXID"] not in elements, "two elements " + e["SPDXID"])
        elements[e["SPDXID"]] = e
    related = {}
    seen = set()
    for r in doc.get("relationships", []):
        key = (r["spdxElementId"], r["relationshipType"], r["relatedSpdxElement"])
        check(key not in seen, "a relationship twice: " + " ".join(key))
        seen.add(key)
        related.setdefault((r["spdxElementId"], r["relationshipType"]), []).append(r["relatedSpdxElement"])

    def sha(path, algorithm):
        with open(path, "rb") as f:
            return hashlib.new(algorithm, f.read()).hexdigest()

    nolt = elements.get("SPDXRef-Package-nolt01", {})
    check(nolt.get("versionInfo") == version, "the nolt01 package's version")
    check(nolt.get("licenseDeclared") == "Apache-2.0", "the nolt01 package's licence")
    check(commit in nolt.get("sourceInfo", ""), "the nolt01 package does not name the commit")
    marked = "uncommitted changes" in nolt.get("sourceInfo", "")
    own_namespace = "-dirty-" in doc.get("documentNamespace", "")
    if state == "dirty":
        check(marked, "a release with uncommitted changes whose sourceInfo does not say so")
        check(own_namespace, "a release with uncommitted changes has the namespace of the commit's")
    else:
        check(not marked and not own_namespace, "a clean release marked as having uncommitted changes")

    # SPDX 2.3 clause 7.9: a package that analyses its files has the
    # verification code over their SHA-1s.
    sha1_of = {f["SPDXID"]: next((c["checksumValue"] for c in f.get("checksums", [])
                                  if c["algorithm"] == "SHA1"), "")
               for f in doc.get("files", [])}
    for p in doc["packages"]:
        contained = [x for x in related.get((p["SPDXID"], "CONTAINS"), []) if x in sha1_of]
        contained += [x for x in p.get("hasFiles", [])]
        if not p.get("filesAnalyzed", True):
            continue
        check(bool(contained), f"{p['SPDXID']}: filesAnalyzed true and no files")
        code = hashlib.sha1("".join(sorted(sha1_of.get(x, "") for x in set(contained))).encode()).hexdigest()
        check(p.get("packageVerificationCode", {}).get("packageVerificationCodeValue") == code,
              f"{p['SPDXID']}: packageVerificationCode is not that of its files")

    for p in doc["packages"]:
        for ref in p.get("externalRefs", []):
            if ref.get("referenceType") != "purl":
                continue
            purl = ref["referenceLocator"]
            m = (re.fullmatch(rf"pkg:deb/debian/({PURL_COMPONENT})@({PURL_COMPONENT})\?arch=({PURL_COMPONENT})",
                              purl) or
                 re.fullmatch(rf"pkg:npm/({PURL_COMPONENT}(?:/{PURL_COMPONENT})?)@({PURL_COMPONENT})", purl))
            check(m is not None, f"{p['SPDXID']}: the purl {purl} is not percent-encoded")
            if m:
                check(urllib.parse.unquote(m[1]) == p["name"] and
                      urllib.parse.unquote(m[2]) == p.get("versionInfo"),
                      f"{p['SPDXID']}: the purl {purl} names another package or version")
    check(nolt.get("SPDXID") in related.get(("SPDXRef-DOCUMENT", "DESCRIBES"), []),
          "the document does not describe nolt01")

    archives = {p.get("packageFileName"): p for p in doc["packages"] if "packageFileName" in p}
    for name in sorted(os.listdir(dist)):
        if not name.endswith((".tar.gz", ".zip", ".jar")):
            continue
        p = archives.get(name)
        check(p is not None, f"the archive {name} is not in the document")
        if p is None:
            continue
        sums = {c["algorithm"]: c["checksumValue"] for c in p.get("checksums", [])}
        check(sums.get("SHA256") == sha(os.path.join(dist, name), "sha256"), f"{name}: SHA-256")
        check(bool(related.get((p["SPDXID"], "CONTAINS"))), f"{name} contains nothing")

    named = set()
    for f in doc.get("files", []):
        path = os.path.join(unpacked, f["fileName"])
        named.add(os.path.normpath(path))
        if not os.path.isfile(path):
            check(False, f"{f['fileName']} is not in the archives")
            continue
        sums = {c["algorithm"]: c["checksumValue"] for c in f["checksums"]}
        check(sums.get("SHA1") == sha(path, "sha1"), f"{f['fileName']}: SHA-1")
        check(sums.get("SHA256") == sha(path, "sha256"), f"{f['fileName']}: SHA-256")
        library = os.path.basename(path) in LIBRARIES and ".dSYM/" not in f["fileName"]
        if library and ".jar/" in f["fileName"]:
            # A library in the jar is a copy of a released one, checksums and all.
            copies = related.get((f["SPDXID"], "COPY_OF"), [])
            check(len(copies) == 1 and elements.get(copies[0], {}).get("checksums") == f["checksums"],
                  f"{f['fileName']} is not a copy of a released library")
        elif library:
            i = f["SPDXID"]
            check(related.get((i, "GENERATED_FROM")) == ["SPDXRef-Package-nolt01"],
                  f"{f['fileName']} is not generated from nolt01")
            # What it links in, or an explicit NONE (the armhf library has no
            # toolchain part), never silence.
            links = related.get((i, "STATIC_LINK"), [])
            check(bool(links), f"{f['fileName']} says nothing of what it links in")
            check("NONE" not in links or links == ["NONE"],
                  f"{f['fileName']} links in NONE and something else")
            tools = [r["spdxElementId"] for r in doc["relationships"]
                     if r["relationshipType"] == "BUILD_TOOL_OF" and r["relatedSpdxElement"] == i]
            check(len(tools) >= 2, f"{f['fileName']} has no compiler and binutils")
            for part in links:
                if part == "NONE":
                    continue
                p = elements.get(part, {})
                check(p.get("versionInfo") and p.get("licenseDeclared") not in (None, "NOASSERTION"),
                      f"{part}: no version or licence")
    for folder, _, names in os.walk(unpacked):
        for n in names:
            check(os.path.normpath(os.path.join(folder, n)) in named,
                  f"{os.path.relpath(os.path.join(folder, n), unpacked)} is not in the document")

    for f in failures:
        print("FAILED: SBOM: " + f, file=sys.stderr)
    if not failures:
        print(f"the SBOM describes {len(archives)} archives, {len(doc['files'])} files and "
              f"{len(doc['packages']) - len(archives) - 1} Debian packages, and checks")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
