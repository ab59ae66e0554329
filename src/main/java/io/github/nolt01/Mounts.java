// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

/** Whether a folder can hold a library that the JVM maps executable: Linux's noexec mounts. */
final class Mounts {
  private Mounts() {}

  /** Why the folder at the real path REAL cannot hold a library, or null. */
  static String noexec(Path real) throws IOException {
    Path mountinfo = Paths.get("/proc/self/mountinfo");
    if (!"linux".equals(Platforms.os()) || !Files.isReadable(mountinfo)) {
      return null;
    }
    String table = new String(Files.readAllBytes(mountinfo), StandardCharsets.ISO_8859_1);
    return noexec(table, real.toString());
  }

  /**
   * The same for FOLDER over TABLE, written as /proc/self/mountinfo writes it. The mount that holds
   * a path is found as the system finds it: from the root mount into the mount at the shallowest
   * point on the way, and so on down. The deepest mount point is not enough: a mount hidden under a
   * later one over a folder above it holds nothing that can be reached, and the table's order is
   * not the order of mounting. A mount stacked on another at the same point has that one as its
   * parent, so the later of the two is reached last and decides.
   */
  static String noexec(String table, String folder) {
    List<String[]> mounts = new ArrayList<>();
    Set<String> ids = new HashSet<>();
    for (String line : table.split("\n")) {
      // id parent major:minor root mount-point options ...
      String[] fields = line.split(" ");
      if (fields.length < 6) continue;
      fields[4] = unescape(fields[4]);
      mounts.add(fields);
      ids.add(fields[0]);
    }
    String[] at = null;
    // Each step goes one mount deeper, so a table that loops ends too.
    for (int depth = 0; depth <= mounts.size(); depth++) {
      String[] next = null;
      for (String[] m : mounts) {
        boolean child = at == null ? !ids.contains(m[1]) : m[1].equals(at[0]);
        if (child && holds(m[4], folder) && (next == null || m[4].length() <= next[4].length())) {
          next = m;
        }
      }
      if (next == null) break;
      at = next;
    }
    if (at == null) return null;
    boolean noexec = Arrays.asList(at[5].split(",")).contains("noexec");
    return noexec ? "on a noexec mount (" + at[4] + "), where a library cannot be mapped" : null;
  }

  // Whether FOLDER is the mount point POINT or in it: /x/ab holds /x/ab/c, never /x/abc.
  private static boolean holds(String point, String folder) {
    return folder.equals(point) || folder.startsWith(point.endsWith("/") ? point : point + "/");
  }

  // mountinfo writes a space, a tab, a newline and a backslash as \ooo.
  static String unescape(String field) {
    StringBuilder out = new StringBuilder();
    for (int i = 0; i < field.length(); i++) {
      char c = field.charAt(i);
      if (c == '\\' && i + 3 < field.length()) {
        try {
          out.append((char) Integer.parseInt(field.substring(i + 1, i + 4), 8));
          i += 3;
          continue;
        } catch (NumberFormatException e) {
          // not an escape: kept as it is
        }
      }
      out.append(c);
    }
    return out.toString();
  }
}
