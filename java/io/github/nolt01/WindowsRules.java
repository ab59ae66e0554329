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
import java.nio.file.attribute.AclEntry;
import java.nio.file.attribute.AclEntryFlag;
import java.nio.file.attribute.AclEntryPermission;
import java.nio.file.attribute.AclEntryType;
import java.nio.file.attribute.AclFileAttributeView;
import java.nio.file.attribute.UserPrincipal;
import java.util.Collections;
import java.util.EnumSet;
import java.util.List;
import java.util.Set;

/**
 * The folder rules on Windows, where an access list says who may change what. No folder or file on
 * the way is a reparse point (a link or junction), so the path handed on is the real one. Below a
 * user's own profile folder (%LOCALAPPDATA%) the profile's access rules keep other users out.
 * Elsewhere ({@code -Dnolt01.cache}, the temporary folder) every folder from the drive down is
 * checked as on POSIX systems: it belongs to the user, SYSTEM, the Administrators or
 * TrustedInstaller, and no one else may delete, rename or re-own what is in it; a folder where
 * others may add entries (as {@code C:\}) is allowed when its entry on the way is the user's or the
 * system's, as a sticky folder is. The cache and version folders and the file let no one but the
 * user, SYSTEM and the Administrators write them at all.
 */
final class WindowsRules {
  private WindowsRules() {}

  private static final int REPARSE_POINT = 0x400;

  private static UserPrincipal me;

  /** As {@link FolderRules#ownFolder}, on Windows. */
  static Path folder(Path existing, Path below, boolean profile, List<Path> made)
      throws IOException {
    // No reparse point is followed, so ".." is the parent on the path as written.
    Path absolute = existing.resolve(below).normalize();
    Path top = existing.normalize();
    Path real = absolute.getRoot();
    // The access list of the folder the walk is in, read once where it is checked.
    List<AclEntry> here = profile ? null : above(real);
    for (Path name : absolute) {
      Path next = real.resolve(name);
      if (!Files.exists(next, LinkOption.NOFOLLOW_LINKS)
          && next.getNameCount() <= top.getNameCount()) {
        throw new IOException(next + " does not exist, and nolt01 does not make it");
      }
      plainFolder(next, made);
      if (!profile) {
        UserPrincipal owner = Files.getOwner(next, LinkOption.NOFOLLOW_LINKS);
        if (othersMayAdd(me(), here) && !trusted(owner, me())) {
          throw new IOException(
              real + " lets others add entries, and " + next + " in it belongs to "
                  + owner.getName() + ": someone else made it, so it is not used");
        }
        if (!next.equals(absolute)) here = above(next);
      }
      real = next;
    }
    if (!profile) strict(real);
    return real;
  }

  /** As {@link FolderRules#ownChild}, on Windows. */
  static Path child(Path child, List<Path> made) throws IOException {
    plainFolder(child, made);
    strict(child);
    return child;
  }

  // FOLDER, made where missing (added to MADE): a folder, and no reparse point.
  private static void plainFolder(Path folder, List<Path> made) throws IOException {
    if (!Files.exists(folder, LinkOption.NOFOLLOW_LINKS)) make(folder, made);
    notAReparsePoint(folder);
    if (!Files.isDirectory(folder, LinkOption.NOFOLLOW_LINKS)) {
      throw new IOException(folder + " is not a folder");
    }
  }

  /** As {@link FolderRules#isOwnFile}, on Windows. */
  static boolean isOwnFile(Path file) throws IOException {
    if (!Files.isRegularFile(file, LinkOption.NOFOLLOW_LINKS)) return false;
    if ((dosAttributes(file) & REPARSE_POINT) != 0) return false;
    AclFileAttributeView view = aclView(file);
    return view != null && fileProblem(view.getOwner(), me(), view.getAcl()) == null;
  }

  /** As {@link FolderRules#otherOwner}, on Windows. */
  static String otherOwner(Path path) throws IOException {
    UserPrincipal owner;
    try {
      owner = Files.getOwner(path, LinkOption.NOFOLLOW_LINKS);
    } catch (NoSuchFileException e) {
      return null;
    }
    return owner.equals(me()) ? null : owner.getName();
  }

  private static void make(Path folder, List<Path> made) throws IOException {
    try {
      Files.createDirectory(folder);
      made.add(folder);
    } catch (FileAlreadyExistsException e) {
      // made by another JVM at the same moment: checked like any other
    } catch (AccessDeniedException e) {
      throw new IOException("cannot make " + folder + ": permission denied");
    }
  }

  private static void notAReparsePoint(Path path) throws IOException {
    if ((dosAttributes(path) & REPARSE_POINT) != 0) {
      throw new IOException(path + " is a reparse point (a link or junction), which is not followed");
    }
  }

  // The cache folder and the version folder: only the user, SYSTEM and the
  // Administrators may write them.
  private static void strict(Path folder) throws IOException {
    AclFileAttributeView view = aclView(folder);
    String problem;
    try {
      problem =
          view == null
              ? "its owner and access list cannot be read"
              : aclProblem(view.getOwner(), me(), view.getAcl());
    } catch (IOException e) {
      problem = "its owner and access list cannot be read (" + e.getMessage() + ")";
    }
    if (problem != null) throw new IOException(folder + ": " + problem);
  }

  // A folder above the cache folder, not to be changed by others: its access list.
  private static List<AclEntry> above(Path dir) throws IOException {
    AclFileAttributeView view = aclView(dir);
    if (view == null) throw new IOException(dir + ": its owner and access list cannot be read");
    List<AclEntry> acl = view.getAcl();
    String problem = folderAboveProblem(view.getOwner(), me(), acl);
    if (problem != null) throw new IOException(dir + ": " + problem);
    return acl;
  }

  private static AclFileAttributeView aclView(Path path) {
    return Files.getFileAttributeView(path, AclFileAttributeView.class, LinkOption.NOFOLLOW_LINKS);
  }

  private static int dosAttributes(Path path) throws IOException {
    Object a = Files.getAttribute(path, "dos:attributes", LinkOption.NOFOLLOW_LINKS);
    return a instanceof Integer ? (Integer) a : 0;
  }

  private static synchronized UserPrincipal me() throws IOException {
    if (me == null) {
      Path probe = Files.createTempFile("nolt01-owner", ".tmp");
      try {
        me = Files.getOwner(probe);
      } finally {
        Files.deleteIfExists(probe);
      }
    }
    return me;
  }

  /**
   * What is wrong with a cache or version folder of OWNER with these ACL entries for the user ME,
   * or null: it must be the user's, and no entry that applies to the folder itself may let anyone
   * but its owner, SYSTEM or the Administrators write, add, delete or change its access rules.
   */
  static String aclProblem(UserPrincipal owner, UserPrincipal me, List<AclEntry> acl) {
    if (!owner.equals(me)) {
      return "it belongs to " + owner.getName() + ", not to " + me.getName()
          + ": someone else made it, so it is not used";
    }
    String writer = writer(acl, owner, Rights.WRITE);
    return writer == null ? null : writer + " can write it: another user could swap the library";
  }

  /**
   * What is wrong with a folder of OWNER above the cache folder, or null: it must belong to the
   * user ME or to the system, and no one else may delete or rename what is in it, or change its
   * access rules. Others who may only add entries are allowed (see {@link #othersMayAdd}).
   */
  static String folderAboveProblem(UserPrincipal owner, UserPrincipal me, List<AclEntry> acl) {
    if (!trusted(owner, me)) {
      return "it belongs to " + owner.getName() + ", neither " + me.getName()
          + " nor the system: someone else made it, so nothing below it is used";
    }
    String writer = writer(acl, me, Rights.CHANGE);
    return writer == null
        ? null
        : writer + " can delete or rename what is in it: another user could swap the library";
  }

  /**
   * Whether anyone but ME and the system may add entries to a folder with these ACL entries: then
   * an entry in it on the way must be the user's or the system's.
   */
  static boolean othersMayAdd(UserPrincipal me, List<AclEntry> acl) {
    return writer(acl, me, Rights.ADD) != null;
  }

  /** What is wrong with the library file of OWNER with these ACL entries, or null. */
  static String fileProblem(UserPrincipal owner, UserPrincipal me, List<AclEntry> acl) {
    if (!trusted(owner, me)) {
      return "it belongs to " + owner.getName() + ", neither " + me.getName() + " nor the system";
    }
    String writer = writer(acl, me, Rights.WRITE);
    return writer == null ? null : writer + " can write it";
  }

  /** Whether P is the user ME or one of the system's own accounts. */
  static boolean trusted(UserPrincipal p, UserPrincipal me) {
    if (p.equals(me)) return true;
    String name = p.getName();
    String account = name.substring(name.lastIndexOf('\\') + 1);
    return account.equalsIgnoreCase("SYSTEM")
        || account.equalsIgnoreCase("Administrators")
        || account.equalsIgnoreCase("TrustedInstaller");
  }

  // The first principal but ME and the system that an entry applying to the
  // object itself allows one of RIGHTS, or null.
  private static String writer(List<AclEntry> acl, UserPrincipal me, Set<AclEntryPermission> rights) {
    for (AclEntry e : acl) {
      if (e.type() != AclEntryType.ALLOW || e.flags().contains(AclEntryFlag.INHERIT_ONLY)) continue;
      if (!Collections.disjoint(e.permissions(), rights) && !trusted(e.principal(), me)) {
        return e.principal().getName();
      }
    }
    return null;
  }

  // Only a Windows JVM, or a test, asks: a holder keeps the rest from loading the enum.
  private static final class Rights {
    // Whoever holds one of these can rename or replace an entry, or the folder.
    static final Set<AclEntryPermission> CHANGE =
        EnumSet.of(
            AclEntryPermission.DELETE_CHILD,
            AclEntryPermission.DELETE,
            AclEntryPermission.WRITE_ACL,
            AclEntryPermission.WRITE_OWNER);
    // Adding a file or a folder (WRITE_DATA and APPEND_DATA on a folder).
    static final Set<AclEntryPermission> ADD =
        EnumSet.of(AclEntryPermission.WRITE_DATA, AclEntryPermission.APPEND_DATA);
    static final Set<AclEntryPermission> WRITE = EnumSet.copyOf(CHANGE);

    static {
      WRITE.addAll(ADD);
    }
  }
}
