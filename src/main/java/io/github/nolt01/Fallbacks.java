// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.io.IOException;
import java.nio.file.Path;
import java.util.List;

/**
 * Where the library goes when the per-user cache folder cannot be used: the per-user folder in the
 * temporary folder, then a folder of this JVM's own, and the error that names every folder tried
 * when none will do. A class apart from NoltLibrary, which every start loads and verifies: a start
 * with a usable cache folder never loads this one.
 */
final class Fallbacks {
  private Fallbacks() {}

  // The library for FILE, the jar's JAR, where the per-user cache folder
  // was refused, each refusal in TRIED; else the error, with every refusal.
  static Path library(String file, JarResources jar, List<String> tried) {
    CacheFolder fallback;
    try {
      fallback = CacheFolder.temporary();
    } catch (IOException e) {
      fallback = null;
    }
    if (fallback != null) {
      // Said once for the JVM: the library will be copied again after the
      // temporary folder is cleared.
      String said = "nolt01: cannot use the cache folder (" + tried.get(0) + "); using ";
      Path library =
          NoltLibrary.tryPlace(fallback, "the per-user folder in the temporary folder", file, jar, tried);
      if (library != null) {
        sayOnce(said + fallback);
        return library;
      }
      // Anyone may make an entry at that name first, and the user cannot
      // remove another's; nor is the user's own entry there always a folder
      // it may use (another user may have put the user's own file there).
      // Whatever is there, a folder of this JVM's own then takes its place;
      // also when nothing is there by now, since another user may remove an
      // entry of theirs just after the refusal.
      String why = takenBecause(fallback, tried.get(tried.size() - 1));
      CacheFolder fresh = null;
      try {
        fresh = JvmsOwnFolder.fresh(fallback);
      } catch (IOException | RuntimeException e) {
        NoltLibrary.refused("a new folder in " + fallback.existing, e, tried);
      }
      // One folder for the JVM, made and said once, whichever class loader
      // asks first.
      String what = fresh == null ? null
          : fresh.before ? "the folder made for this JVM alone" : "a folder made for this JVM alone";
      library = fresh == null ? null : NoltLibrary.tryPlace(fresh, what, file, jar, tried);
      if (library != null) {
        removedAtExit(library);
        if (fresh.before) return library;
        System.err.println(
            said + fresh + ", a folder for this JVM alone, removed when it exits: " + why);
        return library;
      }
      // Not one that other class loaders' files are in.
      if (fresh != null && !fresh.before) JvmsOwnFolder.giveUp(fresh);
    } else {
      tried.add("no temporary folder: java.io.tmpdir is not set, or not an absolute path");
      NoltLibrary.debug(tried.get(tried.size() - 1));
    }
    UnsatisfiedLinkError error = new UnsatisfiedLinkError(
        "nolt01 found no folder to put its library in; tried:\n  "
            + String.join("\n  ", tried)
            + "\nName a folder of your own with -D"
            + NoltLibrary.CACHE_PROPERTY
            + "=<folder>, or a library file with -D"
            + NoltLibrary.LIBRARY_PROPERTY
            + "=<file>");
    if (NoltLibrary.lastRefusal != null) error.initCause(NoltLibrary.lastRefusal);
    NoltLibrary.lastRefusal = null;
    throw error;
  }

  // The line that a copy of the loader in this JVM said last, for each
  // class loader's file that went to the temporary folder's per-user folder:
  // said once for the JVM, not once for each class loader (300 redeploys
  // said it 300 times), and again only where it says something else (another
  // folder, another reason). A program that resets the system properties
  // costs one line more.
  private static final String SAID = "io.github.nolt01.said";

  private static void sayOnce(String line) {
    synchronized (JvmWide.LOCK) {
      if (line.equals(System.getProperty(SAID))) return;
      System.setProperty(SAID, line);
    }
    System.err.println(line);
  }

  // Why the entry at FALLBACK's name, refused with the line REFUSED of
  // tried, is not used: whose it is when it is someone else's, else the
  // refusal itself.
  private static String takenBecause(CacheFolder fallback, String refused) {
    try {
      String other = FolderRules.otherOwner(fallback.folder());
      if (other != null) {
        return fallback + " belongs to " + other + ", who made it before this user could";
      }
    } catch (IOException e) {
      // gone since: the refusal says why
    }
    String prefix = fallback + ": ";
    return refused.startsWith(prefix) ? refused.substring(prefix.length()) : refused;
  }

  // The library in a folder of this JVM's own and its version folder:
  // removed at exit before the folder and its lock (registered first), the
  // file first (a mapped file may go).
  private static void removedAtExit(Path library) {
    library.getParent().toFile().deleteOnExit();
    library.toFile().deleteOnExit();
  }
}
