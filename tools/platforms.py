#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""The platform table, platforms.json, for the tools that are not CMake, and
the files made from it.

    platforms.py list                 each platform's name, in the table's order
    platforms.py get NAME FIELD...    a field of a row (a list a word a line)
    platforms.py where FIELD VALUE    the names of the rows whose FIELD is VALUE
    platforms.py groups               the test groups, in the table's order
    platforms.py packages GROUP       the Debian packages a test group needs
    platforms.py release-packages     the Debian packages every platform's build needs
    platforms.py version              the project's version (pom.xml)
    platforms.py released             the newest release's (CHANGELOG.md)
    platforms.py write                makes the files below from the table
    platforms.py check                fails, naming them, where those files are stale

A row of platforms.json gives its facts; expand() makes the rest of its
fields from them, for every tool (platforms.py get, linked.py) and for CMake,
which reads the made cmake/platform-table.json.

Made from it, and committed (CMake reads only a file): cmake/platform-table.json,
the rows with every field; the jar's table of the ways a JVM reports each
platform, between the markers of src/main/java/io/github/nolt01/Platforms.java;
CMakePresets.json,
from cmake/presets-base.json and each row; the README's list of platforms,
docs/releases.md's table of archives, docs/building.md's table of builds and
docs/testing.md's list of the platforms' suites, between their markers; and the
Platforms line of each numbered part of tools/release/THIRD-PARTY-NOTICES.txt,
from the rows whose notices name that part.
"""
import json
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
TABLE = json.load(open(os.path.join(ROOT, "platforms.json")))
# The made table, every field of every row, which CMake reads.
FULL_TABLE = "cmake/platform-table.json"
# The jar's own table, the rows between its markers.
JAVA_TABLE = "src/main/java/io/github/nolt01/Platforms.java"

# What the system part of a platform's name gives: CMake's system name, the
# README's list, the library's file name and the archive.
SYSTEMS = {
    "linux": {"system": "Linux", "list": "Linux", "library": "libnolt01.so", "archive": "tar.gz"},
    "windows": {"system": "Windows", "list": "Windows", "library": "nolt01.dll", "archive": "zip"},
    "macos": {"system": "Darwin", "list": "macOS", "library": "libnolt01.dylib", "archive": "tar.gz"},
}
MUSL_FLOOR = "1.1.24"
# What tools/lib/target-root.sh unpacks for a JRE of another Debian
# architecture; a row's target_libraries add what its libjvm.so also needs.
TARGET_ROOT = ["libc6", "libgcc-s1", "libstdc++6", "zlib1g", "openjdk-17-jre-headless"]


def expand(facts):
    """A row with every field the tools read: what platforms.json gives, and
    what follows from it where it does not.

    A Linux row gives little more than its name, its CPU's processors, its
    GNU triple and what is not the default: its emulator (qemu-CPU, where the
    CPU is the name's), its Debian architecture (the CPU), its data model (64
    bits), where its JVM comes from ("jdk": "debian", a multiarch package;
    "unpacked", a folder of the tests' own; null, none here), its musl triple,
    its CPU's family and byte order; the rest is made from those."""
    r = dict(facts)
    system, _, cpu = r["name"].partition("-")
    for key, value in SYSTEMS[system].items():
        r.setdefault(key, value)
    r.setdefault("cpu", cpu)
    cpu = r["cpu"]
    r.setdefault("title", f"{r['list']} {cpu}")
    r.setdefault("short", cpu + (f" ({r['note']})" if r.get("note") else ""))
    if system != "linux":
        r.setdefault("musl", None)
        return r
    triple = r.get("triple")
    r.setdefault("processors", [cpu])
    bits = r.setdefault("bits", 64)
    r.setdefault("jvm", [{"os": "linux", "arch": r.get("os_arch", [cpu]), "bits": bits}])
    if triple is None:  # the host's own build
        r.setdefault("toolchain", None)
        r.setdefault("compilers", ["g++"])
        musl_package = "musl-tools"
        r.setdefault("group", None)
        r.setdefault("suite", None)
        r.setdefault("emulator", None)
    else:
        r.setdefault("toolchain", f"toolchain-{triple}.cmake")
        r.setdefault("compilers", [f"{triple}-g++"])
        r.setdefault("emulator", f"qemu-{cpu}")
        debian = r.setdefault("debian", cpu)
        musl_package = f"musl-dev:{debian}"
        r.setdefault("group", cpu)
        r.setdefault("suite", "beside")
    if isinstance(r.get("musl"), str):
        r["musl"] = {"triple": r["musl"], "package": musl_package}
    r.setdefault("musl", None)
    # A CPU whose musl Debian lacks is still served on musl (its C library
    # functions are checked against musl's list); one whose musl has another ABI
    # (ppc64's is ELFv2) is glibc_only.
    musl = not r.setdefault("glibc_only", False)
    emulator, jdk = r["emulator"], r.get("jdk")
    if jdk == "unpacked":
        extra = r.get("target_libraries", [])
        r.setdefault("target_root", {"arch": r["debian"], "packages": TARGET_ROOT[:2] + extra + TARGET_ROOT[2:]})
    build = [r["compilers"][0].replace(f"{triple}-g++", f"g++-{triple}")] if triple else ["g++"]
    tests = (["qemu-user"] if emulator else []) + (
        [f"openjdk-17-jdk-headless:{r['debian']}"] if jdk == "debian" else [])
    r.setdefault("packages", {"build": build + ([r["musl"]["package"]] if r["musl"] else []), "tests": tests})
    # The words: the JVM it serves, the floors, how it is tested.
    family = r.get("family")
    where = f"on {family}{', ' + r['endian'] if r.get('endian') else ''} ({cpu}" + (
        f", {r['abi_words']}" if r.get("abi_words") else "") + ")" if family else cpu
    readme = dict(r.get("readme", {}))
    readme.setdefault("name", r["title"])
    readme.setdefault("jvm", f"{bits}-bit JVM on Linux {where}")
    readme.setdefault("floor", f"{r['title']} with glibc {r['glibc']} or later" + (
        f", or with musl {MUSL_FLOOR} or later (Alpine\\n  Linux)." if musl else "; not musl."))
    r["readme"] = readme
    r.setdefault("runs_on", f"a {readme['jvm']}, glibc {r['glibc']} and later" + (", or musl" if musl else ""))
    if triple is None:
        return r
    if jdk is None:
        r.setdefault("tests", f"the native tests and the shipped file through the tests' own glibc loader, "
                              f"under {emulator} (no {cpu} JVM here)")
    else:
        r.setdefault("tests", "the target's JVM" + (", unpacked into a folder of the tests' own,"
                                                   if jdk == "unpacked" else "") + f" under {emulator}")
    preset = dict(r.get("preset", {}))
    machine = f"{bits}-bit {family} Linux" + (f", {r['endian']}" if r.get("endian") else "")
    how = f"tested under {emulator}" if jdk else f"native tests under {emulator}; no JVM"
    preset.setdefault("displayName", f"{machine} ({cpu} cross build, {how})")
    environment = dict(preset.get("environment", {}))
    variables = dict(preset.get("cacheVariables", {}))
    root = "${sourceDir}/build-" + r["name"] + "/target-root"
    if jdk == "unpacked":
        if emulator:
            preset.setdefault("description", f"The target's C libraries and JRE are unpacked into "
                                             f"build-{r['name']}/target-root (tools/lib/target-root.sh), "
                                             f"which {emulator} takes as QEMU_LD_PREFIX")
            environment = dict({"QEMU_LD_PREFIX": root}, **environment)
        variables = dict({"NOLT_TARGET_JDK": f"{root}/usr/lib/jvm/java-17-openjdk-{r['debian']}"}, **variables)
    elif jdk == "debian":
        variables = dict({"NOLT_TARGET_JDK": f"/usr/lib/jvm/java-17-openjdk-{r['debian']}"}, **variables)
    else:
        preset.setdefault("description", f"No {cpu} JVM or musl can be had here (Debian 12 has no {cpu} "
                                         f"port): the native tests run under {emulator} with the cross C "
                                         f"libraries")
        environment = dict({"QEMU_LD_PREFIX": f"/usr/{triple}"}, **environment)
        variables = dict({"NOLT_JVM_TESTS": "OFF"}, **variables)
    if environment:
        preset["environment"] = environment
    if variables:
        preset["cacheVariables"] = variables
    r["preset"] = preset
    return r


ROWS = [expand(r) for r in TABLE["platforms"]]


def row(name):
    for r in ROWS:
        if r["name"] == name:
            return r
    sys.exit(f"platforms.py: no platform {name} in platforms.json")


def version():
    """The project's version, the jar's in pom.xml: between releases the next one's -SNAPSHOT."""
    with open(os.path.join(ROOT, "pom.xml")) as f:
        return re.search(r"<artifactId>nolt01</artifactId>\s*<version>([0-9]+\.[0-9]+\.[0-9]+(?:-SNAPSHOT)?)<",
                         f.read()).group(1)


def released():
    """The newest release, the first version the changelog dates: the one the docs give readers."""
    with open(os.path.join(ROOT, "CHANGELOG.md"), encoding="utf-8") as f:
        return re.search(r"^## ([0-9]+\.[0-9]+\.[0-9]+) - [0-9]{4}-", f.read(), re.M).group(1)


def and_list(words):
    return words[0] if len(words) == 1 else ", ".join(words[:-1]) + " and " + words[-1]


def groups():
    """The lists (Linux, Windows, macOS) in the table's order, each with its rows."""
    out = {}
    for r in ROWS:
        out.setdefault(r["list"], []).append(r)
    return out


def unique(items):
    out = []
    for item in items:
        if item not in out:
            out.append(item)
    return out


def word(r):
    return r["title"][len(r["list"]) + 1:]


def readme_list():
    lines = []
    for name, rows in groups().items():
        note = TABLE["lists"].get(name, {}).get("readme")
        if name == "Linux":
            # One file for glibc and musl, but where a row says glibc_only.
            only = [r["cpu"] for r in rows if r["glibc_only"]]
            note = "glibc or musl, one file for both" + (f"; {and_list(only)}: glibc only" if only else "")
        lines.append(f"- {name}{' (' + note + ')' if note else ''}: " + ", ".join(r["short"] for r in rows))
    return "\n".join(lines)


# What a release holds besides the platforms' archives: SHA256SUMS, the debug
# archive, the bill of materials, the jar, the no-natives jar, the Maven
# repository and the Central bundle.
OTHER_FILES = 7


def releases_rows():
    v = released()
    lines = [f"A release is {len(ROWS) + OTHER_FILES} files (and, when signed, a `.asc` signature for each): "
             "take the archive for the platform and the JVM that will load the library (a 32-bit JVM "
             "needs the 32-bit DLL, also on 64-bit Windows):", "",
             "| archive | holds | for |", "|---|---|---|"]
    for r in ROWS:
        library = f"`{r['library']}`" + (f" ({r['library_note']})" if r.get("library_note") else "")
        lines.append(f"| `nolt01-{v}-{r['name']}.{r['archive']}` | {library} | {r['runs_on']} |")
    return "\n".join(lines)


def builds_rows():
    """docs/building.md's table: each cross-built platform's packages, commands and file."""
    lines = ["| platform | install | build | file |", "|---|---|---|---|"]
    for r in ROWS:
        if r["toolchain"] is None:
            continue
        preset = "release-" + r["name"]
        lines.append(f"| {r['title']} | `{' '.join(r['packages']['build'])}` | "
                     f"`cmake --preset {preset} && cmake --build --preset {preset}` | "
                     f"`build-{preset}/nolt/{r['library']}` |")
    return "\n".join(lines)


def suites():
    """docs/testing.md's list of the suites that run beside the others, each as its row says."""
    beside = [r for r in ROWS if r.get("suite") == "beside"]
    lines = [f"  - {r['title']} (preset `{r['name']}`): {r['tests']}." for r in beside]
    return "\n".join(lines + [f"- These {len(beside)} suites run side by side, while the others run."])


def test_preset(r):
    """The tested build of a platform: the host's is the hand-written default."""
    return "default" if r["toolchain"] is None else r["name"]


def presets():
    base = json.load(open(os.path.join(ROOT, "cmake", "presets-base.json")))
    configure, build, test = [], [], []
    for r in ROWS:
        if r["toolchain"] is not None:
            p = r["preset"]
            preset = {"name": r["name"], "inherits": "pinned", "displayName": p["displayName"]}
            if "description" in p:
                preset["description"] = p["description"]
            preset["binaryDir"] = "${sourceDir}/build-" + r["name"]
            preset["toolchainFile"] = "${sourceDir}/cmake/" + r["toolchain"]
            if "environment" in p:
                preset["environment"] = p["environment"]
            preset["cacheVariables"] = dict(p.get("cacheVariables", {}), NOLT_BUILD_TESTS="ON")
            configure.append(preset)
            build.append({"name": r["name"], "configurePreset": r["name"]})
            test.append({"name": r["name"], "configurePreset": r["name"], "output": {"outputOnFailure": True}})
    for r in ROWS:
        p = r.get("preset", {})
        variables = {"NOLT_BUILD_TESTS": "OFF", "NOLT_BUILD_EXAMPLES": "OFF", "NOLT_BUILD_BENCHMARKS": "OFF"}
        # What only the tests need is left unset; the rest the release takes as tested.
        for key in p.get("cacheVariables", {}):
            variables[key] = None
        variables.update(p.get("release", {}))
        variables.update({"NOLT_CHECK_MODULE": "ON", "NOLT_TEST_RELEASE": "OFF"})
        preset = {"name": "release-" + r["name"], "inherits": test_preset(r),
                  "displayName": f"Release: {r['title']} (the library alone, checked)",
                  "binaryDir": "${sourceDir}/build-release-" + r["name"], "cacheVariables": variables}
        if "environment" in p:
            preset["environment"] = {key: None for key in p["environment"]}
        configure.append(preset)
        build.append({"name": "release-" + r["name"], "configurePreset": "release-" + r["name"]})
    base["configurePresets"] += configure
    base["buildPresets"] += build
    # The release's test preset stays last, after every platform's.
    base["testPresets"][-1:-1] = test
    return json.dumps(base, indent=2) + "\n"


def notices(text):
    """The notices with each numbered part's Platforms line made from the rows that contain it."""
    out, part = [], None
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        m = re.match(r"^(\d+)\. ", line)
        if m:
            part = int(m.group(1))
        if line.startswith("Platforms:") and part is not None:
            while i + 1 < len(lines) and lines[i + 1].startswith("  "):
                i += 1  # the old line's continuation
            listed = []
            for name, rows in groups().items():
                having = [r for r in rows if part in r["notices"]]
                if having:
                    listed.append(name + " " + and_list([word(r) for r in having]))
            out.extend(wrap("Platforms: " + "; ".join(listed) + "."))
        else:
            out.append(line)
        i += 1
    return "\n".join(out)


def wrap(text, width=76):
    lines, line = [], ""
    for w in text.split(" "):
        if line and len(line) + 1 + len(w) > width:
            lines.append(line)
            line = "  " + w
        else:
            line = (line + " " + w) if line else w
    return lines + [line]


def full_table():
    """Every row with every field, for CMake, which cannot run what fills them in."""
    comment = ["Made by python3 tools/platforms.py write from platforms.json, which is the one to edit:",
               "its rows with every field that follows from them, which CMake (cmake/platform.cmake) reads."]
    return json.dumps({"comment": comment, "platforms": ROWS}, indent=2, ensure_ascii=False) + "\n"


def between(text, marker, content, path, start="<!-- {} -->\n", end="<!-- /{} -->"):
    start, end = start.format(marker), end.format(marker)
    if start not in text or end not in text:
        sys.exit(f"platforms.py: {path} has no {start.strip()} ... {end}")
    a = text.index(start) + len(start)
    return text[:a] + content + "\n" + text[text.index(end):]


def java_rows():
    """The jar's platform table (Platforms.ROWS): a row for each way a JVM reports a platform, with
    the ABI of the platform's library where the JVM does not report it."""
    lines = []
    for r in ROWS:
        for matcher in r["jvm"]:
            bits = "" if matcher.get("bits") is None else str(matcher["bits"])
            cells = [r["name"], r["library"], matcher["os"], bits, r.get("abi") or ""] + matcher["arch"]
            lines.append("    {" + ", ".join(json.dumps(c) for c in cells) + "},")
    return "\n".join(lines)


def made():
    """Each file made from the table, with the text it must hold."""
    out = {"CMakePresets.json": presets(), FULL_TABLE: full_table()}
    with open(os.path.join(ROOT, JAVA_TABLE)) as f:
        out[JAVA_TABLE] = between(f.read(), "rows", java_rows(), JAVA_TABLE, "    // <{}>\n", "    // </{}>")
    with open(os.path.join(ROOT, "tools/release/THIRD-PARTY-NOTICES.txt")) as f:
        out["tools/release/THIRD-PARTY-NOTICES.txt"] = notices(f.read())
    for path, marker, content in (("README.md", "platforms", readme_list()),
                                  ("docs/releases.md", "archives", releases_rows()),
                                  ("docs/building.md", "builds", builds_rows()),
                                  ("docs/testing.md", "suites", suites())):
        with open(os.path.join(ROOT, path)) as f:
            out[path] = between(out.get(path) or f.read(), marker, content, path)
    return out


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    command = args[0]
    if command == "list":
        print("\n".join(r["name"] for r in ROWS))
    elif command == "get":
        value = row(args[1])
        for key in args[2:]:
            value = value.get(key) if isinstance(value, dict) else None
        if isinstance(value, list):
            print("\n".join(str(v) for v in value))
        elif value is not None:
            print(value)
    elif command == "where":
        print("\n".join(r["name"] for r in ROWS if str(r.get(args[1])) == args[2]))
    elif command == "groups":
        print("\n".join(unique(r["group"] for r in ROWS if r.get("group"))))
    elif command == "packages":
        print(" ".join(unique(p for r in ROWS if r.get("group") == args[1]
                              for p in r["packages"]["build"] + r["packages"]["tests"])))
    elif command == "release-packages":
        print(" ".join(unique(p for r in ROWS for p in r["packages"]["build"])))
    elif command == "version":
        print(version())
    elif command == "released":
        print(released())
    elif command in ("write", "check"):
        files = made()
        stale = []
        for path, text in files.items():
            if not os.path.exists(os.path.join(ROOT, path)):
                stale.append(path)
                continue
            with open(os.path.join(ROOT, path)) as f:
                if f.read() != text:
                    stale.append(path)
        if command == "write":
            for path in stale:
                with open(os.path.join(ROOT, path), "w") as f:
                    f.write(files[path])
            print("wrote " + ", ".join(stale))
        elif stale:
            for path in stale:
                print(f"FAILED: {path} is stale: run python3 tools/platforms.py write", file=sys.stderr)
            return 1
        else:
            print("current: " + ", ".join(files))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
