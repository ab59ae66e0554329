#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""Checks a pom against what Maven Central requires of one, and against the
coordinates of the path it lies at.

    check_pom.py POM GROUP ARTIFACT VERSION

Central refuses a pom without its coordinates, name, description and url,
a licence (name and url), a developer (a name) and its source control (url,
connection and developerConnection): each must be there and not empty. The
coordinates must be GROUP, ARTIFACT and VERSION, those of the repository
path Maven looked for the file at.
"""
import sys
import xml.etree.ElementTree as ET

NS = {"m": "http://maven.apache.org/POM/4.0.0"}
# Each element Central requires, as a path below <project>.
REQUIRED = [
    "modelVersion", "groupId", "artifactId", "version", "name", "description", "url",
    "licenses/license/name", "licenses/license/url",
    "developers/developer/name",
    "scm/url", "scm/connection", "scm/developerConnection",
]


def problems(pom_path, coordinates):
    try:
        root = ET.parse(pom_path).getroot()
    except (ET.ParseError, OSError) as e:
        return [f"cannot read it: {e}"]
    if root.tag != "{%s}project" % NS["m"]:
        return ["its root is not a Maven 4.0.0 <project>"]
    found = []
    for path in REQUIRED:
        parts = path.split("/")
        # The outermost element missing on the way is the one named, once:
        # a pom without <scm> lacks <scm>, not its three children.
        missing = next((parts[:i] for i in range(1, len(parts) + 1)
                        if root.find("/".join("m:" + p for p in parts[:i]), NS) is None), None)
        if missing is not None:
            message = f"no <{'/'.join(missing)}>, which Maven Central requires"
            if message not in found:
                found.append(message)
        elif not (root.findtext("/".join("m:" + p for p in parts), "", NS)).strip():
            found.append(f"an empty <{path}>, which Maven Central requires filled in")
    for name, expected in coordinates.items():
        got = root.findtext("m:" + name, None, NS)
        if got is not None and got != expected:
            found.append(f"{name} {got!r}, not {expected!r}")
    return found


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    pom = sys.argv[1]
    coordinates = dict(zip(("groupId", "artifactId", "version"), sys.argv[2:5]))
    found = problems(pom, coordinates)
    for p in found:
        print(f"FAILED: {pom}: {p}", file=sys.stderr)
    if not found:
        print(f"{pom}: what Maven Central requires, at the coordinates of its path")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
