// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.io.IOException;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.AclEntry;
import java.nio.file.attribute.AclEntryFlag;
import java.nio.file.attribute.AclEntryPermission;
import java.nio.file.attribute.AclEntryType;
import java.nio.file.attribute.AclFileAttributeView;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.util.ArrayDeque;
import java.util.Collections;
import java.util.Deque;
import java.util.EnumSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * Which folders may hold the library that a JVM is about to map into its process: only those that
 * no other user can change, from the root down to the file.
 *
 * <p>On POSIX systems every folder of the real path must belong to root or to this JVM's user and
 * be writable by neither group nor others; above the cache folder a sticky folder ({@code /tmp})
 * that others can write is allowed when its entry belongs to the user or root, since no one else
 * may rename or remove that entry. A symbolic link on the way is followed only when it belongs to
 * the user or root, and the path handed on is the real one, without links, so that a link changed
 * afterwards changes nothing. On Windows a folder must not be a reparse point, and a folder that is
 * not one of the user's profile folders must belong to the user and let no one else write it.
 */
final class FolderRules {
  private FolderRules() {}

  private static final int STICKY = 01000;
  private static final int GROUP_OR_OTHERS_WRITE = 020 | 02;
  private static final int MAX_LINKS = 40;

  private static Integer uid;
  private static UserPrincipal windowsUser;

  /**
   * The real path of FOLDER, made owner-only where missing, once every folder on its way passed the
   * rules; PROFILE says that on Windows it is one of the user's own profile folders.
   */
  static Path ownFolder(Path folder, boolean profile) throws IOException {
    if (Platforms.isWindows()) return windowsFolder(folder.toAbsolutePath(), profile);
    Path real = walk(folder.toAbsolutePath());
    onlyMine(real, attributes(real));
    return real;
  }

  /** The folder NAME in the checked folder DIR, made owner-only where missing. */
  static Path ownChild(Path dir, String name) throws IOException {
    Path child = dir.resolve(name);
    if (Platforms.isWindows()) return windowsFolder(child, false);
    Map<String, Object> a = attributesOrMake(child);
    if (isLink(a)) throw new IOException(child + " is a symbolic link, which is not followed here");
    if (!isFolder(a)) throw new IOException(child + " is not a folder");
    onlyMine(child, a);
    return child;
  }

  /**
   * Whether FILE, in a checked folder, is a plain file (not a link) that no one but its owner, the
   * user or root, can write.
   */
  static boolean isOwnFile(Path file) throws IOException {
    if (Platforms.isWindows()) {
      return Files.isRegularFile(file, LinkOption.NOFOLLOW_LINKS)
          && (dosAttributes(file) & REPARSE_POINT) == 0;
    }
    Map<String, Object> a;
    try {
      a = attributes(file);
    } catch (NoSuchFileException e) {
      return false;
    }
    return (mode(a) & TYPE) == REGULAR
        && ownedByUs(a)
        && (mode(a) & GROUP_OR_OTHERS_WRITE) == 0;
  }

  // Follows ABSOLUTE from the root one name at a time, resolving each link by
  // hand so that every folder and link on the way is seen and checked.
  private static Path walk(Path absolute) throws IOException {
    Deque<String> names = new ArrayDeque<>();
    for (Path name : absolute) names.addLast(name.toString());
    Path root = absolute.getRoot();
    Path real = root;
    Map<String, Object> here = attributes(real);
    owner(real, here);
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
      Map<String, Object> a = attributesOrMake(next);
      entry(real, here, next, a);
      if (isLink(a)) {
        if (++links > MAX_LINKS) throw new IOException(absolute + ": too many symbolic links");
        Path target = Files.readSymbolicLink(next);
        Deque<String> front = new ArrayDeque<>();
        for (Path part : target) front.addLast(part.toString());
        while (!front.isEmpty()) names.addFirst(front.removeLast());
        if (target.isAbsolute()) {
          real = root;
          here = attributes(real);
        }
        continue;
      }
      if (!isFolder(a)) throw new IOException(next + " is not a folder");
      owner(next, a);
      real = next;
      here = a;
    }
    return real;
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

  // In a sticky folder that others can write, only the owner of an entry (or
  // of the folder, or root) may rename it: the entry must be ours. A link is
  // followed only where we or root made it.
  private static void entry(Path dir, Map<String, Object> d, Path entry, Map<String, Object> e)
      throws IOException {
    int mode = mode(d);
    if ((mode & GROUP_OR_OTHERS_WRITE) != 0 && !ownedByUs(e)) {
      throw new IOException(
          dir
              + " can be written by group or others ("
              + permissions(mode)
              + ", sticky, but "
              + entry
              + " belongs to uid "
              + e.get("uid")
              + ")");
    }
    if (isLink(e) && !ownedByUs(e)) {
      throw new IOException(
          entry + " is a symbolic link of uid " + e.get("uid") + ", another user: not followed");
    }
  }

  private static void owner(Path folder, Map<String, Object> a) throws IOException {
    if (!ownedByUs(a)) {
      throw new IOException(
          folder + " belongs to uid " + a.get("uid") + ", neither this user (" + uid() + ") nor root");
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

  /** rwx------, for what the cache makes; asked for only when it makes something. */
  static Set<PosixFilePermission> ownerOnly() {
    return PosixFilePermissions.fromString("rwx------");
  }

  private static Map<String, Object> attributesOrMake(Path path) throws IOException {
    try {
      return attributes(path);
    } catch (NoSuchFileException missing) {
      try {
        Files.createDirectory(path, PosixFilePermissions.asFileAttribute(ownerOnly()));
        Files.setPosixFilePermissions(path, ownerOnly()); // whatever the umask
      } catch (FileAlreadyExistsException e) {
        // made by another JVM at the same moment: checked like any other
      } catch (AccessDeniedException e) {
        throw new IOException("cannot make " + path + ": permission denied");
      }
      return attributes(path);
    }
  }

  private static Map<String, Object> attributes(Path path) throws IOException {
    try {
      return Files.readAttributes(
          path, "unix:mode,uid", LinkOption.NOFOLLOW_LINKS);
    } catch (AccessDeniedException e) {
      throw new IOException("cannot look at " + path + ": permission denied");
    } catch (UnsupportedOperationException | IllegalArgumentException e) {
      throw new IOException("cannot read the owner and mode of " + path + ": " + e.getMessage());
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
        Path probe = Files.createTempFile("nolt01-owner", ".tmp");
        try {
          uid = (Integer) Files.getAttribute(probe, "unix:uid");
        } finally {
          Files.deleteIfExists(probe);
        }
      }
    }
    return uid;
  }

  // Windows.

  private static final int REPARSE_POINT = 0x400;

  private static Path windowsFolder(Path folder, boolean profile) throws IOException {
    Files.createDirectories(folder);
    if ((dosAttributes(folder) & REPARSE_POINT) != 0) {
      throw new IOException(folder + " is a reparse point (a link or junction), which is not followed");
    }
    if (!Files.isDirectory(folder, LinkOption.NOFOLLOW_LINKS)) {
      throw new IOException(folder + " is not a folder");
    }
    if (profile) return folder; // the profile's own access rules keep other users out
    AclFileAttributeView view =
        Files.getFileAttributeView(folder, AclFileAttributeView.class, LinkOption.NOFOLLOW_LINKS);
    String problem;
    try {
      problem =
          view == null
              ? "its owner and access list cannot be read"
              : aclProblem(view.getOwner(), windowsUser(), view.getAcl());
    } catch (IOException e) {
      problem = "its owner and access list cannot be read (" + e.getMessage() + ")";
    }
    if (problem != null) throw new IOException(folder + ": " + problem);
    return folder;
  }

  private static int dosAttributes(Path path) throws IOException {
    Object a = Files.getAttribute(path, "dos:attributes", LinkOption.NOFOLLOW_LINKS);
    return a instanceof Integer ? (Integer) a : 0;
  }

  private static synchronized UserPrincipal windowsUser() throws IOException {
    if (windowsUser == null) {
      Path probe = Files.createTempFile("nolt01-owner", ".tmp");
      try {
        windowsUser = Files.getOwner(probe);
      } finally {
        Files.deleteIfExists(probe);
      }
    }
    return windowsUser;
  }

  /**
   * What is wrong with a Windows folder of OWNER with these ACL entries for the user ME, or null: it
   * must be the user's, and no entry that applies to the folder itself may let anyone but its
   * owner, SYSTEM or the Administrators write, add, delete or change its access rules.
   */
  static String aclProblem(UserPrincipal owner, UserPrincipal me, List<AclEntry> acl) {
    if (!owner.equals(me)) {
      return "it belongs to " + owner.getName() + ", not to " + me.getName();
    }
    for (AclEntry e : acl) {
      if (e.type() != AclEntryType.ALLOW || e.flags().contains(AclEntryFlag.INHERIT_ONLY)) continue;
      boolean writes = !Collections.disjoint(e.permissions(), Writes.ALL);
      if (writes && !trusted(e.principal(), owner)) {
        return e.principal().getName() + " can write it: another user could swap the library";
      }
    }
    return null;
  }

  // Only a Windows JVM asks: a holder keeps the rest from loading the enum.
  private static final class Writes {
    static final Set<AclEntryPermission> ALL =
      EnumSet.of(
          AclEntryPermission.WRITE_DATA,
          AclEntryPermission.APPEND_DATA,
          AclEntryPermission.DELETE_CHILD,
          AclEntryPermission.DELETE,
          AclEntryPermission.WRITE_ACL,
          AclEntryPermission.WRITE_OWNER);
  }

  private static boolean trusted(UserPrincipal p, UserPrincipal owner) {
    if (p.equals(owner)) return true;
    String name = p.getName();
    String account = name.substring(name.lastIndexOf('\\') + 1);
    return account.equalsIgnoreCase("SYSTEM") || account.equalsIgnoreCase("Administrators");
  }
}
