#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""The start of a program that loads its native library from a jar, nolt01 beside four peers.

Each start is a fresh JVM pinned to the same CPUs. Its program (bench/startup/bench) takes the
time at the start of main and prints the nanoseconds to its first native answer; the wall time of
the whole process is taken here. The variants run in interleaved rounds, in a shuffled order each
round: nolt01 by path (System.load, the floor), nolt01 from the jar with its cache filled and
empty, and each peer in folders kept from start to start (where it would fill a cache) and in
fresh folders each start; and in the same rounds nolt01's three again, started by a program that
only loads the library and makes one call (the loader's own cost over System.load of the path, in
time and peak resident set, without what the timing program does after its answer). Then, per
library, what the kept folders hold after all the rounds' starts, and what happens when one byte
of the copy it loaded is changed between two starts.

Every JVM's java.io.tmpdir and user.home (and HOME, without XDG_CACHE_HOME) are folders in this
script's own temporary folder, which it removes at the end; -XX:-UsePerfData keeps the JVM's own
hsperfdata file out of /tmp. It measures and asserts nothing.

  startup.py --java JAVA --nolt-jar JAR --programs JAR --peers FOLDER --library LIBRARY
             [--rounds N] [--cpus 2,3] [--before JAR]
"""

import argparse
import hashlib
import os
import random
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
from xml.etree import ElementTree

# The peers' versions, as bench/startup/pom.xml pins them (its artifactItems).
_POM = ElementTree.parse(os.path.join(os.path.dirname(os.path.abspath(__file__)), "startup", "pom.xml"))
_NS = {"m": "http://maven.apache.org/POM/4.0.0"}
PINNED = {item.findtext("m:artifactId", namespaces=_NS): item.findtext("m:version", namespaces=_NS)
          for item in _POM.iterfind(".//m:artifactItem", _NS)}


def _peer(artifact, name=None):
    return f"{name or artifact} {PINNED[artifact]}"


# name, main class, the peers' jars it needs, what the path of the file it maps holds, and its
# first native answer (None: the process id).
LIBRARIES = [
    ("nolt01", "bench.NoltStart", [], "libnolt01", "3221"),
    (_peer("zstd-jni"), "bench.ZstdStart", ["zstd-jni.jar"], "libzstd-jni", "163"),
    (_peer("sqlite-jdbc"), "bench.SqliteStart", ["sqlite-jdbc.jar"], "libsqlitejdbc",
     ".".join(PINNED["sqlite-jdbc"].split(".")[:3])),
    (_peer("jna", "JNA"), "bench.JnaStart", ["jna.jar"], "JNA/temp/jna", None),
    (_peer("snappy-java"), "bench.SnappyStart", ["snappy-java.jar"], "libsnappyjava", "148"),
]
# The same library, started by a program that does nothing else: ocr.OCRServer's own main prints
# GetUCode(14) and ends, so that the whole process is the JVM's start, the library's load and one
# call, and its time and memory over System.load of the path are the loader's alone.
ALONE = ("nolt01 alone", "ocr.OCRServer", [], "libnolt01", "3221")
# Independent of the code measured: GetUCode(14) from tests/data/cases.txt, ZSTD_COMPRESSBOUND(100)
# = 100 + (100 >> 8) + ((128 KiB - 100) >> 11), the SQLite version the driver's own version names,
# getpid() the process id this script started, snappy's bound 32 + 100 + 100 / 6.


def parse():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--java", required=True)
    p.add_argument("--nolt-jar", required=True)
    p.add_argument("--programs", required=True)
    p.add_argument("--peers", required=True)
    p.add_argument("--library", required=True, help="this build's libnolt01.so, for System.load by path")
    p.add_argument("--rounds", type=int, default=100)
    p.add_argument("--cpus", help="CPUs to pin every JVM to (taskset -c); default the last two allowed")
    p.add_argument("--before", help="another nolt01 jar (an earlier build's): the program that does "
                   "nothing else starts from it too, with its cache filled and empty, in the same rounds")
    return p.parse_args()


class Bench:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        allowed = sorted(os.sched_getaffinity(0))
        self.cpus = args.cpus or ",".join(str(c) for c in allowed[-2:])
        self.env = {k: v for k, v in os.environ.items() if k not in ("XDG_CACHE_HOME", "JAVA_TOOL_OPTIONS",
                                                                      "_JAVA_OPTIONS", "JDK_JAVA_OPTIONS")}

    def classpath(self, jars, nolt_jar=None):
        return os.pathsep.join([self.args.programs, nolt_jar or self.args.nolt_jar]
                               + [os.path.join(self.args.peers, j) for j in jars])

    def start(self, library, folder, options=(), nolt_jar=None):
        """One JVM in FOLDER (tmp/ and home/ in it): its main-to-answer ns, wall ns, peak resident
        set (kB), what it mapped, and what it printed."""
        name, main, jars, mapped, answer = library
        tmp, home = os.path.join(folder, "tmp"), os.path.join(folder, "home")
        os.makedirs(tmp, exist_ok=True)
        os.makedirs(home, exist_ok=True)
        env = dict(self.env, HOME=home)
        command = ["taskset", "-c", self.cpus, self.args.java, "-XX:-UsePerfData",
                   "--enable-native-access=ALL-UNNAMED", "-Djava.io.tmpdir=" + tmp, "-Duser.home=" + home,
                   "-Dbench.mapped=" + mapped, *options, "-cp", self.classpath(jars, nolt_jar), main]
        # Its standard error to a file, so that its standard output is read to the end alone, and
        # the process reaped here with wait4, whose usage gives its own peak resident set.
        with tempfile.TemporaryFile("w+", dir=folder) as errors:
            begin = time.perf_counter_ns()
            p = subprocess.Popen(command, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=errors,
                                 stdin=subprocess.DEVNULL, text=True)
            out = p.stdout.read()
            _, status, usage = os.wait4(p.pid, 0)
            wall = time.perf_counter_ns() - begin
            p.returncode = os.waitstatus_to_exitcode(status)
            p.stdout.close()
            errors.seek(0)
            err = errors.read()
        # nolt01's first call prints its fill line, flushed at once, before the program's own.
        lines = [line for line in out.splitlines() if line != "KChars initilized."]
        expected = answer if answer is not None else str(p.pid)
        if library is ALONE:
            ok = p.returncode == 0 and lines == [expected]
            return {"ok": ok, "nanos": None, "wall": wall, "rss": usage.ru_maxrss, "maps": [],
                    "out": out, "err": err, "exit": p.returncode}
        ok = p.returncode == 0 and len(lines) >= 2 and lines[0] == expected and lines[1].startswith("nanos ")
        maps = [line.split(" ", 3)[1:] for line in lines if line.startswith("mapped ")]
        return {"ok": ok, "nanos": int(lines[1].split()[1]) if ok else None, "wall": wall,
                "rss": usage.ru_maxrss, "maps": maps,
                "out": out, "err": err, "exit": p.returncode}

    def must(self, run, what):
        if not run["ok"]:
            sys.exit(f"{what}: exit {run['exit']}, printed:\n{run['out']}{run['err']}")
        return run


def count(n, word):
    return f"{n} {word}" + ("" if n == 1 else "s")


def tree(folder):
    """Regular files and their bytes under FOLDER, and its folders (FOLDER not counted)."""
    files = size = dirs = 0
    for root, ds, fs in os.walk(folder):
        dirs += len(ds)
        for f in fs:
            path = os.path.join(root, f)
            if os.path.isfile(path) and not os.path.islink(path):
                files += 1
                size += os.path.getsize(path)
    return files, size, dirs


def change_one_byte(path):
    """Flips a bit of the first section header, which the dynamic loader never reads: a file that
    is loaded all the same, but is no longer the one shipped. Returns the offset."""
    with open(path, "r+b") as f:
        header = f.read(64)
        if header[:4] != b"\x7fELF" or header[4] != 2:
            raise SystemExit(f"{path} is not a 64-bit ELF file")
        shoff = struct.unpack_from("<Q", header, 0x28)[0]
        f.seek(shoff)
        byte = f.read(1)
        f.seek(shoff)
        f.write(bytes([byte[0] ^ 1]))
    return shoff


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def tamper(bench, library, folder):
    """Starts twice in the same folders, with one byte of the first start's copy changed in
    between: whether the second loads it, and how that was told."""
    first = bench.must(bench.start(library, folder), library[0] + ", first start")
    if not first["maps"]:
        return "no copy mapped under its own name: nothing to change"
    device, inode, path = first["maps"][0]
    if path.endswith(" (deleted)"):
        return "none to change: it deletes its copy once loaded, and each start writes a new one"
    if not os.path.exists(path):
        return "none to change: it deletes its copy when the JVM exits, and each start writes a new one"
    original = sha256(path)
    changed = change_one_byte(path)
    changed_hash = sha256(path)
    ino = os.stat(path).st_ino
    second = bench.start(library, folder)
    if not second["ok"]:
        first_line = (second["err"].strip().splitlines() or ["(nothing on standard error)"])[0]
        return f"refused: the second start failed (exit {second['exit']}): {first_line}"
    if not second["maps"]:
        return "second start mapped nothing under its own name"
    _, inode2, path2 = second["maps"][0]
    still = os.path.exists(path) and sha256(path) == changed_hash
    if path2 == path and int(inode2) == ino and still:
        return (f"LOADED the changed copy (byte {changed} of {os.path.basename(path)}): the second start "
                "mapped the same inode, whose bytes are still the changed ones")
    if path2 == path:
        how = "replaced it at the same path" + (
            ", with the bytes it had before the change" if os.path.exists(path) and sha256(path) == original
            else ", with other bytes than before the change")
    else:
        how = f"loaded another copy ({os.path.basename(path2)})"
    note = ", said on standard error: " + second["err"].strip().splitlines()[0] if second["err"].strip() else ""
    return f"not loaded: the second start {how} (another inode mapped){note}"


def median_iqr(values):
    q = statistics.quantiles(values, n=4, method="inclusive")
    return statistics.median(values), q[0], q[2]


def main():
    args = parse()
    work = tempfile.mkdtemp(prefix="nolt01-startup-")
    try:
        run(args, work)
    finally:
        shutil.rmtree(work)


def run(args, work):
    bench = Bench(args, work)
    nolt, peers = LIBRARIES[0], LIBRARIES[1:]
    # (label, library, options, kept folders?)
    variants = [("nolt01, System.load(path)", nolt, ["-Dbench.library=" + os.path.abspath(args.library)], True),
                ("nolt01, cache filled", nolt, [], True),
                ("nolt01, cache empty", nolt, [], False)]
    for lib in peers:
        variants.append((lib[0] + ", folders kept", lib, [], True))
        variants.append((lib[0] + ", fresh folders", lib, [], False))
    alone = [("nolt01 alone, System.load(path)", ALONE, variants[0][2], True),
             ("nolt01 alone, cache filled", ALONE, [], True),
             ("nolt01 alone, cache empty", ALONE, [], False)]
    if args.before:
        alone += [("nolt01 alone, cache filled, before", ALONE, [], True),
                  ("nolt01 alone, cache empty, before", ALONE, [], False)]
    variants += alone
    # The jar each variant loads from: the earlier one for the rows "before".
    jar = {v[0]: args.before if v[0].endswith(", before") else None for v in variants}
    # The files from disk once, and each kept folder made as its first start makes it (nolt01's
    # filled cache); these starts are not timed, nor counted among the rounds' starts.
    for label, lib, options, kept in variants:
        bench.must(bench.start(lib, os.path.join(work, "warm"), options, jar[label]), label)
        shutil.rmtree(os.path.join(work, "warm"))
    filled = os.path.join(work, "kept-nolt01-filled")
    bench.must(bench.start(nolt, filled), "filling nolt01's cache")
    # The earlier jar's filled cache, a folder of its own: its version may differ.
    filled_before = os.path.join(work, "kept-nolt01-filled-before")
    if args.before:
        bench.must(bench.start(ALONE, filled_before, (), args.before), "filling the earlier jar's cache")
    before_rounds = {filled: tree(os.path.join(filled, "home"))}

    times = {v[0]: [] for v in variants}
    walls = {v[0]: [] for v in variants}
    rss = {v[0]: [] for v in variants}
    order = list(range(len(variants)))
    shuffle = random.Random(1)
    for r in range(args.rounds):
        shuffle.shuffle(order)
        for i in order:
            label, lib, options, kept = variants[i]
            folder = (filled if label in ("nolt01, cache filled", "nolt01 alone, cache filled") else
                      filled_before if label == "nolt01 alone, cache filled, before" else
                      os.path.join(work, "kept-" + str(i)) if kept else os.path.join(work, f"fresh-{i}-{r}"))
            result = bench.must(bench.start(lib, folder, options, jar[label]), label)
            times[label].append(result["nanos"])
            walls[label].append(result["wall"])
            rss[label].append(result["rss"])
            if not kept:
                shutil.rmtree(folder)
        if (r + 1) % 10 == 0:
            print(f"round {r + 1} of {args.rounds}", file=sys.stderr, flush=True)

    java = subprocess.run([args.java, "-XshowSettings:properties", "-version"], capture_output=True,
                          text=True).stderr
    runtime = re.search(r"java\.runtime\.version = (\S+)", java)
    vm = re.search(r"java\.vm\.name = (.+)", java)
    cpu = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        m = re.search(r"model name\s*:\s*(.+)", f.read())
        if m:
            cpu = m.group(1).strip()
    print(f"{args.rounds} interleaved rounds of {len(variants)} fresh JVMs each (shuffled order), "
          f"pinned to CPUs {bench.cpus} (taskset); {cpu}, {os.cpu_count()} cores; "
          f"{vm.group(1).strip() if vm else 'JVM'} {runtime.group(1) if runtime else ''}")
    print()
    print("| library, folders | main to first native answer, median ms (IQR) | whole process, median ms (IQR) |")
    print("|---|---:|---:|")
    medians = {}
    for label, *_ in variants:
        if label.startswith("nolt01 alone"):
            continue
        m, lo, hi = median_iqr(times[label])
        w, wlo, whi = median_iqr(walls[label])
        medians[label] = (m, w)
        print(f"| {label} | {m / 1e6:.1f} ({lo / 1e6:.1f}–{hi / 1e6:.1f}) | {w / 1e6:.1f} ({wlo / 1e6:.1f}–{whi / 1e6:.1f}) |")

    print()
    print(f"What the kept folders hold after the {args.rounds} starts of the rounds (files, bytes; "
          "folders): java.io.tmpdir, and user.home, where a cache is kept (nolt01: ~/.cache/nolt01, "
          "JNA: ~/.cache/JNA/temp).")
    print()
    print("| library | java.io.tmpdir | user.home | one byte of its copy changed between two starts |")
    print("|---|---|---|---|")
    for i, (label, lib, options, kept) in enumerate(variants):
        if not kept or label == "nolt01, System.load(path)" or label.startswith("nolt01 alone"):
            continue
        folder = filled if label == "nolt01, cache filled" else os.path.join(work, "kept-" + str(i))
        tf, tb, td = tree(os.path.join(folder, "tmp"))
        hf, hb, hd = tree(os.path.join(folder, "home"))
        extra = ""
        if folder in before_rounds:
            extra = " (the same as after its first start)" if before_rounds[folder] == (hf, hb, hd) else \
                f" (after its first start: {before_rounds[folder]})"
        verdict = tamper(bench, lib, os.path.join(work, "tamper-" + str(i)))
        print(f"| {lib[0]} | {count(tf, 'file')}, {count(tb, 'byte')}; {count(td, 'folder')} "
              f"| {count(hf, 'file')}, {count(hb, 'byte')}; {count(hd, 'folder')}{extra} | {verdict} |")

    fastest = min((medians[v[0]][0], v[0]) for v in variants if not v[0].startswith("nolt01"))
    ours = medians["nolt01, cache filled"][0]
    print()
    print(f"nolt01 with its cache filled: {ours / 1e6:.1f} ms to the first answer; the fastest peer, "
          f"{fastest[1]}: {fastest[0] / 1e6:.1f} ms ({ours / fastest[0]:.2f}x).")

    print()
    print("The loader beside System.load of the same file (the floor), in a program that does nothing "
          "but load the library and make one call (ocr.OCRServer's main), in the same rounds: the whole "
          "process and its peak resident set (its own, from wait4), medians (IQR):")
    print()
    print("| nolt01 alone | whole process, ms | over the floor | peak resident set, kB | beside the floor's, kB |")
    print("|---|---:|---:|---:|---:|")
    floor = alone[0][0]
    floor_wall, floor_rss = statistics.median(walls[floor]), statistics.median(rss[floor])
    for label, *_ in alone:
        w, wlo, whi = median_iqr(walls[label])
        r, rlo, rhi = median_iqr(rss[label])
        print(f"| {label[len('nolt01 alone, '):]} | {w / 1e6:.1f} ({wlo / 1e6:.1f}–{whi / 1e6:.1f}) "
              f"| {w / floor_wall:.3f} | {r:.0f} ({rlo:.0f}–{rhi:.0f}) | {r - floor_rss:+.0f} |")


if __name__ == "__main__":
    main()
