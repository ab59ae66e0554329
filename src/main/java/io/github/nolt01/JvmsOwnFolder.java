// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.io.IOException;
import java.nio.channels.FileChannel;
import java.nio.file.DirectoryIteratorException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.OpenOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.SecureRandom;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.SplittableRandom;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.Executor;
import java.util.function.Function;
import java.util.regex.Pattern;

/**
 * The folder of a JVM's own in the temporary folder, for when the per-user fallback there cannot
 * be used: made once per JVM, kept locked while the JVM runs, and removed by a later start once
 * the JVM that made it is gone. A class apart from CacheFolder, which every start loads and
 * verifies: only a start that needs such a folder loads this one.
 */
final class JvmsOwnFolder {
  private JvmsOwnFolder() {}

  /** The file in each folder of a JVM's own that the JVM keeps locked while it runs. */
  static final String LOCK = "nolt01.lock";

  // A folder of a JVM's own is made and locked under a staging name
  // (FALLBACK.new-N), which the cleaning of JVMs' folders (FALLBACK-N) does
  // not take, and only then moved to its name in one step: no start sees a
  // JVM's folder without its lock held.
  private static final String STAGING = ".new-";

  // The claim of a folder of this JVM's own, among what every copy of the
  // loader shares: a copy never opens another's lock file, since closing any
  // channel to a file ends every lock the JVM holds on it.
  private static String ownClaim(Path folder) {
    return "io.github.nolt01 folder " + folder;
  }

  // The folder of this JVM's own, once one is made: one for the JVM, however
  // many class loaders and copies of the loader ask, each of which finds it
  // here. The system property holds its name alone; what keeps its lock, and
  // the claim that tells this JVM's cleaning to pass it over, is held for the
  // JVM's life elsewhere (keptForTheJvmsLife). A program that replaces the
  // system properties whole makes the next copy that asks make another.
  private static final String JVMS_OWN = "io.github.nolt01.folder";

  // The lock and the claim of each folder this copy made, as kept for the
  // JVM's life: emptied when the folder is given up.
  private static final Map<Path, Object[]> HELD = new HashMap<>();

  // What a folder of a JVM's own holds besides its lock: version folders, and
  // in them library files (a class loader's copy, a temporary copy). Compiled
  // by the cleaning alone, not when the class is: every start, a filled
  // cache's too, initialises this class, and a first compile is interpreted.
  private static final class Names {
    static final Pattern VERSION = Pattern.compile("[0-9A-Za-z.+~_-]+-[0-9a-f]{16}");
    static final Pattern LIBRARY =
        Pattern.compile("(lib)?nolt01(-loader[0-9]+)?\\.(so|dylib|dll)(\\.[0-9]+\\.tmp)?");
  }

  // Made on the first folder of a JVM's own, not when the class is: every
  // start reads the cache's place here, and a start with a filled cache draws
  // on no SecureRandom (on Windows the DRBG, whose seed lists every network
  // adapter).
  private static final class Random {
    static final SecureRandom NUMBERS = new SecureRandom();
  }

  // The folder of this JVM's own in DIR, the temporary folder's real path,
  // for a fallback named NAME, that fresh made before for any copy of the
  // loader, while its lock is held (BEFORE set); else null. Its name, which
  // the system property holds, is that real path's, as it was made: the
  // temporary folder as named may pass through a link (on macOS it does,
  // /var being /private/var), and a folder looked for there is never found.
  private static CacheFolder jvmsOwn(Path dir, String name) {
    String own = System.getProperty(JVMS_OWN);
    if (own == null) return null;
    Path folder = Paths.get(own);
    Path parent = folder.getParent();
    if (parent == null
        || !parent.equals(dir)
        || !folder.getFileName().toString().startsWith(name + "-")
        || !JvmWide.claimed(ownClaim(folder))) {
      return null;
    }
    CacheFolder place = new CacheFolder(parent, folder.getFileName(), false);
    place.before = true;
    return place;
  }

  /**
   * The folder of this JVM's own beside FALLBACK, which cannot be used: the one made before
   * (BEFORE set), or else a new one, made in one step, owner-only, under a name no one could know
   * beforehand, and removed when the JVM exits. On POSIX systems it holds a lock file that the JVM
   * keeps locked while it runs, and those of its kind that JVMs killed before they could remove
   * them left (whose lock no one holds) are removed first.
   */
  static CacheFolder fresh(CacheFolder fallback) throws IOException {
    String name = fallback.below.toString();
    if (Platforms.isWindows()) {
      Path made = Files.createTempDirectory(fallback.existing, name + "-", WindowsRules.jdk().ownerOnly());
      made.toFile().deleteOnExit();
      return new CacheFolder(fallback.existing, made.getFileName(), false);
    }
    // Nothing is removed or made where another user could rename what is in
    // the folder (one that all may write and that is not sticky).
    Path dir = FolderRules.safeFolder(fallback.existing);
    synchronized (JvmWide.LOCK) {
      // Made once for the JVM, by whichever class loader's start comes first.
      CacheFolder before = jvmsOwn(dir, name);
      if (before != null) return before;
      removeLeftOvers(dir, name);
      Path staging =
          Files.createTempDirectory(
              dir, name + STAGING, PosixFilePermissions.asFileAttribute(FolderRules.ownerOnly()));
      FileChannel lock = null;
      Path made = null;
      try {
        Files.setPosixFilePermissions(staging, FolderRules.ownerOnly()); // whatever the umask
        lock = lock(staging);
        // A number of its own, not the staging name's, which others can see.
        do {
          made = dir.resolve(name + "-" + Long.toUnsignedString(Random.NUMBERS.nextLong()));
        } while (!JvmWide.claim(ownClaim(made)));
        Files.move(staging, made, StandardCopyOption.ATOMIC_MOVE);
        Object[] held = {lock, pooled(ownClaim(made))};
        HELD.put(made, held);
        keptForTheJvmsLife(held);
        System.setProperty(JVMS_OWN, made.toString());
        // Removed at exit after what goes in it, which is registered later.
        made.toFile().deleteOnExit();
        made.resolve(LOCK).toFile().deleteOnExit();
        return new CacheFolder(dir, made.getFileName(), false);
      } catch (IOException | RuntimeException e) {
        if (made != null) JvmWide.release(ownClaim(made));
        closeQuietly(lock);
        deleteQuietly(staging.resolve(LOCK));
        deleteQuietly(staging);
        throw e;
      }
    }
  }

  /** Removes what FRESH gave, which could not hold the library (emptied by then), and its lock. */
  static void giveUp(CacheFolder fresh) {
    Path folder = fresh.folder();
    deleteQuietly(folder.resolve(LOCK));
    deleteQuietly(folder);
    FileChannel lock = null;
    synchronized (JvmWide.LOCK) {
      Object[] held = HELD.remove(folder);
      if (held != null) {
        lock = (FileChannel) held[0];
        held[0] = null;
        held[1] = null;
      }
      JvmWide.release(ownClaim(folder));
      if (folder.toString().equals(System.getProperty(JVMS_OWN))) System.clearProperty(JVMS_OWN);
    }
    closeQuietly(lock);
  }

  // The string that JvmWide.claim put in the pool for NAME, no longer held
  // by this copy's JvmWide.CLAIMED: the caller holds it.
  private static String pooled(String name) {
    String pooled = name.intern();
    JvmWide.release(name);
    return pooled;
  }

  // Keeps HELD reachable until the JVM exits, from a place of the JDK's own
  // that holds nothing of this copy's: else a copy that is collected (an
  // application undeployed) would take with it the lock of the folder that
  // the JVM's other class loaders use, since its channel's file descriptor
  // is closed once it is unreachable. Not a static of a copy, which lives as
  // long as its class loader; not a shutdown hook, whose thread holds the
  // protection domains of the code that made it (up to Java 23) and so that
  // copy's class loader; not the system properties, which a program may
  // replace. A Cleaner's registration on a class that is never unloaded is
  // held by the Cleaner's thread (a thread of the JDK's own, with none of
  // the application's context) until the JVM exits, and never run; the task
  // registered must be a class of the JDK's own too: one that a completed
  // future hands an executor, which holds the future, and the future HELD.
  // Where no Cleaner can be had, HELD stays a static of this copy.
  private static void keptForTheJvmsLife(Object[] held) {
    final Runnable[] task = new Runnable[1];
    CompletableFuture.completedFuture(held).thenApplyAsync(Function.identity(), new Executor() {
      @Override
      public void execute(Runnable command) {
        task[0] = command;
      }
    });
    if (task[0] == null) return;
    try {
      try {
        Class<?> cleaner = Class.forName("java.lang.ref.Cleaner");
        Object one = cleaner.getMethod("create").invoke(null);
        cleaner.getMethod("register", Object.class, Runnable.class).invoke(one, String.class, task[0]);
      } catch (ClassNotFoundException e) {
        // Java 8
        Class.forName("sun.misc.Cleaner").getMethod("create", Object.class, Runnable.class)
            .invoke(null, String.class, task[0]);
      }
    } catch (ReflectiveOperationException | RuntimeException | LinkageError e) {
      // kept by HELD, as long as this copy lives
    }
  }

  // The lock file of the new folder FOLDER, made and locked.
  private static FileChannel lock(Path folder) throws IOException {
    Set<OpenOption> options = new HashSet<>();
    options.add(StandardOpenOption.CREATE_NEW);
    options.add(StandardOpenOption.WRITE);
    options.add(LinkOption.NOFOLLOW_LINKS);
    FileChannel channel =
        FileChannel.open(
            folder.resolve(LOCK),
            options,
            PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rw-------")));
    try {
      // Whatever the umask: a later start opens it to be written, to lock it.
      Files.setPosixFilePermissions(folder.resolve(LOCK), PosixFilePermissions.fromString("rw-------"));
      if (channel.tryLock() != null) return channel;
      throw new IOException(folder.resolve(LOCK) + " is locked by another process");
    } catch (IOException | RuntimeException e) {
      closeQuietly(channel);
      throw e;
    }
  }

  /**
   * How many of the entries named as the cleaning takes them one start looks at, at most: picked
   * at random among those in the temporary folder, so that what others put there (a flood of
   * entries at those names) costs a start no more than this, and cannot hide a dead JVM's folder
   * from every later start.
   */
  static final int LOOKED_AT_PER_START = 32;

  /**
   * How many entries of the temporary folder one start reads, at most, to find those: what
   * others put there costs a start no more than this, however many. A flood of more than this
   * may keep a dead JVM's folder that lies past it, in the folder's order, from the cleaning
   * while the flood lasts: a folder of the user's alone, which only takes room.
   */
  static final int READ_PER_START = 4096;

  /** What one cleaning read and looked at. */
  static final class Swept {
    final int read;
    final int looked;

    Swept(int read, int looked) {
      this.read = read;
      this.looked = looked;
    }
  }

  /**
   * Removes what JVMs killed before they could remove it left in DIR: each folder NAME-N (a JVM's
   * folder) that is a plain folder of this user's, 0700, whose lock file no JVM holds locked, and
   * each NAME.new-N (a folder being made) of the same kind that is more than CacheFolder.LEFT_FOR_MILLIS old;
   * of those names, LOOKED_AT_PER_START at most, at random among those of the first
   * READ_PER_START entries. A JVM's folder without a lock file is passed over: the cache never
   * leaves one.
   */
  static Swept removeLeftOvers(Path dir, String name) {
    String jvms = name + "-";
    String staging = name + STAGING;
    // The names read one at a time, each of those named so kept or not as
    // it comes (a reservoir as large as the bound, every one of them as
    // likely to be in it): what others put in the folder, however many
    // entries, costs a start their reading, never the memory to hold them
    // all (java.io.File's list, which makes them all at once, failed a
    // start with a heap of 64 MB over a million entries).
    String[] picked = new String[LOOKED_AT_PER_START];
    int found = 0;
    int read = 0;
    SplittableRandom random = new SplittableRandom(Random.NUMBERS.nextLong());
    try (DirectoryStream<Path> entries = Files.newDirectoryStream(dir)) {
      for (Path path : entries) {
        if (read++ == READ_PER_START) break;
        String entry = path.getFileName().toString();
        if (!numbered(entry, jvms) && !numbered(entry, staging)) continue;
        int slot = found < picked.length ? found : random.nextInt(found + 1);
        if (slot < picked.length) picked[slot] = entry;
        found++;
      }
    } catch (IOException | DirectoryIteratorException e) {
      // what was read so far
    }
    int looked = Math.min(found, picked.length);
    for (int i = 0; i < looked; i++) {
      String entry = picked[i];
      Path folder = dir.resolve(entry);
      if (JvmWide.claimed(ownClaim(folder))) continue;
      try {
        removeIfLeft(folder, entry.startsWith(staging));
      } catch (IOException | RuntimeException e) {
        // left as it is: a later start tries again
      }
    }
    return new Swept(Math.min(read, READ_PER_START), looked);
  }

  // Whether ENTRY is PREFIX and one or more ASCII digits.
  private static boolean numbered(String entry, String prefix) {
    if (!entry.startsWith(prefix) || entry.length() == prefix.length()) return false;
    for (int i = prefix.length(); i < entry.length(); i++) {
      if (entry.charAt(i) < '0' || entry.charAt(i) > '9') return false;
    }
    return true;
  }

  private static void removeIfLeft(Path folder, boolean staging) throws IOException {
    if (!FolderRules.isPrivateFolder(folder)) return;
    Path lockFile = folder.resolve(LOCK);
    if (staging) {
      if (!CacheFolder.olderThan(folder, CacheFolder.LEFT_FOR_MILLIS)) return;
      if (Files.notExists(lockFile, LinkOption.NOFOLLOW_LINKS)) {
        deleteIfEmpty(folder);
        return;
      }
    }
    // A plain file: opening a fifo to write it would wait for a reader.
    if (!Files.isRegularFile(lockFile, LinkOption.NOFOLLOW_LINKS)) return;
    Set<OpenOption> options = new HashSet<>();
    options.add(StandardOpenOption.WRITE);
    options.add(LinkOption.NOFOLLOW_LINKS);
    try (FileChannel channel = FileChannel.open(lockFile, options)) {
      // A live JVM's. A folder is locked before it has its name, so an
      // unlocked one here is a dead JVM's; another start may have removed
      // this lock file since it was opened: then it removed all that goes
      // below too, and no folder name is used twice.
      if (channel.tryLock() == null) return;
      // Only what the cache puts there: anything else keeps the folder.
      for (Path version : list(folder, Names.VERSION)) {
        if (!FolderRules.isPrivateFolder(version)) continue;
        for (Path file : list(version, Names.LIBRARY)) {
          if (Files.isRegularFile(file, LinkOption.NOFOLLOW_LINKS)) Files.deleteIfExists(file);
        }
        deleteIfEmpty(version);
      }
      Files.deleteIfExists(lockFile);
      deleteIfEmpty(folder);
    }
  }

  /** The entries of DIR whose names are NAMES; none where it cannot be read. */
  static List<Path> list(Path dir, Pattern names) {
    List<Path> found = new ArrayList<>();
    try (DirectoryStream<Path> entries =
        Files.newDirectoryStream(dir, e -> names.matcher(e.getFileName().toString()).matches())) {
      for (Path e : entries) found.add(e);
    } catch (IOException | DirectoryIteratorException e) {
      // what was read so far
    }
    return found;
  }

  private static void deleteIfEmpty(Path folder) {
    try {
      Files.deleteIfExists(folder);
    } catch (IOException e) {
      // not empty: something the cache did not put there
    }
  }

  private static void deleteQuietly(Path path) {
    try {
      Files.deleteIfExists(path);
    } catch (IOException e) {
      // not empty, or gone: the user's own either way
    }
  }

  private static void closeQuietly(FileChannel channel) {
    if (channel == null) return;
    try {
      channel.close();
    } catch (IOException e) {
      // the lock ends with the channel either way
    }
  }
}
