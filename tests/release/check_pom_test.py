#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""The pom check catches each rule broken: the pom that the release deploys
(the project's, flattened by its Maven profile release) passes it, and the same pom with each element that Maven Central
requires left out (a whole section too), or emptied, and with other
coordinates, fails it with that element's message and no Python error.

    check_pom_test.py SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True  # leave nothing behind in the checkout
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_pom  # noqa: E402
import planted  # noqa: E402

NS = "{http://maven.apache.org/POM/4.0.0}"
# What Maven Central requires of a pom, written down here from its rules (not
# taken from the checker, whose list this tests): the coordinates, a name, a
# description and a url, a licence with its name and url, a developer with a
# name, and the source control's url and both connections. Each is left out
# in turn, and each element that holds text is also emptied.
CENTRAL_REQUIRES = [
    "modelVersion", "groupId", "artifactId", "version", "name", "description", "url",
    "licenses", "licenses/license", "licenses/license/name", "licenses/license/url",
    "developers", "developers/developer", "developers/developer/name",
    "scm", "scm/url", "scm/connection", "scm/developerConnection",
]
SECTIONS = {"licenses", "licenses/license", "developers", "developers/developer", "scm"}
ET.register_namespace("", NS[1:-1])


def main():
    source_dir = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as root:
        # The pom as the release deploys it, from the project's at its version.
        target = os.path.join(root, "target")
        subprocess.run(["mvn", "--batch-mode", "--quiet", "-Dstyle.color=never", "-f",
                        os.path.join(source_dir, "pom.xml"), "-P", "release", "process-resources",
                        "-Dnolt.cmake.skip=true", "-Dnolt.target=" + target], check=True)
        pom = os.path.join(target, ".flattened-pom.xml")
        version = subprocess.run([sys.executable, os.path.join(source_dir, "tools", "platforms.py"), "version"],
                                 capture_output=True, text=True, check=True).stdout.strip()
        args = ["io.github.nolt01", "nolt01", version]

        # The command once, on the right pom; the broken ones through the same function in this
        # process, which is quicker on a loaded machine than a Python for each.
        good = subprocess.run([sys.executable, os.path.join(HERE, "check_pom.py"), pom] + args,
                              capture_output=True, text=True)
        if good.returncode != 0:
            failures.append("the release's pom fails the check:\n" + good.stderr)

        def check(path, coordinates=args):
            try:
                found = check_pom.problems(path, dict(zip(("groupId", "artifactId", "version"), coordinates)))
            except Exception as e:  # a crash is no message of the checker's
                found = [f"the check crashed: {e!r}"]
            return subprocess.CompletedProcess([], 1 if found else 0, "",
                                               "".join(f"FAILED: {path}: {p}\n" for p in found))

        def broken(path, how):
            tree = ET.parse(pom)
            parts = path.split("/")
            parent = tree.getroot()
            for p in parts[:-1]:
                parent = parent.find(NS + p)
            element = parent.find(NS + parts[-1])
            if how == "left out":
                parent.remove(element)
            else:
                element.text = " "
            out = os.path.join(root, path.replace("/", "-") + "-" + how.replace(" ", "-") + ".pom")
            tree.write(out, xml_declaration=True, encoding="UTF-8")
            return out

        cases = []
        for path in CENTRAL_REQUIRES:
            cases.append((f"a pom without <{path}>", f"no <{path}>, which Maven Central requires",
                          broken(path, "left out"), args))
            if path not in SECTIONS:
                cases.append((f"a pom with an empty <{path}>", f"an empty <{path}>", broken(path, "emptied"),
                              args))
        cases.append(("a pom of another artifact", "artifactId 'nolt01', not 'nolt02'", pom,
                      ["io.github.nolt01", "nolt02", version]))
        failures += planted.caught((what, message, lambda p=path, a=a: check(p, a))
                                   for what, message, path, a in cases)
    return planted.report(failures)


if __name__ == "__main__":
    sys.exit(main())
