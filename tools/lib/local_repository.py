#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""Copies GROUP:ARTIFACT:VERSION's jar, pom, sources and javadoc from the
repository REPO (as tools/release/maven.sh lays it out) into the user's local
Maven repository, with the files `mvn install` writes beside them:
_remote.repositories (the artifact was installed here, from no remote) and
maven-metadata-local.xml (the artifact's versions, and for a snapshot the
version's own, which says it is a local copy).

    local_repository.py REPO GROUP ARTIFACT VERSION

The local repository is the <localRepository> of the user's settings
(~/.m2/settings.xml), else of Maven's global settings ($MAVEN_HOME or
/usr/share/maven, conf/settings.xml), else ~/.m2/repository, as Maven reads
them; ${user.home} and ${env.X} in it are expanded.
"""
import os
import re
import shutil
import sys
import time
import xml.etree.ElementTree as ET


def configured(settings):
    """The <localRepository> a settings file names, or None."""
    try:
        root = ET.parse(settings).getroot()
    except (OSError, ET.ParseError):
        return None
    for element in root.iter():
        if element.tag.split("}")[-1] == "localRepository" and (element.text or "").strip():
            text = element.text.strip()
            text = text.replace("${user.home}", os.path.expanduser("~"))
            return re.sub(r"\$\{env\.([A-Za-z0-9_]+)\}", lambda m: os.environ.get(m.group(1), ""), text)
    return None


def local_repository():
    home = os.path.expanduser("~")
    maven_home = os.environ.get("MAVEN_HOME") or os.environ.get("M2_HOME") or "/usr/share/maven"
    for settings in (os.path.join(home, ".m2", "settings.xml"), os.path.join(maven_home, "conf", "settings.xml")):
        found = configured(settings)
        if found:
            return found
    return os.path.join(home, ".m2", "repository")


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    repo, group, artifact, version = sys.argv[1:]
    relative = os.path.join(*group.split("."), artifact)
    source = os.path.join(repo, relative, version)
    target_root = local_repository()
    target = os.path.join(target_root, relative, version)
    os.makedirs(target, exist_ok=True)
    # (classifier, extension) of each file, as Maven's metadata names them.
    kinds = [("", "jar"), ("", "pom"), ("sources", "jar"), ("javadoc", "jar")]
    files = [f"{artifact}-{version}{'-' + c if c else ''}.{e}" for c, e in kinds]
    for name in files:
        shutil.copyfile(os.path.join(source, name), os.path.join(target, name))
    now = time.gmtime()
    stamp = time.strftime("%Y%m%d%H%M%S", now)
    with open(os.path.join(target, "_remote.repositories"), "w") as f:
        f.write("#NOTE: This is a Maven Resolver internal implementation file, its format can be changed"
                " without prior notice.\n")
        f.write("#" + time.strftime("%a %b %d %H:%M:%S UTC %Y", now) + "\n")
        for name in files:
            f.write(f"{name}>=\n")
    snapshot = version.endswith("-SNAPSHOT")
    if snapshot:
        # A snapshot installed here, not a remote's timestamped one: Maven and
        # Gradle take its files by their plain names.
        entries = ""
        for c, e in kinds:
            classifier = f"        <classifier>{c}</classifier>\n" if c else ""
            entries += (f"      <snapshotVersion>\n{classifier}        <extension>{e}</extension>\n"
                        f"        <value>{version}</value>\n        <updated>{stamp}</updated>\n"
                        "      </snapshotVersion>\n")
        with open(os.path.join(target, "maven-metadata-local.xml"), "w") as f:
            f.write(f"""<?xml version="1.0" encoding="UTF-8"?>
<metadata modelVersion="1.1.0">
  <groupId>{group}</groupId>
  <artifactId>{artifact}</artifactId>
  <version>{version}</version>
  <versioning>
    <snapshot>
      <localCopy>true</localCopy>
    </snapshot>
    <lastUpdated>{stamp}</lastUpdated>
    <snapshotVersions>
{entries}    </snapshotVersions>
  </versioning>
</metadata>
""")
    # The versions installed here, this one among them, as `mvn install`
    # keeps them: the latest is this one; a snapshot is no release.
    metadata = os.path.join(target_root, relative, "maven-metadata-local.xml")
    versions = {version}
    release = None if snapshot else version
    if os.path.exists(metadata):
        try:
            root = ET.parse(metadata).getroot()
            versions |= {v.text for v in root.iter("version") if v.text}
            release = release or root.findtext("versioning/release")
        except ET.ParseError:
            pass
    listed = "".join(f"      <version>{v}</version>\n" for v in sorted(versions))
    released = f"    <release>{release}</release>\n" if release else ""
    with open(metadata, "w") as f:
        f.write(f"""<?xml version="1.0" encoding="UTF-8"?>
<metadata>
  <groupId>{group}</groupId>
  <artifactId>{artifact}</artifactId>
  <versioning>
    <latest>{version}</latest>
{released}    <versions>
{listed}    </versions>
    <lastUpdated>{stamp}</lastUpdated>
  </versioning>
</metadata>
""")
    print(f"installed {group}:{artifact}:{version} in {target}")
    # A release's version installed here from no remote (an older local
    # build's way) stands in for the released one on this machine: said, not
    # removed, since it is the user's.
    for other in sorted(os.listdir(os.path.join(target_root, relative))):
        marks = os.path.join(target_root, relative, other, "_remote.repositories")
        try:
            with open(marks) as f:
                local = f"{artifact}-{other}.jar>=\n" in f.read()
        except OSError:
            local = False
        if local and other != version and not other.endswith("-SNAPSHOT"):
            print(f"note: {os.path.dirname(marks)} holds {group}:{artifact}:{other} built on this machine, not "
                  f"downloaded, which stands in for the release {other} here: remove that folder to get the "
                  "released one", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
