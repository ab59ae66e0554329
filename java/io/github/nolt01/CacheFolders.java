// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.nio.file.Path;
import java.nio.file.Paths;

/** Where the cache folder is when no property names one. */
final class CacheFolders {
  private CacheFolders() {}

  /**
   * The per-user cache folder: %LOCALAPPDATA%\nolt01 on Windows, ~/Library/Caches/nolt01 on
   * macOS, $XDG_CACHE_HOME/nolt01 or ~/.cache/nolt01 elsewhere; null without an absolute home. A relative XDG_CACHE_HOME is ignored,
   * as the XDG rules say.
   */
  static Path usual() {
    Path home = absolute(System.getProperty("user.home"));
    if (Platforms.isWindows()) {
      Path local = absolute(System.getenv("LOCALAPPDATA"));
      if (local != null) return local.resolve("nolt01");
      return home == null ? null : home.resolve("AppData").resolve("Local").resolve("nolt01");
    }
    if (Platforms.isMac()) {
      return home == null ? null : home.resolve("Library").resolve("Caches").resolve("nolt01");
    }
    Path xdg = absolute(System.getenv("XDG_CACHE_HOME"));
    if (xdg != null) return xdg.resolve("nolt01");
    return home == null ? null : home.resolve(".cache").resolve("nolt01");
  }

  /** The per-user fallback, nolt01-USER under java.io.tmpdir; null without an absolute one. */
  static Path temporary() {
    Path tmp = absolute(System.getProperty("java.io.tmpdir"));
    if (tmp == null) return null;
    String user = System.getProperty("user.name", "").replaceAll("[^A-Za-z0-9._-]", "_");
    return tmp.resolve("nolt01-" + (user.isEmpty() ? "user" : user));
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
