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
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.UserPrincipal;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Collections;
import java.util.Deque;
import java.util.EnumSet;
import java.util.Iterator;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The folder rules on Windows, where an access list says who may change what. No folder or file on
 * the way is a reparse point (a link or junction), so the path handed on is the real one. Up to and
 * including a user's own profile folder (%LOCALAPPDATA%) the profile's access rules are trusted;
 * every folder below it, and for {@code -Dnolt01.cache} or the temporary folder every folder from
 * the drive down, is checked as on POSIX systems: it belongs to the user or to the system (SYSTEM,
 * the Administrators, TrustedInstaller), and no one else may delete, rename or re-own what is in
 * it; a folder where others may add entries (as {@code C:\}) is allowed when its entry on the way
 * is the user's or the system's, as a sticky folder is. The cache and version folders belong to
 * the user, and no one else may write them or what is made in them. Someone with full control of
 * the folder above may hold rights below it: they could replace it anyway. The system's accounts
 * are known by their SIDs, the same on a Windows in any language, never by their names.
 */
final class WindowsRules {
  /**
   * What the rules read of a path (never following a reparse point), and the one thing they
   * change: the JDK's views on Windows, a table in the tests.
   */
  interface Disk {
    /** What is at PATH, or null where nothing is. */
    Kind kind(Path path) throws IOException;

    UserPrincipal owner(Path path) throws IOException;

    List<AclEntry> acl(Path path) throws IOException;

    /** Makes FOLDER with the entries of ACL (Windows adds those it inherits). */
    void makeFolder(Path folder, FileAttribute<List<AclEntry>> acl) throws IOException;

    /** The user this JVM runs as. */
    UserPrincipal me() throws IOException;
  }

  enum Kind {
    FOLDER,
    FILE,
    REPARSE_POINT,
    OTHER
  }

  private final Disk disk;

  WindowsRules(Disk disk) {
    this.disk = disk;
  }

  /** The rules on this JVM's own disk. */
  static WindowsRules jdk() {
    return Jdk.RULES;
  }

  // Loaded only when a Windows JVM asks.
  private static final class Jdk {
    static final WindowsRules RULES = new WindowsRules(new JdkDisk());
  }

  // MAX_PATH, with its terminating nul: System.load takes no longer path (a
  // name too long for the disk makes a path too long for it).
  private static final int PATH_MAX = 260;

  /**
   * As {@link FolderRules#ownFolder}, on Windows: EXISTING is absolute; PROFILE says that it is the
   * user's own profile folder, which is then not looked at above, only below.
   */
  Path folder(Path existing, Path below, boolean profile, String inside, List<Path> made)
      throws IOException {
    UserPrincipal me = disk.me();
    Path real = existing.getRoot();
    List<AclEntry> up = Collections.emptyList(); // the access list of the folder above REAL
    List<AclEntry> here = profile ? null : checked(real, up, me);
    for (String name : names(existing)) {
      if (name.equals("..")) {
        if (real.getParent() != null) {
          real = real.getParent();
          here = profile ? null : checked(real, up = parentAcl(real), me);
        }
        continue;
      }
      Path next = real.resolve(name);
      Kind kind = disk.kind(next);
      if (kind == null) throw new IOException(next + " does not exist, and nolt01 does not make it");
      entry(real, here, up, next, kind, me);
      if (!profile) {
        up = here;
        here = checked(next, up, me);
      }
      real = next;
    }
    // The profile's own rules, read (not judged) for what is below it.
    if (profile) here = disk.acl(real);
    Deque<String> names = names(below);
    while (!names.isEmpty()) {
      String name = names.removeFirst();
      if (name.equals("..")) {
        if (real.getParent() != null) {
          real = real.getParent();
          here = checked(real, up = parentAcl(real), me);
        }
        continue;
      }
      Path next = real.resolve(name);
      Kind kind = disk.kind(next);
      if (kind == null) {
        names.addFirst(name);
        return makeAll(real, here, up, names, inside, me, made);
      }
      entry(real, here, up, next, kind, me);
      up = here;
      // the cache folder itself: held to the stricter rules below
      here = names.isEmpty() ? null : checked(next, up, me);
      real = next;
    }
    fits(real, inside);
    strict(real, up, me);
    return real;
  }

  /** As {@link FolderRules#ownChild}, on Windows: CHILD is in a checked folder. */
  Path child(Path child, List<Path> made) throws IOException {
    UserPrincipal me = disk.me();
    List<AclEntry> up = disk.acl(child.getParent());
    Kind kind = disk.kind(child);
    if (kind == null) {
      make(child, me, made);
      kind = disk.kind(child);
    }
    entry(child.getParent(), null, up, child, kind, me);
    strict(child, up, me);
    return child;
  }

  /** As {@link FolderRules#isOwnFile}, on Windows: FILE is in a checked folder. */
  boolean isOwnFile(Path file) throws IOException {
    if (disk.kind(file) != Kind.FILE) return false;
    UserPrincipal me = disk.me();
    return fileProblem(disk.owner(file), me, disk.acl(file), disk.acl(file.getParent())) == null;
  }

  /** As {@link FolderRules#otherOwner}, on Windows. */
  String otherOwner(Path path) throws IOException {
    if (disk.kind(path) == null) return null;
    UserPrincipal owner = disk.owner(path);
    return owner.equals(disk.me()) ? null : owner.getName();
  }

  /**
   * What a folder is made with: the user's own entry alone, handed on to every folder and file
   * made in it. Windows adds what the folder inherits, which {@link #folder} has checked first.
   */
  static FileAttribute<List<AclEntry>> ownerOnly(UserPrincipal me) {
    final List<AclEntry> acl =
        Collections.singletonList(
            AclEntry.newBuilder()
                .setType(AclEntryType.ALLOW)
                .setPrincipal(me)
                .setPermissions(EnumSet.allOf(AclEntryPermission.class))
                .setFlags(AclEntryFlag.FILE_INHERIT, AclEntryFlag.DIRECTORY_INHERIT)
                .build());
    return new FileAttribute<List<AclEntry>>() {
      @Override
      public String name() {
        return "acl:acl";
      }

      @Override
      public List<AclEntry> value() {
        return acl;
      }
    };
  }

  /** The same, for this JVM's user. */
  FileAttribute<List<AclEntry>> ownerOnly() throws IOException {
    return ownerOnly(disk.me());
  }

  private static Deque<String> names(Path path) {
    Deque<String> names = new ArrayDeque<>();
    for (Path name : path) {
      String s = name.toString();
      if (!s.isEmpty() && !s.equals(".")) names.addLast(s);
    }
    return names;
  }

  private List<AclEntry> parentAcl(Path folder) throws IOException {
    Path parent = folder.getParent();
    return parent == null ? Collections.<AclEntry>emptyList() : disk.acl(parent);
  }

  // The missing folders NAMES below the checked folder DIR (whose access list
  // is HERE, and its folder's UP): all checked first (plain names, a path that
  // fits, nothing that DIR hands on to others), then made one by one, each
  // checked as it is made.
  private Path makeAll(Path dir, List<AclEntry> here, List<AclEntry> up, Deque<String> names,
      String inside, UserPrincipal me, List<Path> made) throws IOException {
    Path target = dir;
    for (String name : names) {
      if (name.equals("..")) {
        throw new IOException(
            "cannot make " + target + ": it does not exist, and the path goes on with \"..\" from it");
      }
      target = target.resolve(name);
    }
    fits(target, inside);
    String heir = writer(here, me, fullControl(here), Rights.WRITE, Entries.HANDED_ON);
    if (heir != null) {
      throw new IOException(
          dir + " hands " + heir + " rights on every folder made in it: nolt01 makes none there;"
              + " name a folder whose access list is the user's alone");
    }
    Path real = dir;
    for (Iterator<String> i = names.iterator(); i.hasNext(); ) {
      Path next = real.resolve(i.next());
      make(next, me, made);
      entry(real, here, up, next, disk.kind(next), me);
      up = here;
      here = i.hasNext() ? checked(next, up, me) : null;
      real = next;
    }
    strict(real, up, me);
    return real;
  }

  // Makes FOLDER the user's alone and adds it to MADE; one that another JVM
  // made at the same moment is checked like any other.
  private void make(Path folder, UserPrincipal me, List<Path> made) throws IOException {
    try {
      disk.makeFolder(folder, ownerOnly(me));
      made.add(folder);
    } catch (FileAlreadyExistsException e) {
      // checked by the caller
    } catch (AccessDeniedException e) {
      throw new IOException("cannot make " + folder + ": permission denied");
    }
  }

  // NEXT, of KIND, in the folder DIR whose access list is HERE (null: the
  // user's profile, not judged) and whose folder above has UP: a folder, no
  // reparse point, and the user's or the system's where others may add to DIR.
  private void entry(Path dir, List<AclEntry> here, List<AclEntry> up, Path next, Kind kind,
      UserPrincipal me) throws IOException {
    if (kind == null) throw new IOException(next + " is gone while it was checked");
    if (kind == Kind.REPARSE_POINT) {
      throw new IOException(next + " is a reparse point (a link or junction), which is not followed");
    }
    if (kind != Kind.FOLDER) throw new IOException(next + " is not a folder");
    if (here != null && othersMayAdd(me, here, fullControl(up))) {
      UserPrincipal owner = disk.owner(next);
      if (!trusted(owner, me)) {
        throw new IOException(
            dir + " lets others add entries, and " + next + " in it belongs to " + owner.getName()
                + ": someone else made it, so it is not used");
      }
    }
  }

  // A folder on the way, below the folder whose access list is UP: its own
  // access list, once it passed the rules.
  private List<AclEntry> checked(Path dir, List<AclEntry> up, UserPrincipal me) throws IOException {
    List<AclEntry> acl;
    String problem;
    try {
      acl = disk.acl(dir);
      problem = folderAboveProblem(disk.owner(dir), me, acl, fullControl(up));
    } catch (IOException e) {
      throw new IOException(dir + ": its owner and access list cannot be read (" + e.getMessage() + ")");
    }
    if (problem != null) throw new IOException(dir + ": " + problem);
    return acl;
  }

  // The cache folder and the version folder: the user's, and no one else may
  // write them or what is made in them.
  private void strict(Path folder, List<AclEntry> up, UserPrincipal me) throws IOException {
    String problem;
    try {
      problem = aclProblem(disk.owner(folder), me, disk.acl(folder), fullControl(up));
    } catch (IOException e) {
      problem = "its owner and access list cannot be read (" + e.getMessage() + ")";
    }
    if (problem != null) throw new IOException(folder + ": " + problem);
  }

  // The system's limit on a path, checked on FOLDER/INSIDE before anything is made.
  private static void fits(Path folder, String inside) throws IOException {
    if (folder.resolve(inside).toString().length() >= PATH_MAX) {
      throw new IOException(
          folder + " is too long a path for the library's files in it (the system takes "
              + (PATH_MAX - 1) + " characters)");
    }
  }

  /**
   * What is wrong with a cache or version folder of OWNER with these ACL entries for the user ME,
   * or null: it must be the user's, and no entry, whether it applies to the folder itself or is
   * handed on to what is made in it, may let anyone but the user, the system or one of TRUSTED
   * write, add, delete or change access rules.
   */
  static String aclProblem(
      UserPrincipal owner, UserPrincipal me, List<AclEntry> acl, List<UserPrincipal> trusted) {
    if (!owner.equals(me)) {
      return "it belongs to " + owner.getName() + ", not to " + me.getName()
          + ": someone else made it, so it is not used";
    }
    String writer = writer(acl, me, trusted, Rights.WRITE, Entries.ALL);
    return writer == null ? null : writer + " can write it: another user could swap the library";
  }

  /**
   * What is wrong with a folder of OWNER above the cache folder, or null: it must belong to the
   * user ME or to the system, and no one but them and TRUSTED may delete or rename what is in it,
   * or change its access rules. Others who may only add entries are allowed (see {@link
   * #othersMayAdd}).
   */
  static String folderAboveProblem(
      UserPrincipal owner, UserPrincipal me, List<AclEntry> acl, List<UserPrincipal> trusted) {
    if (!trusted(owner, me)) {
      return "it belongs to " + owner.getName() + ", neither " + me.getName()
          + " nor the system: someone else made it, so nothing below it is used";
    }
    String writer = writer(acl, me, trusted, Rights.CHANGE, Entries.ITSELF);
    return writer == null
        ? null
        : writer + " can delete or rename what is in it: another user could swap the library";
  }

  /**
   * Whether anyone but ME, the system and TRUSTED may add entries to a folder with these ACL
   * entries: then an entry in it on the way must be the user's or the system's.
   */
  static boolean othersMayAdd(UserPrincipal me, List<AclEntry> acl, List<UserPrincipal> trusted) {
    return writer(acl, me, trusted, Rights.ADD, Entries.ITSELF) != null;
  }

  /**
   * What is wrong with the library file of OWNER with these ACL entries, in a folder whose access
   * list is FOLDER, or null.
   */
  static String fileProblem(
      UserPrincipal owner, UserPrincipal me, List<AclEntry> acl, List<AclEntry> folder) {
    if (!trusted(owner, me)) {
      return "it belongs to " + owner.getName() + ", neither " + me.getName() + " nor the system";
    }
    String writer = writer(acl, me, fullControl(folder), Rights.WRITE, Entries.ITSELF);
    return writer == null ? null : writer + " can write it";
  }

  /**
   * Those whom an entry of ACL, applying to its folder itself, gives every right to change it: they
   * can replace whatever is in it, and gain nothing by rights on what is below.
   */
  static List<UserPrincipal> fullControl(List<AclEntry> acl) {
    List<UserPrincipal> full = new ArrayList<>();
    if (acl == null) return full;
    for (AclEntry e : acl) {
      if (e.type() == AclEntryType.ALLOW
          && !e.flags().contains(AclEntryFlag.INHERIT_ONLY)
          && e.permissions().containsAll(Rights.WRITE)) {
        full.add(e.principal());
      }
    }
    return full;
  }

  // The system's own accounts, by their SIDs.
  private static final String SYSTEM = "S-1-5-18";
  private static final String ADMINISTRATORS = "S-1-5-32-544";
  private static final String TRUSTED_INSTALLER =
      "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  // Stands for whoever makes a file or folder, in the entries handed on to it.
  private static final String CREATOR_OWNER = "S-1-3-0";

  /** Whether P is the user ME or one of the system's own accounts. */
  static boolean trusted(UserPrincipal p, UserPrincipal me) {
    return p.equals(me)
        || is(p, SYSTEM, "Well-known group")
        || is(p, ADMINISTRATORS, "Alias")
        || is(p, TRUSTED_INSTALLER, "Well-known group");
  }

  /**
   * Whether P is the account with this SID, of this KIND. The JDK shows no SID, but its principal's
   * hashCode is its SID's, and toString ends with the kind of account in English ("User", "Alias",
   * "Well-known group"), whatever the system's language. Only Windows makes well-known groups,
   * and only an administrator a local group (an alias): an account named SYSTEM that anyone else
   * can get is a user or a domain's group, whatever its name, and its SID is another.
   */
  static boolean is(UserPrincipal p, String sid, String kind) {
    return p.hashCode() == sid.hashCode() && p.toString().endsWith(" (" + kind + ")");
  }

  // Which entries of a list count: those that apply to its folder or file
  // itself, those handed on to what is made in it, or both.
  private enum Entries {
    ITSELF,
    HANDED_ON,
    ALL
  }

  // The first principal but ME, the system and TRUSTED that an entry of ACL
  // (of those WHICH says) allows one of RIGHTS, or null.
  private static String writer(List<AclEntry> acl, UserPrincipal me, List<UserPrincipal> trusted,
      Set<AclEntryPermission> rights, Entries which) {
    for (AclEntry e : acl) {
      if (e.type() != AclEntryType.ALLOW || Collections.disjoint(e.permissions(), rights)) continue;
      Set<AclEntryFlag> flags = e.flags();
      boolean handedOn =
          flags.contains(AclEntryFlag.FILE_INHERIT) || flags.contains(AclEntryFlag.DIRECTORY_INHERIT);
      boolean itself = !flags.contains(AclEntryFlag.INHERIT_ONLY);
      if (which == Entries.ITSELF ? !itself : which == Entries.HANDED_ON && !handedOn) continue;
      UserPrincipal p = e.principal();
      // CREATOR OWNER gives nothing but to the maker of what is made in it: this user.
      if (trusted(p, me) || trusted.contains(p) || is(p, CREATOR_OWNER, "Well-known group")) continue;
      return p.getName();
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

  /** The JDK's views of a Windows disk. */
  private static final class JdkDisk implements Disk {
    private static final int REPARSE_POINT = 0x400;
    private UserPrincipal me;

    @Override
    public Kind kind(Path path) throws IOException {
      Map<String, Object> a;
      try {
        a =
            Files.readAttributes(
                path,
                "dos:attributes,isDirectory,isRegularFile,isSymbolicLink,isOther",
                LinkOption.NOFOLLOW_LINKS);
      } catch (NoSuchFileException e) {
        return null;
      } catch (AccessDeniedException e) {
        throw new IOException("cannot look at " + path + ": permission denied");
      }
      Object bits = a.get("attributes");
      // A junction is a folder and "other" to the JDK; a link only a link.
      if (!(bits instanceof Integer)
          || ((Integer) bits & REPARSE_POINT) != 0
          || Boolean.TRUE.equals(a.get("isSymbolicLink"))
          || Boolean.TRUE.equals(a.get("isOther"))) {
        return Kind.REPARSE_POINT;
      }
      if (Boolean.TRUE.equals(a.get("isDirectory"))) return Kind.FOLDER;
      return Boolean.TRUE.equals(a.get("isRegularFile")) ? Kind.FILE : Kind.OTHER;
    }

    @Override
    public UserPrincipal owner(Path path) throws IOException {
      return view(path).getOwner();
    }

    @Override
    public List<AclEntry> acl(Path path) throws IOException {
      return view(path).getAcl();
    }

    private static AclFileAttributeView view(Path path) throws IOException {
      AclFileAttributeView view =
          Files.getFileAttributeView(path, AclFileAttributeView.class, LinkOption.NOFOLLOW_LINKS);
      if (view == null) throw new IOException("this file system keeps no access lists");
      return view;
    }

    @Override
    public void makeFolder(Path folder, FileAttribute<List<AclEntry>> acl) throws IOException {
      Files.createDirectory(folder, acl);
    }

    @Override
    public synchronized UserPrincipal me() throws IOException {
      if (me == null) {
        Path probe = OwnerProbe.make();
        try {
          me = Files.getOwner(probe, LinkOption.NOFOLLOW_LINKS);
        } finally {
          Files.deleteIfExists(probe);
        }
      }
      return me;
    }
  }
}
