// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.PosixFilePermissions;

/** Where the cache folder is, and which part of its path must be there already. */
final class CacheFolders {
  private CacheFolders() {}

  /**
   * A cache folder, EXISTING/BELOW: EXISTING must be there already (the home, the temporary
   * folder), and the folders of BELOW are made where missing. PROFILE says that on Windows
   * EXISTING is one of the user's own profile folders.
   */
  static final class Place {
    final Path existing;
    final Path below;
    final boolean profile;

    Place(Path existing, Path below, boolean profile) {
      this.existing = existing;
      this.below = below;
      this.profile = profile;
    }

    Path folder() {
      return existing.resolve(below);
    }

    @Override
    public String toString() {
      return folder().toString();
    }
  }

  /** A folder that the user names: any of it may be made. */
  static Place named(Path folder) {
    Path absolute = folder.toAbsolutePath();
    // The names as written: relativize would take "a/.." out before the walk
    // sees that "a" is missing.
    Path root = absolute.getRoot();
    Path below = absolute.getNameCount() == 0 ? Paths.get("") : absolute.subpath(0, absolute.getNameCount());
    return new Place(root, below, false);
  }

  /**
   * The per-user cache folder: %LOCALAPPDATA%\nolt01 on Windows, ~/Library/Caches/nolt01 on
   * macOS, $XDG_CACHE_HOME/nolt01 or ~/.cache/nolt01 elsewhere; null without an absolute home. A
   * relative XDG_CACHE_HOME is ignored, as the XDG rules say. The home (or the folder that holds
   * XDG_CACHE_HOME, or %LOCALAPPDATA%) is never made: without it this folder cannot be used.
   */
  static Place usual() {
    Path home = absolute(System.getProperty("user.home"));
    if (Platforms.isWindows()) {
      Path local = absolute(System.getenv("LOCALAPPDATA"));
      if (local != null) return new Place(local, Paths.get("nolt01"), true);
      return home == null ? null : new Place(home, Paths.get("AppData", "Local", "nolt01"), true);
    }
    if (Platforms.isMac()) {
      return home == null ? null : new Place(home, Paths.get("Library", "Caches", "nolt01"), false);
    }
    Path xdg = absolute(System.getenv("XDG_CACHE_HOME"));
    if (xdg != null && xdg.getParent() != null) {
      return new Place(xdg.getParent(), xdg.getFileName().resolve("nolt01"), false);
    }
    return home == null ? null : new Place(home, Paths.get(".cache", "nolt01"), false);
  }

  /**
   * The per-user fallback under java.io.tmpdir, null without an absolute one: nolt01-UID on POSIX
   * systems, where the uid tells users apart even when they have no name (as in a container that
   * runs under any uid), and nolt01-USER on Windows, whose temporary folder is the user's own.
   */
  static Place temporary() throws IOException {
    Path tmp = absolute(System.getProperty("java.io.tmpdir"));
    if (tmp == null) return null;
    String name;
    if (Platforms.isWindows()) {
      String user = System.getProperty("user.name", "").replaceAll("[^A-Za-z0-9._-]", "_");
      name = "nolt01-" + (user.isEmpty() ? "user" : user);
    } else {
      name = "nolt01-" + FolderRules.uid();
    }
    return new Place(tmp, Paths.get(name), false);
  }

  /**
   * A new folder of this JVM's own beside FALLBACK, whose name someone else took: made in one
   * step, owner-only, under a name no one could know beforehand.
   */
  static Place fresh(Place fallback) throws IOException {
    String prefix = fallback.below.toString() + "-";
    Path made =
        Platforms.isWindows()
            ? Files.createTempDirectory(fallback.existing, prefix, WindowsRules.jdk().ownerOnly())
            : Files.createTempDirectory(
                fallback.existing, prefix, PosixFilePermissions.asFileAttribute(FolderRules.ownerOnly()));
    if (!Platforms.isWindows()) Files.setPosixFilePermissions(made, FolderRules.ownerOnly());
    return new Place(fallback.existing, made.getFileName(), false);
  }

  private static Path absolute(String path) {
    if (path == null || path.isEmpty()) return null;
    try {
      Path p = Paths.get(path);
      return p.isAbsolute() ? p : null;
    } catch (RuntimeException e) {
      return null; // not a path on this system
    }
  }
}
