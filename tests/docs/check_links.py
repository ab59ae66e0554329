#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""Every link of the project's Markdown files to a file of the project, or to a
heading in one, leads somewhere: fails naming each link whose file is missing
or whose #anchor is no heading there (anchors as GitHub makes them from the
headings). Links to other sites are not followed.

    check_links.py SOURCE_DIR
"""
import os
import re
import subprocess
import sys

root = sys.argv[1]
listed = subprocess.run(["git", "-C", root, "ls-files", "*.md"], capture_output=True, text=True)
if listed.returncode == 0:
    files = listed.stdout.split()
else:  # not a git checkout: every Markdown file but the build folders'
    files = []
    for d, dirs, names in os.walk(root):
        dirs[:] = [x for x in dirs if not x.startswith((".", "build"))]
        files += [os.path.relpath(os.path.join(d, f), root) for f in names if f.endswith(".md")]
if not files:
    sys.exit("no Markdown files found under " + root)
FENCE = re.compile(r"^\s*(```|~~~)")
LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")


def prose(path):
    """The lines of PATH outside fenced code, with inline code taken out: (number, text)."""
    inside = False
    for n, line in enumerate(open(path, encoding="utf-8"), 1):
        if FENCE.match(line):
            inside = not inside
            continue
        if not inside:
            yield n, re.sub(r"`[^`]*`", "", line)


def anchors(path):
    """The anchors GitHub gives the headings of PATH: lower case, punctuation but - and _ out,
    spaces to -, and -1, -2 … after a repeated one."""
    seen = {}
    out = set()
    inside = False
    for line in open(path, encoding="utf-8"):
        if FENCE.match(line):
            inside = not inside
            continue
        m = None if inside else re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if not m:
            continue
        text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", m.group(1)).replace("`", "")
        slug = re.sub(r"[^\w\- ]", "", text.lower()).replace(" ", "-")
        n = seen.get(slug, 0)
        seen[slug] = n + 1
        out.add(slug if n == 0 else f"{slug}-{n}")
    return out


broken = []
count = 0
for f in files:
    path = os.path.join(root, f)
    for n, line in prose(path):
        for target in LINK.findall(line):
            if re.match(r"[a-z][a-z0-9+.-]*:", target):
                continue  # another site, or mail
            count += 1
            name, _, anchor = target.partition("#")
            linked = os.path.normpath(os.path.join(os.path.dirname(path), name)) if name else path
            if not os.path.exists(linked):
                broken.append(f"{f}:{n}: {target}: no file {os.path.relpath(linked, root)}")
            elif anchor and (not linked.endswith(".md") or anchor not in anchors(linked)):
                broken.append(f"{f}:{n}: {target}: no heading #{anchor} in {os.path.relpath(linked, root)}")
for b in broken:
    print("FAILED: " + b, file=sys.stderr)
if not broken:
    print(f"every one of the {count} links within the project leads somewhere, in {len(files)} files")
sys.exit(1 if broken else 0)
