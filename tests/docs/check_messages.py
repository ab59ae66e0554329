#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""Every message the jar's loader gives a user has its entry in
docs/troubleshooting.md, and every line of -Dnolt01.debug=true its words in
docs/java.md: fails naming each message or line of src/main/java/io/github/nolt01/
(an exception's, a line on standard error, a reason a folder was passed
over, a debug line) whose fixed text the page does not hold: each piece of
ten characters or more, up to a ";" (what to do, which a page may shorten to
"…").

    check_messages.py SOURCE_DIR
"""
import glob
import os
import re
import sys

root = sys.argv[1]


def text(name):
    """The page NAME of docs/, without its code marks, its spaces and line ends one space each."""
    return " ".join(open(os.path.join(root, "docs", name), encoding="utf-8").read().replace("`", "").split())


pages = {"troubleshooting.md": text("troubleshooting.md"), "java.md": text("java.md")}
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
# What reaches the user: an exception's message, a line on standard error, a
# reason kept for the final error; and what the methods that answer a reason
# (…Problem, Mounts.noexec) return.
MESSAGE = re.compile(r"\bthrow new \w+(Exception|Error)\(|System\.err\.println\(|\btried\.add\(|\bString said =")
REASON = re.compile(r"\b(static\s+)?String\s+(\w*Problem|noexec)\s*\(")


def statements(source):
    """(statement, method) for each statement of SOURCE, comments taken out."""
    out, current, method, i = [], "", None, 0
    while i < len(source):
        if source.startswith("//", i):
            i = source.find("\n", i)
            i = len(source) if i < 0 else i
            continue
        if source.startswith("/*", i):
            i = source.index("*/", i) + 2
            continue
        m = LITERAL.match(source, i) if source[i] == '"' else None
        if m:
            current += m.group(0)
            i = m.end()
            continue
        c = source[i]
        if c in ";{}":
            found = REASON.search(current)
            if c == "{" and re.search(r"\)\s*(throws [\w., ]+)?\s*$", current) and re.search(r"\b(static|private|final)\b", current):
                method = found.group(2) if found else ""
            out.append((current, method))
            current = ""
        else:
            current += c
        i += 1
    return out


def piece(text):
    return " ".join(text.encode().decode("unicode_escape").split()).strip(" ,.:;()")


missing, count = [], 0
sources = sorted(glob.glob(os.path.join(root, "src", "main", "java*", "io", "github", "nolt01", "*.java")))
if not sources:
    sys.exit("FAILED: no loader sources in src/main/java/io/github/nolt01: were they moved?")
for f in sources:
    for statement, method in statements(open(f, encoding="utf-8").read()):
        debug = re.search(r"\bdebug\(", statement) is not None
        reason = method and statement.lstrip().startswith("return")
        if not (debug or reason or MESSAGE.search(statement)):
            continue
        name = "java.md" if debug else "troubleshooting.md"
        # "a" + "b": one piece of fixed text, written on two lines. What
        # follows a ";" (what to do) the page may shorten to "…".
        joined = re.sub(r'"\s*\+\s*"', "", re.sub(r'getProperty\("[^"]*"', "", statement))
        pieces = [piece(m.group(1).split(";")[0]) for m in LITERAL.finditer(joined)]
        pieces = [p for p in pieces if len(p) >= 10]
        if not pieces:
            continue  # no fixed text of its own: a message made elsewhere
        count += 1
        missing += [f"docs/{name} has no entry for {os.path.relpath(f, root)}: \"{p}\""
                    for p in pieces if p not in pages[name]]
for m in missing:
    print(f"FAILED: {m}", file=sys.stderr)
if not missing:
    print(f"the docs have every one of the loader's {count} messages and debug lines")
sys.exit(1 if missing else 0)
