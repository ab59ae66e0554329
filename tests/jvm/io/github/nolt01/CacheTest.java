// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package io.github.nolt01;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.AclEntry;
import java.nio.file.attribute.AclEntryFlag;
import java.nio.file.attribute.AclEntryPermission;
import java.nio.file.attribute.AclEntryType;
import java.nio.file.attribute.UserPrincipal;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The cache in this JVM: many threads replacing one damaged file at once, and the rule for Windows
 * folders (which only a Windows JVM reads), on access lists made here.
 */
class CacheTest {
    @TempDir Path work;

    /**
     * Each round damages the cached file, then THREADS threads ask for it at the same moment and
     * read at once what they were handed: a copy that is not moved into place in one step shows
     * one of them a short or missing file.
     */
    @Test
    void threadsReplacingADamagedFileAtOnceEachGetAWholeFile() throws Exception {
        // The same Java on every CPU, and minutes of work under an emulator: run where it is quick.
        assumeTrue(System.getProperty("nolt.launcher", "").isEmpty(), "the cache's behaviour is tested on the host");
        final int threads = 16;
        final int rounds = 150;
        byte[] library = new byte[512 << 10];
        new Random(7).nextBytes(library);
        String sha256 = Sha256.hex(library);
        Path folder = work.resolve("cache");
        Path file = Cache.library(folder, false, "libnolt01.so", library, sha256);
        assertArrayEquals(library, Files.readAllBytes(file));

        ExecutorService pool = Executors.newFixedThreadPool(threads);
        try {
            CyclicBarrier start = new CyclicBarrier(threads);
            List<String> wrong = new ArrayList<>();
            for (int round = 0; round < rounds && wrong.isEmpty(); round++) {
                Files.write(file, Arrays.copyOf(library, library.length / (2 + round % 3)));
                List<Future<String>> results = new ArrayList<>();
                for (int t = 0; t < threads; t++) {
                    results.add(pool.submit(() -> {
                        start.await();
                        Path got = Cache.library(folder, false, "libnolt01.so", library, sha256);
                        byte[] seen = Files.readAllBytes(got);
                        return Arrays.equals(library, seen) ? null : "a file of " + seen.length + " bytes";
                    }));
                }
                for (Future<String> result : results) {
                    try {
                        String why = result.get();
                        if (why != null) wrong.add("round " + round + ": " + why);
                    } catch (Exception e) {
                        wrong.add("round " + round + ": " + e.getCause());
                    }
                }
            }
            assertEquals(List.of(), wrong);
        } finally {
            pool.shutdownNow();
        }
        try (Stream<Path> s = Files.list(file.getParent())) {
            assertEquals(List.of(file), s.collect(Collectors.toList()), "no temporary file left");
        }
    }

    @Test
    void aLibraryThatDoesNotMatchItsListIsNeverPutInPlace() throws Exception {
        byte[] library = "not the library".getBytes();
        String other = Sha256.hex("the library".getBytes());
        UnsatisfiedLinkError e = assertThrows(UnsatisfiedLinkError.class,
                () -> Cache.library(work.resolve("cache"), false, "libnolt01.so", library, other));
        assertTrue(e.getMessage().contains("is damaged: its SHA-256 is " + Sha256.hex(library)), e.getMessage());
        try (Stream<Path> s = Files.walk(work.resolve("cache"))) {
            assertEquals(List.of(), s.filter(Files::isRegularFile).collect(Collectors.toList()));
        }
    }

    record Principal(String getName) implements UserPrincipal {}

    static final Principal ME = new Principal("PC\\anna");

    static AclEntry allow(String who, AclEntryPermission permission, AclEntryFlag... flags) {
        return AclEntry.newBuilder().setType(AclEntryType.ALLOW).setPrincipal(new Principal(who))
                .setPermissions(permission).setFlags(flags).build();
    }

    static final AclEntry OWN_FULL = allow("PC\\anna", AclEntryPermission.WRITE_DATA);
    static final AclEntry SYSTEM_FULL = allow("NT AUTHORITY\\SYSTEM", AclEntryPermission.WRITE_DATA);
    static final AclEntry ADMINS_FULL = allow("BUILTIN\\Administrators", AclEntryPermission.DELETE_CHILD);
    static final AclEntry USERS_READ = allow("BUILTIN\\Users", AclEntryPermission.READ_DATA);

    @Test
    void aWindowsFolderOfTheUsersOwnWithTheUsualRulesIsUsed() {
        assertNull(FolderRules.aclProblem(ME, ME, List.of(OWN_FULL, SYSTEM_FULL, ADMINS_FULL, USERS_READ,
                // inherited by new entries only, not a right on the folder itself
                allow("CREATOR OWNER", AclEntryPermission.WRITE_DATA, AclEntryFlag.INHERIT_ONLY))));
    }

    @ParameterizedTest(name = "{0} may {1}: refused")
    @CsvSource({"Everyone, WRITE_DATA", "BUILTIN\\Users, APPEND_DATA", "NT AUTHORITY\\Authenticated Users, DELETE_CHILD",
                "PC\\bert, WRITE_ACL", "PC\\bert, WRITE_OWNER", "PC\\bert, DELETE"})
    void aWindowsFolderThatOthersCanChangeIsRefused(String who, AclEntryPermission permission) {
        String problem = FolderRules.aclProblem(ME, ME, List.of(OWN_FULL, SYSTEM_FULL, allow(who, permission)));
        assertEquals(who + " can write it: another user could swap the library", problem);
    }

    @Test
    void aWindowsFolderOfAnotherUserIsRefused() {
        assertEquals("it belongs to PC\\bert, not to PC\\anna",
                FolderRules.aclProblem(new Principal("PC\\bert"), ME, List.of(OWN_FULL)));
    }
}
