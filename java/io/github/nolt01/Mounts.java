// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;

/** Whether a folder can hold a library that the JVM maps executable: Linux's noexec mounts. */
final class Mounts {
  private Mounts() {}

  /** Why the folder at the real path REAL cannot hold a library, or null. */
  static String noexec(Path real) throws IOException {
    Path mountinfo = Paths.get("/proc/self/mountinfo");
    if (!"linux".equals(Platforms.os()) || !Files.isReadable(mountinfo)) {
      return null;
    }
    String folder = real.toString();
    String best = null;
    boolean noexec = false;
    String table = new String(Files.readAllBytes(mountinfo), StandardCharsets.ISO_8859_1);
    for (String line : table.split("\n")) {
      // id parent major:minor root mount-point options ...
      String[] fields = line.split(" ");
      if (fields.length < 6) continue;
      String point = unescape(fields[4]);
      boolean under =
          folder.equals(point) || folder.startsWith(point.endsWith("/") ? point : point + "/");
      if (under && (best == null || point.length() >= best.length())) {
        best = point;
        noexec = Arrays.asList(fields[5].split(",")).contains("noexec");
      }
    }
    return noexec ? "on a noexec mount (" + best + "), where a library cannot be mapped" : null;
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
