// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Deque;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * Which folders may hold the library that a JVM is about to map into its process: only those that
 * no other user can change, from the root down to the file.
 *
 * <p>On POSIX systems every folder of the real path must belong to root or to this JVM's user and
 * be writable by neither group nor others; above the cache folder a sticky folder ({@code /tmp})
 * that others can write is allowed, since the entry on the way in it is the user's or root's too,
 * and no one else may rename or remove that. A symbolic link on the way is followed only when it
 * belongs to the user or root, and the path handed on is the real one, without links, so that a
 * link changed afterwards changes nothing. Missing folders are made only once the whole path is
 * known to be usable, and never at or above the folder that must exist already (the home, say).
 * Windows has its own rules, in {@link WindowsRules}.
 */
final class FolderRules {
  private FolderRules() {}

  private static final int STICKY = 01000;
  private static final int GROUP_OR_OTHERS_WRITE = 020 | 02;
  private static final int MAX_LINKS = 40;
  private static final int NAME_MAX = 255;

  private static Integer uid;

  /**
   * The real path of EXISTING/BELOW once every folder on its way passed the rules: EXISTING must be
   * there already, and the folders of BELOW that are missing are made owner-only, each added to
   * MADE; PROFILE says that on Windows EXISTING is one of the user's own profile folders. INSIDE is
   * the deepest path the cache will make in the folder, which must fit too.
   */
  static Path ownFolder(Path existing, Path below, boolean profile, String inside, List<Path> made)
      throws IOException {
    if (Platforms.isWindows()) {
      return WindowsRules.jdk().folder(existing.toAbsolutePath(), below, profile, inside, made);
    }
    Path absolute = existing.toAbsolutePath();
    Path start = walk(absolute.getRoot(), names(absolute), false, inside, made);
    Path real = walk(start, names(below), true, inside, made);
    onlyMine(real, attributes(real));
    return real;
  }

  /**
   * The real path of the folder DIR (POSIX only), once every folder down to it passed the rules and
   * DIR itself lets no one else rename what is in it: sticky, or written by no one else.
   */
  static Path safeFolder(Path dir) throws IOException {
    Path absolute = dir.toAbsolutePath();
    Path real = walk(absolute.getRoot(), names(absolute), false, "", new ArrayList<>());
    openFolder(real, attributes(real));
    return real;
  }

  /** The folder NAME in the checked folder DIR, made owner-only where missing (added to MADE). */
  static Path ownChild(Path dir, String name, List<Path> made) throws IOException {
    Path child = dir.resolve(name);
    if (Platforms.isWindows()) return WindowsRules.jdk().child(child, made);
    Map<String, Object> a = attributesIfThere(child);
    if (a == null) a = make(child, made);
    if (isLink(a)) throw new IOException(child + " is a symbolic link, which is not followed here");
    if (!isFolder(a)) throw new IOException(child + " is not a folder");
    onlyMine(child, a);
    return child;
  }

  /**
   * Whether FILE, in a checked folder, is a plain file (not a link, never followed) that no one but
   * its owner, the user or root, can write.
   */
  static boolean isOwnFile(Path file) throws IOException {
    if (Platforms.isWindows()) return WindowsRules.jdk().isOwnFile(file);
    Map<String, Object> a = attributesIfThere(file);
    return a != null
        && (mode(a) & TYPE) == REGULAR
        && ownedByUs(a)
        && (mode(a) & GROUP_OR_OTHERS_WRITE) == 0;
  }

  /** Whether FILE (never a link's target) is a plain file of this user's own, not root's. */
  static boolean isUsersOwnFile(Path file) throws IOException {
    Map<String, Object> a = attributesIfThere(file);
    return a != null && (mode(a) & TYPE) == REGULAR && (Integer) a.get("uid") == uid();
  }

  /**
   * Who owns the entry at PATH (never a link's target), when it is there and is not this user's:
   * "alice (uid 1001)", or "uid 1001" where the system has no name for it; else null.
   */
  static String otherOwner(Path path) throws IOException {
    if (Platforms.isWindows()) return WindowsRules.jdk().otherOwner(path);
    Map<String, Object> a = attributesIfThere(path);
    return a == null || (Integer) a.get("uid") == uid() ? null : who(path, a);
  }

  // By index, not with the Path's iterator, a class that the JDK's
  // class-data archive lacks.
  private static Deque<String> names(Path path) {
    Deque<String> names = new ArrayDeque<>();
    for (int i = 0; i < path.getNameCount(); i++) names.addLast(path.getName(i).toString());
    return names;
  }

  // Follows NAMES from the checked folder START one at a time, resolving each
  // link by hand so that every folder and link on the way is seen and checked.
  // The first missing name ends the walk: with MAY_MAKE the rest is made, once
  // it is known to be plain names that fit; without, it is an error.
  private static Path walk(Path start, Deque<String> names, boolean mayMake, String inside,
      List<Path> made) throws IOException {
    Path root = start.getRoot();
    Path real = start;
    Map<String, Object> here = attributes(real);
    if (real.equals(root)) owner(real, here);
    int links = 0;
    while (!names.isEmpty()) {
      String name = names.removeFirst();
      if (name.isEmpty() || name.equals(".")) continue;
      if (name.equals("..")) {
        if (real.getParent() != null) {
          real = real.getParent();
          here = attributes(real);
        }
        continue;
      }
      Path next = real.resolve(name);
      openFolder(real, here);
      Map<String, Object> a = attributesIfThere(next);
      if (a == null) {
        if (!mayMake) throw new IOException(next + " does not exist, and nolt01 does not make it");
        names.addFirst(name);
        return makeAll(real, here, names, inside, made);
      }
      if (isLink(a)) {
        ownLink(next, a);
        if (++links > MAX_LINKS) throw new IOException(next + ": too many symbolic links");
        Path target = Files.readSymbolicLink(next);
        Deque<String> front = names(target);
        while (!front.isEmpty()) names.addFirst(front.removeLast());
        if (target.isAbsolute()) {
          real = root;
          here = attributes(real);
        }
        continue;
      }
      owner(next, a);
      if (!isFolder(a)) throw new IOException(next + " is not a folder");
      real = next;
      here = a;
    }
    fits(real, inside);
    return real;
  }

  // The missing folders NAMES below the checked folder DIR: checked as a
  // whole first (plain names, a path that fits), then made one by one.
  private static Path makeAll(Path dir, Map<String, Object> d, Deque<String> names, String inside,
      List<Path> made) throws IOException {
    Path target = dir;
    for (String name : names) {
      if (name.isEmpty() || name.equals(".")) continue;
      if (name.equals("..")) {
        throw new IOException(
            "cannot make " + target + ": it does not exist, and the path goes on with \"..\" from it");
      }
      target = target.resolve(name);
    }
    fits(target, inside);
    Path real = dir;
    Map<String, Object> here = d;
    for (String name : names) {
      if (name.isEmpty() || name.equals(".")) continue;
      Path next = real.resolve(name);
      openFolder(real, here);
      Map<String, Object> a = make(next, made);
      owner(next, a);
      if (!isFolder(a)) throw new IOException(next + " is not a folder");
      real = next;
      here = a;
    }
    return real;
  }

  // The system's limits on a path and on a name in it, checked on FOLDER/INSIDE
  // before anything is made: a path too long fails only at the deepest folder.
  private static void fits(Path folder, String inside) throws IOException {
    int pathMax = Platforms.isMac() ? 1024 : 4096;
    Path deepest = folder.resolve(inside);
    if (bytes(deepest.toString()) >= pathMax) {
      throw new IOException(
          folder + " is too long a path for the library's files in it (the system takes "
              + (pathMax - 1) + " bytes)");
    }
    for (int i = 0; i < deepest.getNameCount(); i++) {
      if (bytes(deepest.getName(i).toString()) > NAME_MAX) {
        throw new IOException(folder + " has a name longer than " + NAME_MAX + " bytes");
      }
    }
  }

  private static int bytes(String s) {
    return s.getBytes(StandardCharsets.UTF_8).length;
  }

  // A folder that others can write, and that is not sticky, lets them rename
  // whatever is in it: nothing below it is looked at, or made.
  private static void openFolder(Path dir, Map<String, Object> d) throws IOException {
    int mode = mode(d);
    if ((mode & GROUP_OR_OTHERS_WRITE) != 0 && (mode & STICKY) == 0) {
      throw new IOException(
          dir
              + " can be written by group or others ("
              + permissions(mode)
              + "): another user could swap what is in it");
    }
  }

  // A link is followed only where we or root made it.
  private static void ownLink(Path link, Map<String, Object> a) throws IOException {
    if (!ownedByUs(a)) {
      throw new IOException(
          link
              + " is a symbolic link of "
              + who(link, a)
              + ": someone else made it, so it is not followed; it is theirs to remove (or root's)");
    }
  }

  private static void owner(Path folder, Map<String, Object> a) throws IOException {
    if (!ownedByUs(a)) {
      throw new IOException(
          folder
              + " belongs to "
              + who(folder, a)
              + ", neither this user (uid "
              + uid()
              + ") nor root: someone else made it, so it is not used; name a folder of your own"
              + " instead");
    }
  }

  // The cache folder and the version folder: no sticky exception, since the
  // library's own entries go there.
  private static void onlyMine(Path folder, Map<String, Object> a) throws IOException {
    owner(folder, a);
    int mode = mode(a);
    if ((mode & GROUP_OR_OTHERS_WRITE) != 0) {
      throw new IOException(
          folder
              + " can be written by group or others ("
              + permissions(mode)
              + "): another user could swap the library");
    }
  }

  // "alice (uid 1001)", or "uid 1001" for an id the system has no name for.
  private static String who(Path path, Map<String, Object> a) {
    String id = Integer.toString((Integer) a.get("uid"));
    try {
      String name =
          ((UserPrincipal) Files.getAttribute(path, "unix:owner", LinkOption.NOFOLLOW_LINKS))
              .getName();
      if (!name.equals(id)) return name + " (uid " + id + ")";
    } catch (IOException | RuntimeException e) {
      // gone, or no name to be had: the number says it
    }
    return "uid " + id;
  }

  /** rwx------, for what the cache makes; asked for only when it makes something. */
  static Set<PosixFilePermission> ownerOnly() {
    return PosixFilePermissions.fromString("rwx------");
  }

  // Makes the folder PATH owner-only and adds it to MADE; one that another
  // JVM made at the same moment is checked like any other.
  private static Map<String, Object> make(Path path, List<Path> made) throws IOException {
    try {
      Files.createDirectory(path, PosixFilePermissions.asFileAttribute(ownerOnly()));
      made.add(path);
      Files.setPosixFilePermissions(path, ownerOnly()); // whatever the umask
    } catch (IOException e) {
      if (e instanceof AccessDeniedException) {
        throw new IOException("cannot make " + path + ": permission denied");
      }
      // One that is there already is checked by the caller.
      if (!(e instanceof FileAlreadyExistsException)) throw e;
    }
    return attributes(path);
  }

  /**
   * Whether PATH (never a link's target) is a plain folder of this user's own, not root's, that
   * only the user may use: mode 0700, as the cache makes its folders.
   */
  static boolean isPrivateFolder(Path path) throws IOException {
    Map<String, Object> a = attributesIfThere(path);
    return a != null
        && isFolder(a)
        && (Integer) a.get("uid") == uid()
        && (mode(a) & 07777) == 0700;
  }

  /** Removes the folders in MADE, the last first, where they are still empty. */
  static void remove(List<Path> made) {
    for (int i = made.size() - 1; i >= 0; i--) {
      try {
        Files.deleteIfExists(made.get(i));
      } catch (IOException e) {
        // not empty (another JVM's file), or not ours to remove now: left
      }
    }
  }

  // The same, or null where nothing is there.
  private static Map<String, Object> attributesIfThere(Path path) throws IOException {
    try {
      return attributes(path);
    } catch (IOException e) {
      if (e instanceof NoSuchFileException) return null;
      throw e;
    }
  }

  // The exceptions of these calls are told apart with instanceof, not by
  // catch clauses of their own, here and in make: the verifier loads every
  // class that a catch clause names when it verifies this class, on every
  // start, and these come from the JDK's module image, not its class-data
  // archive. A catch clause of IOException or RuntimeException loads nothing
  // more.
  private static Map<String, Object> attributes(Path path) throws IOException {
    try {
      return Files.readAttributes(path, "unix:mode,uid", LinkOption.NOFOLLOW_LINKS);
    } catch (IOException e) {
      if (e instanceof AccessDeniedException) {
        throw new IOException("cannot look at " + path + ": permission denied");
      }
      throw e;
    } catch (RuntimeException e) {
      if (e instanceof UnsupportedOperationException || e instanceof IllegalArgumentException) {
        throw new IOException("cannot read the owner and mode of " + path + ": " + e.getMessage());
      }
      throw e;
    }
  }

  private static boolean ownedByUs(Map<String, Object> a) throws IOException {
    int owner = (Integer) a.get("uid");
    return owner == 0 || owner == uid();
  }

  // The file's type, from the same mode: one attribute the fewer to ask for.
  private static final int TYPE = 0170000;
  private static final int FOLDER = 0040000;
  private static final int LINK = 0120000;
  private static final int REGULAR = 0100000;

  private static boolean isLink(Map<String, Object> a) {
    return (mode(a) & TYPE) == LINK;
  }

  private static boolean isFolder(Map<String, Object> a) {
    return (mode(a) & TYPE) == FOLDER;
  }

  private static int mode(Map<String, Object> a) {
    return (Integer) a.get("mode");
  }

  static String permissions(int mode) {
    StringBuilder s = new StringBuilder(String.format("%04o ", mode & 07777));
    String letters = "rwxrwxrwx";
    for (int i = 0; i < 9; i++) s.append((mode & (0400 >> i)) != 0 ? letters.charAt(i) : '-');
    return s.toString();
  }

  // The user this JVM runs as, which no property can change: on Linux the
  // owner of /proc/self; elsewhere the owner of a file it makes.
  static synchronized int uid() throws IOException {
    if (uid == null) {
      Path self = Paths.get("/proc/self");
      if (Files.isDirectory(self)) {
        uid = (Integer) Files.getAttribute(self, "unix:uid");
      } else {
        Path probe = OwnerProbe.make();
        try {
          uid = (Integer) Files.getAttribute(probe, "unix:uid", LinkOption.NOFOLLOW_LINKS);
        } finally {
          Files.deleteIfExists(probe);
        }
      }
    }
    return uid;
  }
}
