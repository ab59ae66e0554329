// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package io.github.nolt01;

import static java.nio.file.attribute.AclEntryFlag.DIRECTORY_INHERIT;
import static java.nio.file.attribute.AclEntryFlag.FILE_INHERIT;
import static java.nio.file.attribute.AclEntryFlag.INHERIT_ONLY;
import static java.nio.file.attribute.AclEntryFlag.NO_PROPAGATE_INHERIT;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.attribute.AclEntry;
import java.nio.file.attribute.AclEntryFlag;
import java.nio.file.attribute.AclEntryPermission;
import java.nio.file.attribute.AclEntryType;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.UserPrincipal;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.EnumSet;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The Windows folder rules, walked over a table that stands for a Windows disk: the Windows JVM
 * here, under Wine, has one user and no access list but its Unix mode's. The accounts are built as the JDK builds them on Windows (equal by SID, whose hash
 * they share, and shown as "name (kind)"), with the names an English and a German Windows give
 * them, and the access lists are those a Windows 10 gives its folders, inherited entries and their
 * flags included.
 */
class WindowsRulesTest {
    /** An account as the JDK's WindowsUserPrincipals.User is: its SID is who it is. */
    static final class Account implements UserPrincipal {
        final String sid;
        final String kind;
        final String name;

        Account(String sid, String kind, String name) {
            this.sid = sid;
            this.kind = kind;
            this.name = name;
        }

        @Override public String getName() { return name; }
        @Override public String toString() { return name + " (" + kind + ")"; }
        @Override public boolean equals(Object o) { return o instanceof Account && ((Account) o).sid.equals(sid); }
        @Override public int hashCode() { return sid.hashCode(); }
    }

    static final String PC = "S-1-5-21-1004336348-1177238915-682003330-";
    static final String CORP = "S-1-5-21-3623811015-3361044348-30300820-";
    static final Account ANNA = new Account(PC + "1001", "User", "PC\\anna");
    static final Account BERT = new Account(PC + "1002", "User", "PC\\bert");
    static final Account TRUSTED_INSTALLER = new Account(
            "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", "Well-known group", "NT SERVICE\\TrustedInstaller");
    // Accounts that anyone with a domain, or a PC of their own, can name so.
    static final Account EVIL_SYSTEM = new Account(CORP + "1105", "User", "EVIL\\SYSTEM");
    static final Account CORP_ADMINISTRATORS = new Account(CORP + "1200", "Group", "CORP\\administrators");
    static final Account OTHERPC_TRUSTED_INSTALLER = new Account(
            "S-1-5-21-2127521184-1604012920-1887927527-1001", "User", "OTHERPC\\TrustedInstaller");
    static final Account CORP_BACKUP = new Account(CORP + "1300", "User", "CORP\\backup");

    /** The system's accounts that a folder's list names, as a Windows in LANGUAGE names them. */
    static final class Names {
        final Account system;
        final Account administrators;
        final Account users;
        final Account authenticatedUsers;
        final Account everyone;
        final Account creatorOwner;

        Names(String language) {
            boolean de = language.equals("de");
            system = new Account("S-1-5-18", "Well-known group", de ? "NT-AUTORITÄT\\SYSTEM" : "NT AUTHORITY\\SYSTEM");
            administrators = new Account("S-1-5-32-544", "Alias", de ? "VORDEFINIERT\\Administratoren" : "BUILTIN\\Administrators");
            users = new Account("S-1-5-32-545", "Alias", de ? "VORDEFINIERT\\Benutzer" : "BUILTIN\\Users");
            authenticatedUsers = new Account("S-1-5-11", "Well-known group",
                    de ? "NT-AUTORITÄT\\Authentifizierte Benutzer" : "NT AUTHORITY\\Authenticated Users");
            everyone = new Account("S-1-1-0", "Well-known group", de ? "Jeder" : "Everyone");
            creatorOwner = new Account("S-1-3-0", "Well-known group", de ? "ERSTELLER-BESITZER" : "CREATOR OWNER");
        }
    }

    static final Set<AclEntryPermission> FULL = EnumSet.allOf(AclEntryPermission.class);
    static final Set<AclEntryPermission> MODIFY = EnumSet.complementOf(EnumSet.of(
            AclEntryPermission.DELETE_CHILD, AclEntryPermission.WRITE_ACL, AclEntryPermission.WRITE_OWNER));
    static final Set<AclEntryPermission> READ_EXECUTE = EnumSet.of(AclEntryPermission.READ_DATA,
            AclEntryPermission.READ_NAMED_ATTRS, AclEntryPermission.EXECUTE, AclEntryPermission.READ_ATTRIBUTES,
            AclEntryPermission.READ_ACL, AclEntryPermission.SYNCHRONIZE);
    static final AclEntryFlag[] OI_CI = {FILE_INHERIT, DIRECTORY_INHERIT};
    static final AclEntryFlag[] OI_CI_IO = {FILE_INHERIT, DIRECTORY_INHERIT, INHERIT_ONLY};

    static AclEntry allow(UserPrincipal who, Set<AclEntryPermission> rights, AclEntryFlag... flags) {
        return AclEntry.newBuilder().setType(AclEntryType.ALLOW).setPrincipal(who).setPermissions(rights)
                .setFlags(flags).build();
    }

    /** What a folder must be made with: the user's full control, handed on to all below, nothing else. */
    static final List<AclEntry> ANNA_ALONE = List.of(allow(ANNA, FULL, FILE_INHERIT, DIRECTORY_INHERIT));

    /** A disk as the walk sees it, which makes folders as Windows does: with what they inherit. */
    static final class Disk implements WindowsRules.Disk {
        record Node(WindowsRules.Kind kind, UserPrincipal owner, List<AclEntry> acl) {}

        final Map<Path, Node> nodes = new HashMap<>();
        final Set<Path> unreadable = new HashSet<>(); // whose owner and list this user may not read
        final List<Path> made = new ArrayList<>(); // on this disk
        final List<Path> listed = new ArrayList<>(); // by the rules, to be removed on a failure
        final List<List<AclEntry>> madeWith = new ArrayList<>();
        final Names names;

        Disk(Names names) {
            this.names = names;
        }

        void folder(String path, UserPrincipal owner, AclEntry... acl) {
            nodes.put(Path.of(path), new Node(WindowsRules.Kind.FOLDER, owner, List.of(acl)));
        }

        /** A folder of OWNER made in its parent, with what it inherits from it and EXTRA before. */
        void folderIn(String path, UserPrincipal owner, AclEntry... extra) {
            List<AclEntry> acl = new ArrayList<>(List.of(extra));
            acl.addAll(inherited(nodes.get(Path.of(path).getParent()).acl(), owner, true));
            nodes.put(Path.of(path), new Node(WindowsRules.Kind.FOLDER, owner, acl));
        }

        void file(String path, UserPrincipal owner) {
            List<AclEntry> acl = inherited(nodes.get(Path.of(path).getParent()).acl(), owner, false);
            nodes.put(Path.of(path), new Node(WindowsRules.Kind.FILE, owner, acl));
        }

        void reparsePoint(String path) {
            Node n = nodes.get(Path.of(path));
            nodes.put(Path.of(path), new Node(WindowsRules.Kind.REPARSE_POINT, n.owner(), n.acl()));
        }

        // What Windows hands on from a folder's list PARENT to a folder (or a
        // file) that MAKER makes in it.
        static List<AclEntry> inherited(List<AclEntry> parent, UserPrincipal maker, boolean folder) {
            List<AclEntry> out = new ArrayList<>();
            for (AclEntry e : parent) {
                Set<AclEntryFlag> f = e.flags();
                boolean stops = f.contains(NO_PROPAGATE_INHERIT);
                boolean creator = e.principal() instanceof Account a && a.sid.equals("S-1-3-0");
                if (folder ? f.contains(DIRECTORY_INHERIT) : f.contains(FILE_INHERIT)) {
                    Set<AclEntryFlag> g = EnumSet.noneOf(AclEntryFlag.class);
                    if (folder && !stops && !creator) {
                        g.addAll(f);
                        g.remove(INHERIT_ONLY);
                    }
                    out.add(AclEntry.newBuilder(e).setPrincipal(creator ? maker : e.principal()).setFlags(g).build());
                    if (folder && creator && !stops) out.add(AclEntry.newBuilder(e).setFlags(OI_CI_IO).build());
                } else if (folder && f.contains(FILE_INHERIT) && !stops) {
                    out.add(AclEntry.newBuilder(e).setFlags(FILE_INHERIT, INHERIT_ONLY).build());
                }
            }
            return out;
        }

        private Node node(Path path) throws IOException {
            Node n = nodes.get(path);
            if (n == null) throw new NoSuchFileException(path.toString());
            if (unreadable.contains(path)) throw new AccessDeniedException(path.toString());
            return n;
        }

        @Override public WindowsRules.Kind kind(Path path) {
            Node n = nodes.get(path);
            return n == null ? null : n.kind();
        }

        @Override public UserPrincipal owner(Path path) throws IOException { return node(path).owner(); }

        @Override public List<AclEntry> acl(Path path) throws IOException { return node(path).acl(); }

        @Override public void makeFolder(Path folder, FileAttribute<List<AclEntry>> acl) throws IOException {
            assertEquals("acl:acl", acl.name());
            if (nodes.containsKey(folder)) throw new FileAlreadyExistsException(folder.toString());
            Node parent = node(folder.getParent()); // through a reparse point too: the walk must not
            List<AclEntry> list = new ArrayList<>(acl.value());
            list.addAll(inherited(parent.acl(), ANNA, true));
            nodes.put(folder, new Node(WindowsRules.Kind.FOLDER, ANNA, list));
            made.add(folder);
            madeWith.add(acl.value());
        }

        @Override public UserPrincipal me() { return ANNA; }
    }

    static final String LOCAL = "/Users/anna/AppData/Local";
    static final String TEMP = LOCAL + "/Temp";
    // The deepest path the cache makes in its folder.
    static final String INSIDE = "1.5.0-0123456789abcdef/nolt01.dll.18446744073709551615.tmp";

    /** C:\ (here /), the users' folder and anna's profile, as a Windows 10 in LANGUAGE has them. */
    static Disk windows(String language) {
        Names n = new Names(language);
        Disk d = new Disk(n);
        d.folder("/", TRUSTED_INSTALLER,
                allow(n.administrators, FULL, OI_CI), allow(n.system, FULL, OI_CI),
                allow(n.users, READ_EXECUTE, OI_CI),
                allow(n.authenticatedUsers, MODIFY, OI_CI_IO),
                allow(n.authenticatedUsers, EnumSet.of(AclEntryPermission.APPEND_DATA)),
                allow(n.creatorOwner, FULL, OI_CI_IO));
        d.folder("/Users", n.system,
                allow(n.system, FULL, OI_CI), allow(n.administrators, FULL, OI_CI),
                allow(n.users, READ_EXECUTE, OI_CI), allow(n.everyone, READ_EXECUTE, OI_CI));
        d.folder("/Users/anna", n.system,
                allow(n.system, FULL, OI_CI), allow(n.administrators, FULL, OI_CI), allow(ANNA, FULL, OI_CI));
        d.folderIn("/Users/anna/AppData", ANNA);
        d.folderIn(LOCAL, ANNA);
        d.folderIn(TEMP, ANNA);
        return d;
    }

    static Path folder(Disk d, String existing, String below, boolean profile) throws IOException {
        return new WindowsRules(d).folder(Path.of(existing), Path.of(below), profile, INSIDE, d.listed);
    }

    /** A folder named with -Dnolt01.cache: from the drive down, as CacheFolder.named gives it. */
    static Path named(Disk d, String folder) throws IOException {
        return folder(d, "/", folder.substring(1), false);
    }

    /**
     * The profile's cache folder, the temporary folder's and one named below the profile are made,
     * in either language, each with the user's entry alone; the library file there is used.
     */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"en", "de"})
    void theUsualFoldersAreMadeTheUsersAloneAndUsedInEveryLanguage(String language) throws IOException {
        Disk d = windows(language);
        WindowsRules rules = new WindowsRules(d);
        Path cache = folder(d, LOCAL, "nolt01", true);
        Path version = rules.child(cache.resolve("1.5.0-0123456789abcdef"), d.listed);
        Path fallback = folder(d, TEMP, "nolt01-anna", false);
        Path own = named(d, "/Users/anna/work/nolt01");
        assertEquals(List.of(cache, version, fallback, own.getParent(), own), d.made);
        assertEquals(d.made, d.listed);
        assertEquals(Path.of(LOCAL, ocr.TestData.CACHE_NAME), cache);
        assertEquals(Collections.nCopies(5, ANNA_ALONE), d.madeWith);
        // once there, each is used as it is
        assertEquals(cache, folder(d, LOCAL, "nolt01", true));
        assertEquals(own, named(d, "/Users/anna/work/nolt01"));
        assertEquals(5, d.made.size(), "nothing made again");

        d.file(version + "/nolt01.dll", ANNA);
        assertTrue(rules.isOwnFile(version.resolve("nolt01.dll")));
        d.file(version + "/nolt01-loader2.dll", d.names.system);
        assertTrue(rules.isOwnFile(version.resolve("nolt01-loader2.dll")), "the system's file");
        d.file(version + "/nolt01-loader3.dll", EVIL_SYSTEM);
        assertFalse(rules.isOwnFile(version.resolve("nolt01-loader3.dll")), "a domain user's called SYSTEM");
    }

    /** Accounts named as the system's are not the system: only their SIDs and kinds say so. */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"EVIL\\SYSTEM owns a folder in C:\\", "CORP\\administrators may write the cache folder",
                            "OTHERPC\\TrustedInstaller owns a folder above"})
    void accountsNamedAsTheSystemsAreNotTrusted(String setup) {
        Disk d = windows("en");
        String folder;
        String why;
        switch (setup) {
            case "EVIL\\SYSTEM owns a folder in C:\\" -> {
                d.folderIn("/tools", EVIL_SYSTEM, allow(EVIL_SYSTEM, FULL, OI_CI));
                folder = "/tools/nolt01";
                why = "/ lets others add entries, and /tools in it belongs to EVIL\\SYSTEM: someone else made it, so it is not used";
            }
            case "CORP\\administrators may write the cache folder" -> {
                d.folderIn("/Users/anna/cache", ANNA, allow(CORP_ADMINISTRATORS, FULL, OI_CI));
                folder = "/Users/anna/cache";
                why = "/Users/anna/cache: CORP\\administrators can write it: another user could swap the library";
            }
            default -> {
                d.folderIn("/Users/anna/tools", OTHERPC_TRUSTED_INSTALLER);
                folder = "/Users/anna/tools/nolt01";
                why = "/Users/anna/tools: it belongs to OTHERPC\\TrustedInstaller, neither PC\\anna nor the system: "
                        + "someone else made it, so nothing below it is used";
            }
        }
        IOException e = assertThrows(IOException.class, () -> named(d, folder));
        assertEquals(why, e.getMessage());
        assertEquals(List.of(), d.made);
    }

    /**
     * Entries count as real folders carry them: inherited ones with their (OI)(CI) flags, and those
     * only handed on (IO) to what is made in the cache folder.
     */
    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "the cache folder inherited Everyone's Modify | /Users/anna/shared/cache |"
            + " /Users/anna/shared/cache: Everyone can write it: another user could swap the library",
        "a folder above inherited Everyone's Modify | /Users/anna/shared/cache/nolt01 |"
            + " /Users/anna/shared/cache: Everyone can delete or rename what is in it: another user could swap the library",
        "the cache folder hands Modify on to what is made in it | /Users/anna/cache |"
            + " /Users/anna/cache: Everyone can write it: another user could swap the library",
        "a folder hands Modify on to the folders made in it | /Users/anna/cache/nolt01 |"
            + " /Users/anna/cache hands Everyone rights on every folder made in it: nolt01 makes none there;"
            + " name a folder whose access list is the user's alone",
    })
    void inheritedAndHandedOnEntriesCount(String setup, String folder, String why) {
        Disk d = windows("en");
        // handed on only: the folder itself is fine
        if (setup.contains("inherited")) {
            d.folderIn("/Users/anna/shared", ANNA, allow(d.names.everyone, MODIFY, OI_CI_IO));
            d.folderIn("/Users/anna/shared/cache", ANNA);
        } else {
            d.folderIn("/Users/anna/cache", ANNA, allow(d.names.everyone, MODIFY, OI_CI_IO));
        }
        IOException e = assertThrows(IOException.class, () -> named(d, folder));
        assertEquals(why, e.getMessage());
        assertEquals(List.of(), d.made);
    }

    /** No reparse point on the way is followed: below the profile, in it, or from the drive down. */
    @ParameterizedTest(name = "{0}")
    @CsvSource({"/Users/anna/AppData, true", "/Users/anna/cache, false", "/Users, false"})
    void aReparsePointOnTheWayIsRefused(String junction, boolean profile) {
        Disk d = windows("de");
        d.folderIn("/Users/anna/cache", ANNA);
        d.reparsePoint(junction);
        IOException e = assertThrows(IOException.class, () -> {
            if (profile) folder(d, LOCAL, "nolt01", true);
            else named(d, "/Users/anna/cache/nolt01");
        });
        assertEquals(junction + " is a reparse point (a link or junction), which is not followed", e.getMessage());
        assertEquals(List.of(), d.made);
    }

    /** The whole path is checked before the first folder is made, and %LOCALAPPDATA% is never made. */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"no %LOCALAPPDATA%", "a missing folder, then ..", "a path longer than the system takes",
                            "a folder that hands others rights on what is made in it"})
    void aPathThatCannotBeUsedMakesNothing(String setup) {
        Disk d = windows("de");
        String why;
        IOException e;
        switch (setup) {
            case "no %LOCALAPPDATA%" -> {
                d.nodes.remove(Path.of(TEMP));
                d.nodes.remove(Path.of(LOCAL));
                e = assertThrows(IOException.class, () -> folder(d, LOCAL, "nolt01", true));
                why = LOCAL + " does not exist, and nolt01 does not make it";
            }
            case "a missing folder, then .." -> {
                e = assertThrows(IOException.class, () -> named(d, "/Users/anna/missing/../cache"));
                why = "cannot make /Users/anna/missing: it does not exist, and the path goes on with \"..\" from it";
            }
            case "a path longer than the system takes" -> {
                String folder = "/Users/anna/" + String.join("/", Collections.nCopies(5, "d".repeat(40)));
                e = assertThrows(IOException.class, () -> named(d, folder));
                why = folder + " is too long a path for the library's files in it (the system takes 259 characters)";
            }
            default -> {
                // C:\ lets Authenticated Users change what is made in it
                e = assertThrows(IOException.class, () -> named(d, "/nolt01/cache"));
                why = "/ hands NT-AUTORITÄT\\Authentifizierte Benutzer rights on every folder made in it: nolt01 makes"
                        + " none there; name a folder whose access list is the user's alone";
            }
        }
        assertEquals(why, e.getMessage());
        assertEquals(List.of(), d.made, "nothing made");
    }

    /**
     * What is in the way, on the way to the cache folder, at the version folder or where the library
     * goes: never used, each for its reason, whatever the rest of the path. The user's profile is
     * trusted up to %LOCALAPPDATA% as it is, and an entry that denies a right gives none.
     */
    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "a file on the way | /Users/anna/cache is not a folder",
        "a folder above whose list cannot be read | /Users/anna/locked: its owner and access list cannot be read"
            + " (/Users/anna/locked)",
        "a cache folder whose list cannot be read | " + LOCAL + "/nolt01: its owner and access list cannot be read ("
            + LOCAL + "/nolt01)",
        "a version folder that is a reparse point | " + LOCAL + "/nolt01/1.5.0-0123456789abcdef is a reparse point"
            + " (a link or junction), which is not followed",
        "a version folder that is a file | " + LOCAL + "/nolt01/1.5.0-0123456789abcdef is not a folder",
        "a version folder of another user's | " + LOCAL + "/nolt01/1.5.0-0123456789abcdef: it belongs to PC\\bert,"
            + " not to PC\\anna: someone else made it, so it is not used",
        "a version folder that Everyone may change | " + LOCAL + "/nolt01/1.5.0-0123456789abcdef: Jeder can write it:"
            + " another user could swap the library",
        "a folder where the library goes | ",
        "a reparse point where the library goes | ",
        "a users' folder that lets others delete what is in it, above the profile | ",
        "a cache folder that denies Everyone every right | ",
    })
    void whatIsInTheWayIsRefused(String setup, String why) throws IOException {
        Disk d = windows("de");
        WindowsRules rules = new WindowsRules(d);
        Path cache = Path.of(LOCAL, ocr.TestData.CACHE_NAME);
        Path version = cache.resolve("1.5.0-0123456789abcdef");
        Path dll = version.resolve("nolt01.dll");
        IOException e = null;
        switch (setup) {
            case "a file on the way" -> {
                d.file("/Users/anna/cache", ANNA);
                e = assertThrows(IOException.class, () -> named(d, "/Users/anna/cache/nolt01"));
            }
            case "a folder above whose list cannot be read" -> {
                d.folderIn("/Users/anna/locked", ANNA);
                d.unreadable.add(Path.of("/Users/anna/locked"));
                e = assertThrows(IOException.class, () -> named(d, "/Users/anna/locked/nolt01"));
            }
            case "a cache folder whose list cannot be read" -> {
                d.folderIn(cache.toString(), ANNA);
                d.unreadable.add(cache);
                e = assertThrows(IOException.class, () -> folder(d, LOCAL, "nolt01", true));
            }
            case "a users' folder that lets others delete what is in it, above the profile" -> {
                Disk.Node users = d.nodes.get(Path.of("/Users"));
                List<AclEntry> acl = new ArrayList<>(users.acl());
                acl.add(allow(d.names.everyone, EnumSet.of(AclEntryPermission.DELETE_CHILD)));
                d.nodes.put(Path.of("/Users"), new Disk.Node(users.kind(), users.owner(), acl));
                assertEquals(cache, folder(d, LOCAL, "nolt01", true));
            }
            case "a cache folder that denies Everyone every right" -> {
                d.folderIn(cache.toString(), ANNA, AclEntry.newBuilder().setType(AclEntryType.DENY)
                        .setPrincipal(d.names.everyone).setPermissions(FULL).setFlags(OI_CI).build());
                assertEquals(cache, folder(d, LOCAL, "nolt01", true));
            }
            default -> {
                assertEquals(cache, folder(d, LOCAL, "nolt01", true));
                if (setup.startsWith("a version folder")) {
                    if (setup.endsWith("a file")) d.file(version.toString(), ANNA);
                    else if (setup.endsWith("another user's")) d.folderIn(version.toString(), BERT);
                    else if (setup.endsWith("may change")) {
                        d.folderIn(version.toString(), ANNA, allow(d.names.everyone, MODIFY, OI_CI));
                    } else {
                        d.folderIn(version.toString(), ANNA);
                        d.reparsePoint(version.toString());
                    }
                    e = assertThrows(IOException.class, () -> rules.child(version, d.listed));
                } else {
                    assertEquals(version, rules.child(version, d.listed));
                    d.folderIn(dll.toString(), ANNA);
                    if (setup.startsWith("a reparse point")) d.reparsePoint(dll.toString());
                    assertFalse(rules.isOwnFile(dll), "not a file of the user's");
                }
            }
        }
        if (why != null) assertEquals(why, e.getMessage());
        else assertNull(e);
    }

    /** The profile's cache folder is checked as any cache folder is. */
    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "another user's | /Users/anna/AppData/Local/nolt01: it belongs to PC\\bert, not to PC\\anna: someone else made it, so it is not used",
        "one that Everyone may change | /Users/anna/AppData/Local/nolt01: Jeder can write it: another user could swap the library",
    })
    void theProfilesCacheFolderIsChecked(String setup, String why) {
        Disk d = windows("de");
        if (setup.startsWith("another")) d.folderIn(LOCAL + "/nolt01", BERT);
        else d.folderIn(LOCAL + "/nolt01", ANNA, allow(d.names.everyone, MODIFY, OI_CI));
        IOException e = assertThrows(IOException.class, () -> folder(d, LOCAL, "nolt01", true));
        assertEquals(why, e.getMessage());
    }

    /**
     * An account that the profile gives full control, and that the rules do not know (a domain's
     * backup account, or one of the system's that the JDK would show otherwise), gains nothing by
     * the same rights below it: the profile's cache folder is used, not refused. One that may only
     * write there could change the library: then nothing is made. Nor is anything made where the
     * profile folder gives it full control only of what is made in it (inherit-only): it has no
     * full control of that folder itself, and could change the cache folder made in it.
     */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"full control", "write", "full control of what is made in it only"})
    void whomTheProfileGivesFullControlMayHoldItBelow(String rights) throws IOException {
        Disk d = windows("de");
        boolean only = rights.endsWith("only");
        AclEntry backup = allow(CORP_BACKUP, rights.equals("write") ? EnumSet.of(AclEntryPermission.WRITE_DATA) : FULL,
                only ? OI_CI_IO : OI_CI);
        List<AclEntry> home = new ArrayList<>(List.of(allow(d.names.system, FULL, OI_CI), allow(ANNA, FULL, OI_CI)));
        if (!only) home.add(backup);
        d.folder("/Users/anna", d.names.system, home.toArray(new AclEntry[0]));
        d.folderIn("/Users/anna/AppData", ANNA);
        if (only) d.folderIn(LOCAL, ANNA, backup);
        else d.folderIn(LOCAL, ANNA);
        WindowsRules rules = new WindowsRules(d);
        if (!rights.equals("full control")) {
            IOException e = assertThrows(IOException.class, () -> folder(d, LOCAL, "nolt01", true));
            assertEquals(LOCAL + " hands CORP\\backup rights on every folder made in it: nolt01 makes none there;"
                    + " name a folder whose access list is the user's alone", e.getMessage());
            assertEquals(List.of(), d.made);
            return;
        }
        Path cache = folder(d, LOCAL, "nolt01", true);
        Path version = rules.child(cache.resolve("1.5.0-0123456789abcdef"), d.listed);
        d.file(version + "/nolt01.dll", ANNA);
        assertTrue(rules.isOwnFile(version.resolve("nolt01.dll")));
    }

    /** Each right that lets another account change a folder or the file, in a list of its own. */
    @ParameterizedTest(name = "{0}: {1} {2} ({3})")
    @CsvSource(delimiter = '|', value = {
        "cache | Everyone | WRITE_DATA | OI CI | Everyone can write it: another user could swap the library",
        "cache | Users | APPEND_DATA | | BUILTIN\\Users can write it: another user could swap the library",
        "cache | Authenticated Users | DELETE_CHILD | OI CI IO | NT AUTHORITY\\Authenticated Users can write it: another user could swap the library",
        "cache | bert | WRITE_ACL | | PC\\bert can write it: another user could swap the library",
        "cache | bert | WRITE_OWNER | CI | PC\\bert can write it: another user could swap the library",
        "cache | bert | DELETE | OI | PC\\bert can write it: another user could swap the library",
        "cache | Users | READ_DATA | OI CI | ",
        "cache | CREATOR OWNER | WRITE_DATA | OI CI IO | ",
        "above | Authenticated Users | APPEND_DATA | | ",
        "above | Authenticated Users | DELETE | OI CI IO | ",
        "above | Everyone | DELETE_CHILD | OI CI | Everyone can delete or rename what is in it: another user could swap the library",
        "above | bert | WRITE_OWNER | | PC\\bert can delete or rename what is in it: another user could swap the library",
        "above | Users | WRITE_ACL | CI | BUILTIN\\Users can delete or rename what is in it: another user could swap the library",
        "file | bert | WRITE_DATA | | PC\\bert can write it",
        "file | Users | APPEND_DATA | | BUILTIN\\Users can write it",
        "file | Users | READ_DATA | | ",
    })
    void whoMayChangeWhat(String what, String who, AclEntryPermission right, String flags, String problem) {
        Names n = new Names("en");
        Map<String, UserPrincipal> accounts = Map.of("Everyone", n.everyone, "Users", n.users,
                "Authenticated Users", n.authenticatedUsers, "bert", BERT, "CREATOR OWNER", n.creatorOwner);
        Set<AclEntryFlag> f = EnumSet.noneOf(AclEntryFlag.class);
        for (String flag : (flags == null ? "" : flags).split(" ")) {
            if (!flag.isEmpty()) f.add(Map.of("OI", FILE_INHERIT, "CI", DIRECTORY_INHERIT, "IO", INHERIT_ONLY).get(flag));
        }
        List<AclEntry> acl = Arrays.asList(allow(ANNA, FULL, OI_CI), allow(n.system, FULL, OI_CI),
                allow(n.administrators, FULL, OI_CI), allow(accounts.get(who), EnumSet.of(right), f.toArray(new AclEntryFlag[0])));
        List<AclEntry> above = List.of(allow(ANNA, FULL, OI_CI));
        String got = switch (what) {
            case "cache" -> WindowsRules.aclProblem(ANNA, ANNA, acl, WindowsRules.fullControl(above));
            case "above" -> WindowsRules.folderAboveProblem(ANNA, ANNA, acl, WindowsRules.fullControl(above));
            default -> WindowsRules.fileProblem(ANNA, ANNA, acl, above);
        };
        assertEquals(problem, got);
    }

    /** The rules above hold for the one who owns: the user for the cache, the system or the user above. */
    @Test
    void theOwnerThatEachMustHave() {
        Names de = new Names("de");
        List<AclEntry> acl = List.of(allow(ANNA, FULL, OI_CI));
        assertNull(WindowsRules.folderAboveProblem(de.system, ANNA, acl, List.of()));
        assertNull(WindowsRules.folderAboveProblem(de.administrators, ANNA, acl, List.of()));
        assertNull(WindowsRules.folderAboveProblem(TRUSTED_INSTALLER, ANNA, acl, List.of()));
        assertEquals("it belongs to NT-AUTORITÄT\\SYSTEM, not to PC\\anna: someone else made it, so it is not used",
                WindowsRules.aclProblem(de.system, ANNA, acl, List.of()));
        assertEquals("it belongs to PC\\bert, neither PC\\anna nor the system",
                WindowsRules.fileProblem(BERT, ANNA, acl, acl));
        // the JDK's principal of an account with no name has its SID for a name, and no kind
        assertFalse(WindowsRules.trusted(new Account("S-1-5-18", "Unknown", "S-1-5-18"), ANNA));
    }
}
