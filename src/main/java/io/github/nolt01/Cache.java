// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.channels.FileChannel;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.OpenOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

/**
 * The library's place in a cache folder: FOLDER/VERSION-SHA256PREFIX/FILE, written once by
 * whichever JVM gets there first, checked against its SHA-256 by every JVM, and replaced only in one
 * atomic step.
 */
final class Cache {
  private Cache() {}

  /**
   * The real path of the library named FILE in the cache folder PLACE, whose bytes the jar holds as
   * LIBRARY and whose SHA-256 the jar's list gives as SHA256: the file there when it is a plain file
   * of ours that is byte for byte the jar's copy, else a new copy, put in place only once its
   * SHA-256 is checked against the list; JAR names the jar in the message of a copy that is not.
   * What it made for a copy that failed, it removes.
   */
  static Path library(
      CacheFolder place, String file, byte[] library, String sha256, String jar)
      throws IOException {
    List<Path> made = new ArrayList<>();
    try {
      return library(place, file, library, sha256, jar, made);
    } catch (IOException | RuntimeException | Error e) {
      FolderRules.remove(made);
      throw e;
    }
  }

  /** The name of the version folder for a library of this SHA-256. */
  static String versionFolder(String sha256) {
    return NoltLibrary.VERSION + "-" + sha256.substring(0, 16);
  }

  private static Path library(
      CacheFolder place, String file, byte[] library, String sha256, String jar,
      List<Path> made)
      throws IOException {
    String version = versionFolder(sha256);
    // The deepest path made in the folder: a temporary copy's, with a number
    // as long as any a copy's name takes (CacheCopy's, the clock's, are 19
    // digits at most).
    String inside = version + "/" + file + ".18446744073709551615.tmp";
    Path base = FolderRules.ownFolder(place.existing, place.below, place.profile, inside, made);
    Path dir = FolderRules.ownChild(base, version, made);
    removeLeftCopies(dir);
    Path target = dir.resolve(file);
    // Comparing the bytes is as strict as comparing SHA-256s (no copy is
    // put in place unchecked) and far quicker for a JVM that has just
    // started: the jar's zip reading is native, a digest is not.
    boolean there = FolderRules.isOwnFile(target);
    if (there && Arrays.equals(library, read(target, library.length + 1))) {
      NoltLibrary.debug("found " + target + ", checked: byte for byte the jar's");
      return target;
    }
    return CacheCopy.write(dir, target, file, library, sha256, jar, there);
  }

  /**
   * Whether NAME is one that CacheCopy.createOwnerOnly gives a temporary copy: (lib)nolt01,
   * -loaderN or not, .so, .dylib or .dll, a dot, digits and .tmp. Plain string checks, not a regular expression:
   * this runs on every start, and a Pattern's first compile and match is interpreted code.
   */
  static boolean isTemporaryCopy(String name) {
    int at = name.startsWith("lib") ? 3 : 0;
    if (!name.startsWith("nolt01", at)) return false;
    at += 6;
    if (name.startsWith("-loader", at)) {
      int digits = digits(name, at + 7);
      if (digits == 0) return false;
      at += 7 + digits;
    }
    if (name.startsWith(".so.", at)) {
      at += 4;
    } else if (name.startsWith(".dll.", at)) {
      at += 5;
    } else if (name.startsWith(".dylib.", at)) {
      at += 7;
    } else {
      return false;
    }
    int digits = digits(name, at);
    return digits > 0 && name.length() == at + digits + 4 && name.endsWith(".tmp");
  }

  // How many ASCII digits NAME has from AT on.
  private static int digits(String name, int at) {
    int n = 0;
    while (at + n < name.length() && name.charAt(at + n) >= '0' && name.charAt(at + n) <= '9') n++;
    return n;
  }

  /**
   * Removes from the checked version folder DIR the temporary copies that JVMs killed between
   * writing and moving them left: each a plain file of this user's own (never a link, never
   * root's or anyone else's) named as the cache names them, that no one has changed for
   * CacheFolder.LEFT_FOR_MILLIS and that no JVM holds locked. A live JVM holds its copy for a
   * moment only, locked: so one in another JVM is kept by its lock, and one of another copy of the
   * loader in this JVM (whose lock a channel opened and closed here would end) is never that old.
   */
  static void removeLeftCopies(Path dir) {
    if (Platforms.isWindows()) return;
    // java.io.File's list, which the JVM has loaded already, not a
    // DirectoryStream's classes; the folder is checked, so no one else can
    // swap what it names.
    String[] names = dir.toFile().list();
    if (names == null) return;
    for (String name : names) {
      if (!isTemporaryCopy(name)) continue;
      Path copy = dir.resolve(name);
      try {
        if (!FolderRules.isUsersOwnFile(copy) || !CacheFolder.olderThan(copy, CacheFolder.LEFT_FOR_MILLIS)) {
          continue;
        }
        Set<OpenOption> options = new HashSet<>();
        options.add(StandardOpenOption.WRITE);
        options.add(LinkOption.NOFOLLOW_LINKS);
        try (FileChannel channel = FileChannel.open(copy, options)) {
          if (channel.tryLock() != null) Files.deleteIfExists(copy);
        }
      } catch (IOException | RuntimeException e) {
        // left as it is: a later start tries again
      }
    }
  }

  /**
   * Whether this process has a file named NAME mapped, in any folder, as Linux's /proc/self/maps
   * says: a library that the JVM loaded stays mapped until it is unloaded. True where the table
   * cannot be read, so that a caller takes another name.
   */
  static boolean mapped(String name) {
    byte[] table = mappings();
    return table == null || mapped(table, name);
  }

  /** What Linux's /proc/self/maps holds now, or null where it cannot be read. */
  static byte[] mappings() {
    try {
      return read(Paths.get("/proc/self/maps"), Integer.MAX_VALUE - 8);
    } catch (IOException | RuntimeException e) {
      return null;
    }
  }

  /**
   * The same over TABLE, written as /proc/self/maps writes it: each line ends with the path of the
   * file mapped, and " (deleted)" after it once the file was removed or replaced.
   */
  static boolean mapped(byte[] table, String name) {
    byte[] end = ("/" + name).getBytes(StandardCharsets.ISO_8859_1);
    for (int at = 0; at + end.length <= table.length; at++) {
      int i = 0;
      while (i < end.length && table[at + i] == end[i]) i++;
      if (i < end.length) continue;
      int after = at + end.length;
      if (after == table.length || table[after] == '\n' || startsWith(table, after, " (deleted)\n")) return true;
    }
    return false;
  }

  private static boolean startsWith(byte[] bytes, int at, String prefix) {
    if (at + prefix.length() > bytes.length) return false;
    for (int i = 0; i < prefix.length(); i++) if (bytes[at + i] != prefix.charAt(i)) return false;
    return true;
  }

  /** The name of the copy for the N-th class loader of a JVM (0 the first): each needs its own file. */
  static String copyName(String file, int n) {
    if (n == 0) return file;
    int dot = file.lastIndexOf('.');
    return file.substring(0, dot) + "-loader" + (n + 1) + file.substring(dot);
  }

  // FILE's bytes, at most MOST of them. Called only on a file in a checked
  // folder, which no one else can swap, so a plain FileInputStream (which
  // the JVM has loaded already) serves.
  static byte[] read(Path file, int most) throws IOException {
    try (InputStream in = new FileInputStream(file.toFile())) {
      byte[] buffer = new byte[Math.min(most, 1 << 16)];
      int n = 0;
      for (int r; n < most && (r = in.read(buffer, n, Math.min(buffer.length, most) - n)) > 0; ) {
        n += r;
        if (n == buffer.length && n < most) buffer = Arrays.copyOf(buffer, Math.min(most, 2 * n));
      }
      return n == buffer.length ? buffer : Arrays.copyOf(buffer, n);
    }
  }
}
