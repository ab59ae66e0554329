#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""The jar check catches a jar that does not match the release: a jar packed
as the release packs it, by the project's Maven build (pom.xml) from a small
class and two small libraries gathered by java/natives.cmake, passes it, and
each fault planted in it, or in what it is checked against, fails it with its
message.

    check_jar_test.py SOURCE_DIR
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.dont_write_bytecode = True  # leave nothing behind in the checkout
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import planted as planted_faults  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
NATIVE = "io/github/nolt01/native/"


def rewrite(jar, out, change, extra=()):
    """A copy of JAR with change(name, data) -> data, or None to leave the entry out, and the
    (name, data) pairs of EXTRA added."""
    with zipfile.ZipFile(jar) as src, zipfile.ZipFile(out, "w") as dst:
        for info in src.infolist():
            data = change(info.filename, src.read(info.filename))
            if data is not None:
                dst.writestr(info, data)
        for name, data in extra:
            dst.writestr(name, data)
    return out


def later_java(suffix):
    """A change for rewrite(): the class file ending in SUFFIX made version 61 (Java 17)."""
    return lambda n, d: d[:7] + b"\x3d" + d[8:] if n.endswith(suffix) else d


def main():
    source_dir = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as root:
        libs = {}
        for platform, name in (("linux-x86_64", "libnolt01.so"), ("windows-x86", "nolt01.dll")):
            os.makedirs(os.path.join(root, platform))
            libs[platform] = os.path.join(root, platform, name)
            with open(libs[platform], "wb") as f:
                f.write(f"the {platform} library".encode())
        # A real class for Java 8, and a module descriptor and that class again for Java 9, in
        # the project's layout (src/main/java, src/main/java9), and the libraries where a CMake
        # build gathers them (java/natives of the build).
        build = os.path.join(root, "build")
        project = os.path.join(root, "project")
        src = os.path.join(project, "src", "main", "java")
        versions = os.path.join(project, "src", "main", "java9")
        for folder in (src, versions):
            os.makedirs(os.path.join(folder, "io", "github", "nolt01"))
            with open(os.path.join(folder, "io", "github", "nolt01", "NoltLibrary.java"), "w") as f:
                f.write("package io.github.nolt01;\npublic final class NoltLibrary {\n  private NoltLibrary() {}\n}\n")
        with open(os.path.join(versions, "module-info.java"), "w") as f:
            f.write("module io.github.nolt01 { exports io.github.nolt01; }\n")
        subprocess.run(["cmake", "-DOUT=" + os.path.join(build, "java", "natives"),
                        "-DLIBRARIES=" + ";".join(f"{p}={l}" for p, l in libs.items()),
                        "-P", os.path.join(source_dir, "java", "natives.cmake")], check=True)
        # The project's pom at a release's version (the release sets its own in its copy), with
        # the files it packs beside it.
        os.makedirs(os.path.join(project, "tools", "release"))
        os.makedirs(os.path.join(project, "parent"))
        for f in ("LICENSE", os.path.join("tools", "release", "THIRD-PARTY-NOTICES.txt"),
                  os.path.join("parent", "pom.xml")):
            shutil.copy(os.path.join(source_dir, f), os.path.join(project, f))
        with open(os.path.join(source_dir, "pom.xml")) as f:
            pom, count = re.subn(r"(<artifactId>nolt01</artifactId>\s*<version>)[^<]+", r"\g<1>9.9.9", f.read(), 1)
        if count != 1:
            sys.exit("pom.xml names no version of nolt01")
        with open(os.path.join(project, "pom.xml"), "w") as f:
            f.write(pom)
        target = os.path.join(root, "target")
        subprocess.run(["mvn", "--batch-mode", "--quiet", "-Dstyle.color=never", "-f",
                        os.path.join(project, "pom.xml"), "package", "-Dnolt.release=true",
                        "-Dnolt.build=" + build, "-Dnolt.target=" + target, "-Dmaven.test.skip=true",
                        "-Dmaven.javadoc.skip=true", "-Dmaven.source.skip=true"], check=True)
        jar = os.path.join(target, "nolt01-9.9.9.jar")
        pairs = [f"{p}={l}" for p, l in libs.items()]
        os.makedirs(os.path.join(root, "other"))
        other = os.path.join(root, "other", "libnolt01.so")
        with open(other, "wb") as f:
            f.write(b"another build")

        def check(jar_path, args):
            return subprocess.run([sys.executable, os.path.join(HERE, "check_jar.py"), jar_path] + args,
                                  capture_output=True, text=True)

        good = check(jar, pairs)
        if good.returncode != 0:
            failures.append("the right jar fails the check:\n" + good.stderr)

        def sums(change):
            return lambda n, d: change(d) if n == NATIVE + "SHA256SUMS" else d

        planted = [
            ("a list that gives a library another SHA-256",
             rewrite(jar, os.path.join(root, "a.jar"), sums(lambda d: d.replace(d[:8], b"00000000", 1))),
             pairs, "the jar's list gives linux-x86_64/libnolt01.so"),
            ("a library altered after the list was written",
             rewrite(jar, os.path.join(root, "b.jar"),
                     lambda n, d: d + b"!" if n.endswith("nolt01.dll") else d),
             pairs, "is not the released"),
            ("a jar without one of the release's libraries",
             rewrite(jar, os.path.join(root, "c.jar"),
                     lambda n, d: None if n.endswith("libnolt01.so") else d),
             pairs, "the jar lacks the linux-x86_64 library"),
            ("a release library the jar was not made with", jar,
             [f"linux-x86_64={other}", pairs[1]], "is not the released"),
            ("a release with a platform more than the jar has", jar,
             pairs + [f"linux-s390x={other}"], "the jar lacks the linux-s390x library"),
            ("a list that names a library the release lacks", jar, pairs[:1],
             "the jar's list names windows-x86/nolt01.dll"),
            ("a jar with a file the release does not have",
             rewrite(jar, os.path.join(root, "e.jar"), lambda n, d: d,
                     [(NATIVE + "linux-riscv64/libnolt01.so", b"not released")]),
             pairs, "the jar carries io/github/nolt01/native/linux-riscv64/libnolt01.so, which is not"),
            ("a manifest without the module name",
             rewrite(jar, os.path.join(root, "f.jar"),
                     lambda n, d: d.replace(b"Automatic-Module-Name", b"X-Module-Name")
                     if n == "META-INF/MANIFEST.MF" else d),
             pairs, "the manifest does not name the module io.github.nolt01"),
            ("a jar without the licence",
             rewrite(jar, os.path.join(root, "g.jar"),
                     lambda n, d: None if n == "META-INF/LICENSE" else d),
             pairs, "the jar has no META-INF/LICENSE of the release"),
            ("notices that are not the release's",
             rewrite(jar, os.path.join(root, "h.jar"),
                     lambda n, d: d[:-10] if n == "META-INF/THIRD-PARTY-NOTICES.txt" else d),
             pairs, "the jar has no META-INF/THIRD-PARTY-NOTICES.txt of the release"),
            ("a class file for a later Java",
             rewrite(jar, os.path.join(root, "d.jar"),
                     later_java("NoltLibrary.class")),
             pairs, "is not a Java 8 class file"),
            ("a jar without its module descriptor",
             rewrite(jar, os.path.join(root, "i.jar"),
                     lambda n, d: None if n.endswith("module-info.class") else d),
             pairs, "the jar has no module descriptor META-INF/versions/9/module-info.class"),
            ("a module descriptor for a later Java",
             rewrite(jar, os.path.join(root, "j.jar"),
                     later_java("module-info.class")),
             pairs, "module-info.class is not a Java 9 class file"),
            ("a Java 9 class for a later Java",
             rewrite(jar, os.path.join(root, "r.jar"),
                     later_java("versions/9/io/github/nolt01/NoltLibrary.class")),
             pairs, "META-INF/versions/9/io/github/nolt01/NoltLibrary.class is not a Java 9 class file"),
            ("a Java 9 class that replaces no Java 8 one",
             rewrite(jar, os.path.join(root, "s.jar"),
                     lambda n, d: None if n == "io/github/nolt01/NoltLibrary.class" else d),
             pairs, "NoltLibrary.class replaces no Java 8 class"),
            ("a manifest that does not say Multi-Release",
             rewrite(jar, os.path.join(root, "k.jar"),
                     lambda n, d: d.replace(b"Multi-Release: true", b"Multi-Release: false")
                     if n == "META-INF/MANIFEST.MF" else d),
             pairs, "the manifest does not make it a multi-release jar"),
            ("a manifest that exports nothing to OSGi",
             rewrite(jar, os.path.join(root, "l.jar"),
                     lambda n, d: d.replace(b"Export-Package", b"X-Export-Package")
                     if n == "META-INF/MANIFEST.MF" else d),
             pairs, "the manifest's Export-Package is None"),
            ("a bundle of another version",
             rewrite(jar, os.path.join(root, "m.jar"),
                     lambda n, d: d.replace(b"Bundle-Version: 9.9.9", b"Bundle-Version: 9.9.8")
                     if n == "META-INF/MANIFEST.MF" else d),
             pairs, "the manifest's Bundle-Version is '9.9.8', not '9.9.9'"),
            ("a Maven descriptor of another version",
             rewrite(jar, os.path.join(root, "t.jar"),
                     lambda n, d: d.replace(b"version=9.9.9", b"version=9.9.8") if n.endswith("pom.properties") else d),
             pairs, "pom.properties says"),
            ("native-image metadata that leaves a library out",
             rewrite(jar, os.path.join(root, "n.jar"),
                     lambda n, d: json.dumps({"resources": [r for r in json.loads(d)["resources"]
                                                            if not r["glob"].endswith(".dll")]}).encode()
                     if n.endswith("reachability-metadata.json") else d),
             pairs, "the native-image metadata reachability-metadata.json names"),
            ("native-image metadata that takes in a class",
             rewrite(jar, os.path.join(root, "o.jar"),
                     lambda n, d: d.replace(b"\\\\Qio/github/nolt01/native/SHA256SUMS",
                                            b"\\\\Qio/github/nolt01/NoltLibrary.class")
                     if n.endswith("resource-config.json") else d),
             pairs, "the native-image metadata resource-config.json names"),
            ("native-image metadata that is not JSON",
             rewrite(jar, os.path.join(root, "p.jar"),
                     lambda n, d: d[:-3] if n.endswith("resource-config.json") else d),
             pairs, "resource-config.json is not JSON"),
            ("a jar without native-image metadata",
             rewrite(jar, os.path.join(root, "q.jar"),
                     lambda n, d: None if n.endswith("reachability-metadata.json") else d),
             pairs, "the jar has no native-image metadata"),
        ]
        failures += planted_faults.caught(
            (what, message, lambda j=jar_path, a=args: check(j, a))
            for what, jar_path, args, message in planted)
    return planted_faults.report(failures)


if __name__ == "__main__":
    sys.exit(main())
