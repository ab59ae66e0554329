// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * A cache folder, EXISTING/BELOW: EXISTING must be there already (the home, the temporary folder),
 * and the folders of BELOW are made where missing. PROFILE says that on Windows EXISTING is one of
 * the user's own profile folders. Where each one is, the statics say.
 */
final class CacheFolder {
  final Path existing;
  final Path below;
  final boolean profile;
  // Whether it is the folder of this JVM's own that an earlier start made.
  boolean before;

  CacheFolder(Path existing, Path below, boolean profile) {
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

  /** A folder that the user names: any of it may be made. */
  static CacheFolder named(Path folder) {
    Path absolute = folder.toAbsolutePath();
    // The names as written: relativize would take "a/.." out before the walk
    // sees that "a" is missing.
    Path root = absolute.getRoot();
    Path below = absolute.getNameCount() == 0 ? Paths.get("") : absolute.subpath(0, absolute.getNameCount());
    return new CacheFolder(root, below, false);
  }

  /**
   * The per-user cache folder: %LOCALAPPDATA%\nolt01 on Windows, ~/Library/Caches/nolt01 on
   * macOS, $XDG_CACHE_HOME/nolt01 or ~/.cache/nolt01 elsewhere; null without an absolute home. A
   * relative XDG_CACHE_HOME is ignored, as the XDG rules say. The home (or the folder that holds
   * XDG_CACHE_HOME, or %LOCALAPPDATA%) is never made: without it this folder cannot be used.
   */
  static CacheFolder usual() {
    Path home = absolute(System.getProperty("user.home"));
    if (Platforms.isWindows()) {
      Path local = absolute(System.getenv("LOCALAPPDATA"));
      if (local != null) return new CacheFolder(local, Paths.get("nolt01"), true);
      return home == null ? null : new CacheFolder(home, Paths.get("AppData", "Local", "nolt01"), true);
    }
    if (Platforms.isMac()) {
      return home == null ? null : new CacheFolder(home, Paths.get("Library", "Caches", "nolt01"), false);
    }
    Path xdg = absolute(System.getenv("XDG_CACHE_HOME"));
    if (xdg != null && xdg.getParent() != null) {
      return new CacheFolder(xdg.getParent(), xdg.getFileName().resolve("nolt01"), false);
    }
    return home == null ? null : new CacheFolder(home, Paths.get(".cache", "nolt01"), false);
  }

  /**
   * The per-user fallback under java.io.tmpdir, null without an absolute one: nolt01-UID on POSIX
   * systems, where the uid tells users apart even when they have no name (as in a container that
   * runs under any uid), and nolt01-USER on Windows, whose temporary folder is the user's own.
   */
  static CacheFolder temporary() throws IOException {
    Path tmp = absolute(System.getProperty("java.io.tmpdir"));
    if (tmp == null) return null;
    String name;
    if (Platforms.isWindows()) {
      String user = System.getProperty("user.name", "").replaceAll("[^A-Za-z0-9._-]", "_");
      name = "nolt01-" + (user.isEmpty() ? "user" : user);
    } else {
      name = "nolt01-" + FolderRules.uid();
    }
    return new CacheFolder(tmp, Paths.get(name), false);
  }

  /**
   * How old a left-over must be before a start takes it for a killed JVM's where no lock can tell
   * (a folder being made, a temporary copy): a live start holds either for a moment only.
   */
  static final long LEFT_FOR_MILLIS = 60 * 60 * 1000L;

  /** Whether PATH (never a link's target) was last changed more than MILLIS ago. */
  static boolean olderThan(Path path, long millis) throws IOException {
    long changed = Files.getLastModifiedTime(path, LinkOption.NOFOLLOW_LINKS).toMillis();
    return System.currentTimeMillis() - changed > millis;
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
