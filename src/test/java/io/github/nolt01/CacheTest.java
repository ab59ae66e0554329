// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package io.github.nolt01;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeFalse;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.nio.file.Files;
import java.nio.file.Path;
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
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The cache in this JVM: many threads replacing one damaged file at once, and nothing made that
 * cannot be used. The Windows rules are in {@link WindowsRulesTest}.
 */
class CacheTest {
    @TempDir Path work;

    /**
     * The cleaning of killed JVMs' folders looks at a bounded number of entries per start, at
     * random among those named as it takes them: 400 files of the user's at such names (the kind
     * of flood anyone may make in a shared temporary folder, none of which it takes) cost a start
     * the same as a few, and three dead JVMs' folders among them, and a staging folder a day old,
     * are all gone after some starts: none can be hidden from every start. Each entry looked at
     * is checked as before: the files stay.
     */
    @Test
    void theCleaningLooksAtABoundedNumberOfEntriesAtRandom() throws Exception {
        assumeTrue(System.getProperty("nolt.launcher", "").isEmpty(), "the cache's behaviour is tested on the host");
        assumeFalse(Platforms.isWindows(), "no cleaning on Windows");
        Path tmp = Files.createDirectory(work.resolve("tmp"));
        String name = "nolt01-" + FolderRules.uid();
        for (int i = 0; i < 400; i++) Files.writeString(tmp.resolve(name + "-" + (1000 + i)), "not a folder");
        Files.writeString(tmp.resolve("unrelated"), "not named so");
        List<Path> dead = new ArrayList<>();
        for (String left : List.of("-7", "-8", "-9", ".new-10")) {
            Path folder = Files.createDirectory(tmp.resolve(name + left));
            Files.setPosixFilePermissions(folder, FolderRules.ownerOnly());
            Files.writeString(folder.resolve(JvmsOwnFolder.LOCK), "");
            Files.setLastModifiedTime(folder,
                    java.nio.file.attribute.FileTime.fromMillis(System.currentTimeMillis() - 86_400_000L));
            dead.add(folder);
        }
        int starts = 0;
        while (dead.stream().anyMatch(Files::exists) && starts < 2000) {
            assertEquals(JvmsOwnFolder.LOOKED_AT_PER_START, JvmsOwnFolder.removeLeftOvers(tmp, name).looked,
                    "looked at, of " + (400 + dead.size()));
            starts++;
        }
        assertEquals(List.of(), dead.stream().filter(Files::exists).collect(Collectors.toList()),
                "gone after " + starts + " starts");
        try (Stream<Path> left = Files.list(tmp)) {
            assertEquals(401, left.count(), "the files stay");
        }
        assertEquals(0, JvmsOwnFolder.removeLeftOvers(work, name).looked, "nothing named so: nothing looked at");
    }

    /**
     * What others put in the temporary folder, however much, costs the cleaning the reading of
     * JvmsOwnFolder.READ_PER_START entries at most: a thousand entries more than that are not read.
     */
    @Test
    void theCleaningReadsABoundedNumberOfEntries() throws Exception {
        assumeTrue(System.getProperty("nolt.launcher", "").isEmpty(), "the cache's behaviour is tested on the host");
        assumeFalse(Platforms.isWindows(), "no cleaning on Windows");
        Path tmp = Files.createDirectory(work.resolve("tmp"));
        String name = "nolt01-" + FolderRules.uid();
        for (int i = 0; i < JvmsOwnFolder.READ_PER_START + 1000; i++) Files.createFile(tmp.resolve("others-" + i));
        assertEquals(JvmsOwnFolder.READ_PER_START, JvmsOwnFolder.removeLeftOvers(tmp, name).read);
        Files.createFile(Files.createDirectory(work.resolve("few")).resolve("one"));
        assertEquals(1, JvmsOwnFolder.removeLeftOvers(work.resolve("few"), name).read, "a folder of one entry");
    }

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
        Path file = Cache.library(CacheFolder.named(folder), "libnolt01.so", library, sha256, "test.jar");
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
                        Path got = Cache.library(CacheFolder.named(folder), "libnolt01.so", library, sha256, "test.jar");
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

    /** Nor is anything left of it: a copy that fails removes the folders it made. */
    @Test
    void aLibraryThatDoesNotMatchItsListIsNeverPutInPlace() throws Exception {
        byte[] library = "not the library".getBytes();
        String other = Sha256.hex("the library".getBytes());
        UnsatisfiedLinkError e = assertThrows(UnsatisfiedLinkError.class,
                () -> Cache.library(CacheFolder.named(work.resolve("a/cache")), "libnolt01.so", library, other, "test.jar"));
        assertTrue(e.getMessage().contains("the nolt01 jar test.jar is damaged: its libnolt01.so has the SHA-256 " + Sha256.hex(library)), e.getMessage());
        assertEquals(List.of(work), under(work), "nothing left");
    }

    /** Every folder and file under FOLDER, FOLDER included where it is there. */
    static List<Path> under(Path folder) throws Exception {
        if (!Files.exists(folder)) return List.of();
        try (Stream<Path> s = Files.walk(folder)) {
            return s.sorted().collect(Collectors.toList());
        }
    }

    /**
     * A folder that cannot be used makes nothing: the whole path is checked before the first
     * folder is made, and a home that is not there is never made.
     */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"a missing folder, then ..", "a path longer than the system takes",
                            "a name longer than the system takes", "a home that is not there"})
    void aPathThatCannotBeUsedMakesNothing(String setup) throws Exception {
        byte[] library = "the library".getBytes();
        CacheFolder place;
        String why;
        switch (setup) {
            case "a missing folder, then .." -> {
                place = CacheFolder.named(Path.of(work + "/missing/../cache"));
                why = "cannot make " + work.resolve("missing") + ": it does not exist, and the path goes on with";
            }
            case "a path longer than the system takes" -> {
                place = CacheFolder.named(work.resolve(String.join("/", java.util.Collections.nCopies(20, "d".repeat(200)))));
                why = "is too long a path for the library's files in it (the system takes 4095 bytes)";
            }
            case "a name longer than the system takes" -> {
                place = CacheFolder.named(work.resolve("a").resolve("n".repeat(256)));
                why = "has a name longer than 255 bytes";
            }
            default -> {
                place = new CacheFolder(work.resolve("home"), ocr.TestData.USER_CACHE, false);
                why = work.resolve("home") + " does not exist, and nolt01 does not make it";
            }
        }
        java.io.IOException e = assertThrows(java.io.IOException.class,
                () -> Cache.library(place, "libnolt01.so", library, Sha256.hex(library), "test.jar"));
        assertTrue(e.getMessage().contains(why), e.getMessage());
        assertEquals(List.of(work), under(work), "nothing made");
    }

    /**
     * Linux takes a path of 4095 bytes (4096 with the closing zero): a folder whose deepest path
     * inside (a temporary copy's, with the longest number it may take) is exactly that long is
     * used, and one a byte longer makes nothing, whether it is to be made or is there already.
     */
    @ParameterizedTest(name = "deepest path {0} bytes")
    @ValueSource(ints = {4095, 4096})
    void aPathAtTheSystemsLimitIsUsedAndOneByteMoreIsNot(int deepest) throws Exception {
        assumeTrue(System.getProperty("os.name").equals("Linux"), "PATH_MAX is Linux's here");
        byte[] library = "the library".getBytes();
        String sha256 = Sha256.hex(library);
        String inside = "/" + NoltLibrary.VERSION + "-" + sha256.substring(0, 16) + "/libnolt01.so."
                + Long.toUnsignedString(-1L) + ".tmp";
        // Names of at most 200 bytes, the last one making up the rest.
        StringBuilder folder = new StringBuilder(work.toString());
        while (folder.length() + inside.length() < deepest) {
            int room = deepest - inside.length() - folder.length() - 1;
            folder.append('/').append("d".repeat(Math.max(1, Math.min(200, room == 201 ? 100 : room))));
        }
        assertEquals(deepest, (folder + inside).length());
        CacheFolder place = CacheFolder.named(Path.of(folder.toString()));
        if (deepest == 4095) {
            Path file = Cache.library(place, "libnolt01.so", library, sha256, "test.jar");
            assertArrayEquals(library, Files.readAllBytes(file));
        } else {
            java.io.IOException e = assertThrows(java.io.IOException.class,
                    () -> Cache.library(place, "libnolt01.so", library, sha256, "test.jar"));
            assertTrue(e.getMessage().contains("is too long a path for the library's files in it (the system takes "
                    + "4095 bytes)"), e.getMessage());
            assertEquals(List.of(work), under(work), "nothing made");
            // The same where the whole folder is there already: the walk, not the making, refuses.
            Path there = Files.createDirectories(Path.of(folder.toString()));
            e = assertThrows(java.io.IOException.class,
                    () -> Cache.library(place, "libnolt01.so", library, sha256, "test.jar"));
            assertTrue(e.getMessage().contains("is too long a path for the library's files in it (the system takes "
                    + "4095 bytes)"), e.getMessage());
            assertEquals(List.of(there), under(there), "nothing made in it");
        }
    }

    /**
     * At most 40 links on the way, as many as Linux follows: a chain of 40 of the user's own is
     * followed to its folder, one of 41 fails (a loop fails the same way, at once).
     */
    @ParameterizedTest(name = "{0} links")
    @ValueSource(ints = {40, 41})
    void fortyLinksOnTheWayAreFollowedAndOneMoreIsNot(int links) throws Exception {
        Path real = Files.createDirectory(work.toRealPath().resolve("real"));
        Path next = real;
        for (int i = links; i >= 1; i--) {
            next = Files.createSymbolicLink(real.resolveSibling("link" + i), next.getFileName());
        }
        byte[] library = "the library".getBytes();
        String sha256 = Sha256.hex(library);
        CacheFolder place = CacheFolder.named(next);
        if (links == 40) {
            Path file = Cache.library(place, "libnolt01.so", library, sha256, "test.jar");
            assertEquals(real, file.getParent().getParent());
        } else {
            java.io.IOException e = assertThrows(java.io.IOException.class,
                    () -> Cache.library(place, "libnolt01.so", library, sha256, "test.jar"));
            assertTrue(e.getMessage().endsWith(": too many symbolic links"), e.getMessage());
        }
    }

    /**
     * Each refusal says why: the JDK's exceptions for a file carry the file alone where the
     * system gave no words, and their class says the rest.
     */
    @Test
    void aRefusalNamesItsReasonNotABarePath() {
        Object[][] cases = {
            {new java.nio.file.AccessDeniedException("/t/a"), "/t/a: permission denied"},
            {new java.nio.file.NoSuchFileException("/t/a"), "/t/a: no such file or folder"},
            {new java.nio.file.FileAlreadyExistsException("/t/a"), "/t/a: something is there already"},
            {new java.nio.file.NotDirectoryException("/t/a"), "/t/a: not a folder"},
            {new java.nio.file.DirectoryNotEmptyException("/t/a"), "/t/a: a folder that is not empty"},
            {new java.nio.file.FileSystemLoopException("/t/a"), "/t/a: too many symbolic links"},
            {new java.nio.file.NotLinkException("/t/a"), "/t/a: not a symbolic link"},
            {new java.nio.file.AccessDeniedException("/t/a", "/t/b", null), "/t/a -> /t/b: permission denied"},
            {new java.nio.file.FileSystemException("/t/a"), "/t/a: failed (java.nio.file.FileSystemException)"},
            // The system's own words, where it gave them, as the JDK puts them.
            {new java.nio.file.FileSystemException("/t/a", null, "Read-only file system"), "/t/a: Read-only file system"},
            {new java.nio.file.AccessDeniedException("/t/a", "/t/b", "Operation not permitted"),
                "/t/a -> /t/b: Operation not permitted"},
            {new java.io.IOException("/t/a is not a folder"), "/t/a is not a folder"},
            {new java.io.IOException(), "java.io.IOException"},
            {new IllegalStateException(""), "java.lang.IllegalStateException"},
        };
        for (Object[] c : cases) assertEquals(c[1], NoltLibrary.ioProblem((Exception) c[0]), c[0].getClass().getName());
    }

    /**
     * The mount that holds a folder decides whether it is noexec, found over mount tables written
     * as /proc/self/mountinfo writes them: a mount whose point is a string prefix of the folder's
     * but not a folder above it holds nothing of it; of two stacked at one point the later, the
     * one whose parent is the other, decides; a mount hidden under a later one over a folder above
     * it decides nothing, in whichever order the table lists them; a mount below another decides,
     * also when the table lists it first.
     */
    @Test
    void theMountThatHoldsAFolderSaysWhetherItIsNoexec() {
        String root = "1 0 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n";
        String[][] cases = {
            // the table, the folder, the mount that makes it noexec (or "" where none does)
            {root + "2 1 0:30 / /x/ab rw,noexec - tmpfs t rw\n", "/x/abc", ""},
            {root + "2 1 0:30 / /x/ab rw,noexec - tmpfs t rw\n", "/x/ab/c", "/x/ab"},
            {root + "2 1 0:30 / /x/ab rw,noexec - tmpfs t rw\n", "/x/ab", "/x/ab"},
            {root + "2 1 0:30 / /x/ab/ rw,noexec - tmpfs t rw\n", "/x/ab/c", "/x/ab/"},
            {root + "2 1 0:30 / /x rw,noexec - tmpfs a rw\n3 2 0:31 / /x rw - tmpfs b rw\n", "/x/c", ""},
            {root + "2 1 0:30 / /x rw - tmpfs a rw\n3 2 0:31 / /x rw,noexec - tmpfs b rw\n", "/x/c", "/x"},
            {"3 2 0:31 / /x rw,noexec - tmpfs b rw\n2 1 0:30 / /x rw - tmpfs a rw\n" + root, "/x/c", "/x"},
            {root + "2 1 0:30 / /x/y rw - tmpfs a rw\n3 1 0:31 / /x rw,noexec - tmpfs b rw\n", "/x/y/c", "/x"},
            {root + "3 1 0:31 / /x rw,noexec - tmpfs b rw\n2 1 0:30 / /x/y rw - tmpfs a rw\n", "/x/y/c", "/x"},
            {root + "2 1 0:30 / /x rw,noexec - tmpfs a rw\n3 2 0:31 / /x/y rw - tmpfs b rw\n", "/x/y/c", ""},
            {root + "3 2 0:31 / /x/y rw - tmpfs b rw\n2 1 0:30 / /x rw,noexec - tmpfs a rw\n", "/x/y/c", ""},
            {root + "3 2 0:31 / /x/y rw - tmpfs b rw\n2 1 0:30 / /x rw,noexec - tmpfs a rw\n", "/x/z", "/x"},
            {root + "2 1 0:30 / /no\\040exec rw,noexec - tmpfs a rw\n", "/no exec/c", "/no exec"},
            {root + "2 1 0:30 / /no\\040exec rw,noexec - tmpfs a rw\n", "/no\\040exec/c", ""},
            {root + "2 1 0:30 / /x rw,nosuid - tmpfs noexec rw,noexec2\n", "/x/c", ""},
            {"1 0 8:1 / / rw,noexec - ext4 /dev/sda1 rw\n", "/a", "/"},
            {"", "/a", ""},
        };
        for (String[] c : cases) {
            String expected = c[2].isEmpty() ? null
                    : "on a noexec mount (" + c[2] + "), where a library cannot be mapped";
            assertEquals(expected, Mounts.noexec(c[0], c[1]), c[1] + " over\n" + c[0]);
        }
    }

    /**
     * Whether the JVM still has a file of a name loaded, read from /proc/self/maps as the kernel
     * writes it: the path at the end of a line, or followed by " (deleted)" once the file was
     * replaced or removed (the JVM still has it loaded, under that name); never a file whose name
     * only ends with it, nor one that only begins with it (a temporary copy). And the kernel's own
     * table: a file of that name mapped into this JVM is listed, and still after it is removed.
     */
    @Test
    void theMappingsSayWhichFilesTheJvmStillHasLoaded() throws Exception {
        String line = "7f3a1c000000-7f3a1c001000 r-xp 00000000 fd:01 1311 ";
        String other = "7f3a1d000000-7f3a1d021000 r--p 00000000 fd:01 99 /usr/lib/x86_64-linux-gnu/libc.so.6\n";
        String[][] cases = {
            // the table, the file's name, whether it is loaded ("y"/"n")
            {other + line + "/home/u/.cache/nolt01/1.7.0-0123456789abcdef/libnolt01.so\n", "libnolt01.so", "y"},
            {line + "/home/u/.cache/nolt01/1.7.0-0123456789abcdef/libnolt01.so (deleted)\n" + other, "libnolt01.so", "y"},
            {other + line + "/tmp/nolt01-0-5/v/libnolt01-loader2.so", "libnolt01-loader2.so", "y"},
            {line + "/a (deleted)/libnolt01.so\n", "libnolt01.so", "y"},
            {line + "/c/libnolt01-loader2.so\n", "libnolt01.so", "n"},
            {line + "/c/libnolt01.so.4711.tmp\n", "libnolt01.so", "n"},
            {line + "/c/libnolt01.so (deleted)x\n", "libnolt01.so", "n"},
            {line + "/c/xlibnolt01.so\n", "libnolt01.so", "n"},
            {line + "/c/libnolt01-loader12.so\n", "libnolt01-loader2.so", "n"},
            {line + "/c/libnolt01-loader2.so\n", "libnolt01-loader12.so", "n"},
            {other, "libnolt01.so", "n"},
            {"", "libnolt01.so", "n"},
        };
        for (String[] c : cases) {
            assertEquals(c[2].equals("y"), Cache.mapped(c[0].getBytes(java.nio.charset.StandardCharsets.ISO_8859_1), c[1]),
                    c[1] + " in\n" + c[0]);
        }
        assumeTrue(Platforms.os().equals("linux"), "/proc/self/maps is Linux's");
        Path file = Files.write(work.resolve("libnolt01-loader97.so"), new byte[4096]);
        try (java.nio.channels.FileChannel channel = java.nio.channels.FileChannel.open(file)) {
            java.nio.MappedByteBuffer mapped = channel.map(java.nio.channels.FileChannel.MapMode.READ_ONLY, 0, 4096);
            assertTrue(Cache.mapped("libnolt01-loader97.so"), "mapped");
            Files.delete(file);
            assertTrue(Cache.mapped("libnolt01-loader97.so"), "mapped, and removed");
            assertFalse(Cache.mapped("libnolt01-loader9.so"), "another name");
            assertEquals(0, mapped.get(0));
        }
    }

    /**
     * The temporary copies' names, told apart by plain string checks on every start, against the
     * regular expression that states them: every name a copy is given, and near misses at each
     * place a check could slip.
     */
    @ParameterizedTest(name = "\"{0}\"")
    @ValueSource(strings = {
        "libnolt01.so.1.tmp", "libnolt01.so.18446744073709551615.tmp", "nolt01.dll.123.tmp",
        "libnolt01.dylib.7.tmp", "libnolt01-loader2.so.55.tmp", "nolt01-loader17.dll.0.tmp",
        "libnolt01.so", "libnolt01.so.tmp", "libnolt01.so..tmp", "libnolt01.so.12a.tmp",
        "libnolt01.so.12.tm", "libnolt01.so.12.tmpx", "xlibnolt01.so.1.tmp", "lib.so.1.tmp",
        "libnolt02.so.1.tmp", "libnolt01-loader.so.1.tmp", "libnolt01-loaderx.so.1.tmp",
        "libnolt01-loader2x.so.1.tmp", "libnolt01.sox.1.tmp", "libnolt01.dl.1.tmp",
        "libnolt01.dylibs.1.tmp", "liblibnolt01.so.1.tmp", "libnolt01.so.1.tmp.tmp",
        "libnolt01.so.\u0661.tmp", "libnolt01-loader\u0662.so.1.tmp", ".tmp", ""})
    void temporaryCopiesAreTheNamesOfTheirExpression(String name) {
        boolean expected = java.util.regex.Pattern.matches(
                "(lib)?nolt01(-loader[0-9]+)?\\.(so|dylib|dll)\\.[0-9]+\\.tmp", name);
        assertEquals(expected, Cache.isTemporaryCopy(name), name);
    }
}
