// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.AclEntry;
import java.nio.file.attribute.AclEntryFlag;
import java.nio.file.attribute.AclFileAttributeView;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * The Windows folder rules over a real Windows disk (Wine's here, with its real security
 * descriptors), in this JVM: who the user is, the system's accounts known by their SIDs in the
 * JDK's own principals, and a folder made by the rules checked by them.
 */
class WindowsDiskTest {
    @BeforeAll
    static void windows() {
        assumeTrue(System.getProperty("os.name").startsWith("Windows"), "the Windows JVM suite's own test");
    }

    @Test
    void theUserIsTheOwnerOfWhatThisJvmMakesAndNoProbeIsLeft(@TempDir Path dir) throws Exception {
        Path mine = Files.createFile(dir.resolve("mine"));
        assertEquals(Files.getOwner(mine), WindowsRules.jdk().ownerOnly().value().get(0).principal());
        try (Stream<Path> left = Files.list(Path.of(System.getProperty("java.io.tmpdir")))) {
            assertEquals(List.of(), left.filter(p -> p.getFileName().toString().startsWith("nolt01-owner-")).toList());
        }
    }

    @Test
    void theDriveListsTheSystemByItsSidAndHandsOnItsEntries() throws Exception {
        Path drive = Path.of(System.getenv("SystemDrive") + "\\");
        List<AclEntry> acl = Files.getFileAttributeView(drive, AclFileAttributeView.class).getAcl();
        List<String> trusted = new ArrayList<>();
        for (AclEntry e : acl) {
            if (WindowsRules.is(e.principal(), "S-1-5-18", "Well-known group")) trusted.add(e.principal().getName());
        }
        assertTrue(!trusted.isEmpty(), acl.toString());
        assertTrue(acl.stream().anyMatch(e -> e.flags().contains(AclEntryFlag.DIRECTORY_INHERIT)), acl.toString());
        // The user's own folder below the drive passes the rules of a folder above the cache.
        Path home = Path.of(System.getProperty("user.home"));
        assertNull(WindowsRules.folderAboveProblem(Files.getOwner(home), Files.getOwner(home),
                Files.getFileAttributeView(home, AclFileAttributeView.class).getAcl(), List.of()));
    }

    @Test
    void aFolderTheRulesMakeIsTheUsersAlone(@TempDir Path dir) throws Exception {
        List<Path> made = new ArrayList<>();
        Path folder = WindowsRules.jdk().folder(dir, Path.of("a", "b"), false, "x", made);
        assertEquals(List.of(dir.resolve("a"), dir.resolve("a").resolve("b")), made);
        assertEquals(folder, WindowsRules.jdk().child(folder, made));
        assertNull(WindowsRules.aclProblem(Files.getOwner(folder), Files.getOwner(dir),
                Files.getFileAttributeView(folder, AclFileAttributeView.class).getAcl(), List.of()));
    }
}
