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
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Properties;
import java.util.Set;
import java.util.regex.Pattern;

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

  /** The file in each folder of a JVM's own that the JVM keeps locked while it runs. */
  static final String LOCK = "nolt01.lock";

  // The names of this JVM's own folders, "/a/b/", JVM-wide as the copies of
  // this class are: a copy never opens another's lock file, since closing any
  // channel to a file ends every lock the JVM holds on it.
  private static final String OWN = "io.github.nolt01.NoltLibrary.ownFolders";

  // The locks of this copy's folders, held until the JVM exits.
  private static final Map<Path, FileChannel> HELD = new HashMap<>();

  // What a folder of a JVM's own holds besides its lock: version folders, and
  // in them library files (a class loader's copy, a temporary copy).
  private static final Pattern VERSION = Pattern.compile("[0-9A-Za-z.+~_-]+-[0-9a-f]{16}");
  private static final Pattern LIBRARY =
      Pattern.compile("(lib)?nolt01(-loader[0-9]+)?\\.(so|dylib|dll)(\\.[0-9]+\\.tmp)?");

  /**
   * A new folder of this JVM's own beside FALLBACK, which cannot be used: made in one step,
   * owner-only, under a name no one could know beforehand, and removed when the JVM exits. On
   * POSIX systems it holds a lock file that the JVM keeps locked while it runs, and those of its
   * kind that JVMs killed before they could remove them left (whose lock no one holds) are removed
   * first.
   */
  static Place fresh(Place fallback) throws IOException {
    String prefix = fallback.below.toString() + "-";
    if (Platforms.isWindows()) {
      Path made = Files.createTempDirectory(fallback.existing, prefix, WindowsRules.jdk().ownerOnly());
      made.toFile().deleteOnExit();
      return new Place(fallback.existing, made.getFileName(), false);
    }
    // Nothing is removed or made where another user could rename what is in
    // the folder (one that all may write and that is not sticky).
    Path dir = FolderRules.safeFolder(fallback.existing);
    Properties properties = System.getProperties();
    synchronized (properties) {
      String own = properties.getProperty(OWN, "/");
      removeLeftOvers(dir, prefix, own);
      for (int attempt = 1; ; attempt++) {
        Path made =
            Files.createTempDirectory(
                dir,
                prefix,
                PosixFilePermissions.asFileAttribute(FolderRules.ownerOnly()));
        Files.setPosixFilePermissions(made, FolderRules.ownerOnly()); // whatever the umask
        FileChannel lock = lock(made);
        if (lock != null) {
          HELD.put(made, lock);
          properties.setProperty(OWN, own + made.getFileName() + "/");
          // Removed at exit after what goes in it, which is registered later.
          made.toFile().deleteOnExit();
          made.resolve(LOCK).toFile().deleteOnExit();
          return new Place(dir, made.getFileName(), false);
        }
        // Another start took it for a dead JVM's between the two steps, and
        // removes it.
        if (attempt == 3) {
          throw new IOException("cannot lock a new folder in " + dir + ": " + made);
        }
      }
    }
  }

  /** Removes what FRESH gave, which could not hold the library (emptied by then), and its lock. */
  static void giveUp(Place fresh) {
    Path folder = fresh.folder();
    try {
      Files.deleteIfExists(folder.resolve(LOCK));
      Files.deleteIfExists(folder);
    } catch (IOException e) {
      // not empty, or gone: the user's own either way
    }
    FileChannel lock;
    synchronized (System.getProperties()) {
      lock = HELD.remove(folder);
    }
    closeQuietly(lock);
  }

  // The lock file of the new folder FOLDER, made and locked; null where
  // another start locked it first.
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
    } catch (IOException | RuntimeException e) {
      closeQuietly(channel);
      throw e;
    }
    closeQuietly(channel);
    return null;
  }

  // The folders PREFIX* in DIR that a JVM killed before it could remove them
  // left: each a plain folder of this user's, 0700, whose lock file no JVM
  // holds locked. A folder without a lock file is passed over: a JVM may be
  // about to lock it.
  private static void removeLeftOvers(Path dir, String prefix, String own) {
    for (Path folder : list(dir, prefix)) {
      if (own.contains("/" + folder.getFileName() + "/")) continue;
      try {
        removeIfLeft(folder);
      } catch (IOException | RuntimeException e) {
        // left as it is: a later start tries again
      }
    }
  }

  private static void removeIfLeft(Path folder) throws IOException {
    if (!FolderRules.isPrivateFolder(folder)) return;
    Path lockFile = folder.resolve(LOCK);
    // A plain file: opening a fifo to write it would wait for a reader.
    if (!Files.isRegularFile(lockFile, LinkOption.NOFOLLOW_LINKS)) return;
    Set<OpenOption> options = new HashSet<>();
    options.add(StandardOpenOption.WRITE);
    options.add(LinkOption.NOFOLLOW_LINKS);
    try (FileChannel channel = FileChannel.open(lockFile, options)) {
      // A live JVM's. Another start may have removed this lock file since it
      // was opened: then it removed all that goes below too, and no folder
      // name is used twice, so no one else's lock file can be here now.
      if (channel.tryLock() == null) return;
      // Only what the cache puts there: anything else keeps the folder.
      for (Path version : list(folder, "")) {
        if (!VERSION.matcher(version.getFileName().toString()).matches()
            || !FolderRules.isPrivateFolder(version)) {
          continue;
        }
        for (Path file : list(version, "")) {
          if (LIBRARY.matcher(file.getFileName().toString()).matches()) Files.deleteIfExists(file);
        }
        deleteIfEmpty(version);
      }
      Files.deleteIfExists(lockFile);
      deleteIfEmpty(folder);
    }
  }

  // The entries of DIR whose names start with PREFIX; none where it cannot be read.
  private static List<Path> list(Path dir, String prefix) {
    List<Path> found = new ArrayList<>();
    try (DirectoryStream<Path> entries =
        Files.newDirectoryStream(dir, e -> e.getFileName().toString().startsWith(prefix))) {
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

  private static void closeQuietly(FileChannel channel) {
    if (channel == null) return;
    try {
      channel.close();
    } catch (IOException e) {
      // the lock ends with the channel either way
    }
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
