// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeFalse;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.MessageDigest;
import java.util.ArrayList;
import java.util.HexFormat;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.jar.JarFile;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The jar as an application uses it: a JVM with the jar and the application on its class path and
 * no java.library.path, whose own ocr.OCRServer loads the library with one line. The cache folder,
 * the temporary folder and the user's home are the test's own.
 */
class JarTest {
    static final Path JAR = Path.of(System.getProperty("nolt.jar"));
    static final Path APP = Path.of(System.getProperty("nolt.app"));
    static final String CASES = System.getProperty("nolt.cases");
    /** The application's line when every spot case answered right. */
    static final String ANSWERS = (TestData.cases("phonic").size() + TestData.cases("ucode").size()
            + TestData.cases("modifier").size()) + " spot cases right\n";
    /** Its whole output: the library's line at the first call, which comes out at once, then that. */
    static final String RIGHT = ChildJvm.FILL_LINE + ANSWERS;

    /**
     * Under emulation only the application itself runs: how the jar picks, copies and checks a
     * file is the same Java on every CPU, and each child JVM there takes seconds.
     */
    static final String HOST_ONLY = "the cache's behaviour is tested on the host";

    @TempDir Path work;

    /** Runs the application with these options and the test's own home and temporary folder. */
    ChildJvm.Run app(List<String> options, String... args) throws Exception {
        return appUnder(List.of(), options, args);
    }

    /** The same, started by the command PREFIX. */
    ChildJvm.Run appUnder(List<String> prefix, List<String> options, String... args) throws Exception {
        Files.createDirectories(work.resolve("home"));  // a home is never made, only used
        List<String> all = new ArrayList<>(List.of(
                "-Duser.home=" + work.resolve("home"), "-Djava.io.tmpdir=" + tmp()));
        all.addAll(options);
        List<String> arguments = new ArrayList<>(List.of(CASES));
        arguments.addAll(List.of(args));
        return ChildJvm.runApplicationUnder(prefix, all, JAR + java.io.File.pathSeparator + APP, "ocr.OCRServer",
                arguments.toArray(new String[0]));
    }

    Path tmp() throws IOException {
        return Files.createDirectories(work.resolve("tmp"));
    }

    /** The libraries under a cache folder: every file, temporary ones included. */
    static List<Path> filesUnder(Path folder) throws IOException {
        if (!Files.exists(folder)) return List.of();
        try (Stream<Path> s = Files.walk(folder)) {
            return s.filter(Files::isRegularFile).sorted().collect(Collectors.toList());
        }
    }

    /** The SHA-256 that the jar's list gives for this platform's library, and its path there. */
    static String[] listed() throws IOException {
        try (JarFile jar = new JarFile(JAR.toFile())) {
            String list = new String(jar.getInputStream(jar.getEntry("io/github/nolt01/native/SHA256SUMS"))
                    .readAllBytes(), StandardCharsets.UTF_8);
            String[] line = list.trim().split("\n");
            assertEquals(1, line.length, "one library in a build's jar: " + list);
            return line[0].split(" +");
        }
    }

    /** The version folder of the jar's library: the version and the SHA-256's first 16 digits. */
    static String versionFolder() throws IOException {
        try (JarFile jar = new JarFile(JAR.toFile())) {
            return jar.getManifest().getMainAttributes().getValue("Implementation-Version") + "-"
                    + listed()[0].substring(0, 16);
        }
    }

    static String sha256(Path file) {
        try {
            return HexFormat.of().formatHex(MessageDigest.getInstance("SHA-256").digest(Files.readAllBytes(file)));
        } catch (Exception e) {
            throw new IllegalStateException(e);
        }
    }

    /** NoltLibrary.VERSION is the project's version (the build's), as the jar's manifest says it too. */
    @Test
    void theVersionIsTheProjectsAndTheManifests() throws Exception {
        assertEquals(System.getProperty("nolt.version"), io.github.nolt01.NoltLibrary.VERSION);
        try (JarFile jar = new JarFile(JAR.toFile())) {
            assertEquals(jar.getManifest().getMainAttributes().getValue("Implementation-Version"),
                    io.github.nolt01.NoltLibrary.VERSION);
        }
    }

    @Test
    void anApplicationLoadsTheLibraryFromTheJarInOneLine() throws Exception {
        Path cache = work.resolve("cache");
        ChildJvm.Run run = app(List.of("-Dnolt01.cache=" + cache));
        ChildJvm.assertClean(run, RIGHT);
        String[] entry = listed();
        List<Path> files = filesUnder(cache);
        assertEquals(1, files.size(), "one file in the cache: " + files);
        Path file = files.get(0);
        assertEquals(entry[0], sha256(file), "the cached file is the jar's library");
        assertEquals(entry[1].substring(entry[1].indexOf('/') + 1), file.getFileName().toString());
        assertTrue(file.getParent().getFileName().toString().endsWith("-" + entry[0].substring(0, 16)),
                "the folder names the version and the SHA-256: " + file);
        assertEquals("rwx------", PosixFilePermissions.toString(Files.getPosixFilePermissions(file.getParent())));
        assertEquals("rwx------", PosixFilePermissions.toString(Files.getPosixFilePermissions(cache)));

        // A second JVM uses the file that is there.
        long modified = Files.getLastModifiedTime(file).toMillis();
        Files.setLastModifiedTime(file, java.nio.file.attribute.FileTime.fromMillis(modified - 60_000));
        ChildJvm.assertClean(app(List.of("-Dnolt01.cache=" + cache)), RIGHT);
        assertEquals(modified - 60_000, Files.getLastModifiedTime(file).toMillis(), "the file was written again");
    }

    @Test
    void theDefaultCacheIsUnderTheUsersHome() throws Exception {
        assumeFalse(ChildJvm.emulated(), HOST_ONLY);
        assumeTrue(System.getenv("XDG_CACHE_HOME") == null, "XDG_CACHE_HOME is set: the cache is there");
        ChildJvm.assertClean(app(List.of()), RIGHT);
        Path cache = work.resolve("home").resolve(TestData.USER_CACHE);
        assertEquals(1, filesUnder(cache).size(), "one file under " + cache);
    }

    @Test
    void manyJvmsAtOnceOnOneEmptyCacheLeaveOneFile() throws Exception {
        assumeFalse(ChildJvm.emulated(), HOST_ONLY);
        Path cache = work.resolve("cache");
        List<CompletableFuture<ChildJvm.Run>> runs = new ArrayList<>();
        for (int i = 0; i < 8; i++) {
            runs.add(CompletableFuture.supplyAsync(() -> {
                try {
                    return app(List.of("-Dnolt01.cache=" + cache), "4");
                } catch (Exception e) {
                    throw new IllegalStateException(e);
                }
            }));
        }
        for (CompletableFuture<ChildJvm.Run> run : runs) ChildJvm.assertClean(run.get(), RIGHT);
        List<Path> files = filesUnder(cache);
        assertEquals(1, files.size(), "one file for the platform, no temporary ones left: " + files);
        assertEquals(listed()[0], sha256(files.get(0)));
    }

    /**
     * A cached file that is not byte for byte the jar's (truncated, which would fail to load;
     * altered one byte past the headers, or with bytes appended, which might load), or that group
     * or others may write, is replaced by a whole copy of the user's alone, never used.
     */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"truncated", "altered", "with bytes appended", "writable by group", "writable by others"})
    void aDamagedCachedFileIsReplacedNotLoaded(String damage) throws Exception {
        assumeFalse(ChildJvm.emulated(), HOST_ONLY);
        Path cache = work.resolve("cache");
        ChildJvm.assertClean(app(List.of("-Dnolt01.cache=" + cache)), RIGHT);
        Path file = filesUnder(cache).get(0);
        byte[] good = Files.readAllBytes(file);
        byte[] damaged = good.clone();
        switch (damage) {
            case "truncated" -> damaged = java.util.Arrays.copyOf(good, good.length / 2);
            case "altered" -> damaged[damaged.length / 2] ^= 0x55;
            case "with bytes appended" -> damaged = java.util.Arrays.copyOf(good, good.length + 1);
            case "writable by group" -> Files.setPosixFilePermissions(file, PosixFilePermissions.fromString("rwxrwx---"));
            default -> Files.setPosixFilePermissions(file, PosixFilePermissions.fromString("rwx---rw-"));
        }
        Files.write(file, damaged);
        ChildJvm.assertClean(app(List.of("-Dnolt01.cache=" + cache)), RIGHT);
        assertArrayEquals(good, Files.readAllBytes(file), "the file was replaced");
        assertEquals("rwx------", PosixFilePermissions.toString(Files.getPosixFilePermissions(file)));
        assertEquals(List.of(file), filesUnder(cache));
    }

    @Test
    void aNamedFileIsUsedAsItIsAndAMissingOneFailsAtOnce() throws Exception {
        assumeFalse(ChildJvm.emulated(), HOST_ONLY);
        Path cache = work.resolve("cache");
        ChildJvm.assertClean(app(List.of("-Dnolt01.cache=" + cache)), RIGHT);
        Path own = Files.copy(filesUnder(cache).get(0), work.resolve("mine.so"));
        Path unused = work.resolve("unused-cache");
        ChildJvm.assertClean(app(List.of("-Dnolt01.library=" + own, "-Dnolt01.cache=" + unused)), RIGHT);
        assertFalse(Files.exists(unused), "a named file needs no cache");

        Path missing = work.resolve("no-such-library.so");
        ChildJvm.Run run = app(List.of("-Dnolt01.library=" + missing, "-Dnolt01.cache=" + unused));
        assertNotEquals(0, run.exit());
        assertTrue(run.err().contains("-Dnolt01.library names " + missing + ", which is not a readable file"),
                run.err());
        assertFalse(Files.exists(unused), "no fall back to the jar's library");
    }

    /**
     * The no-natives jar, which a notarized Mac application takes: it loads the library the
     * application names, and without one it says what to do and writes nothing.
     */
    @Test
    void theNoNativesJarLoadsTheNamedLibraryAndNothingElse() throws Exception {
        Path noNatives = Path.of(System.getProperty("nolt.jarNoNatives"));
        try (JarFile jar = new JarFile(noNatives.toFile())) {
            assertEquals(List.of(), jar.stream().map(e -> e.getName())
                    .filter(n -> n.startsWith("io/github/nolt01/native/")).collect(Collectors.toList()));
        }
        String[] entry = listed();
        Path own = work.resolve("own-" + entry[1].replace('/', '-'));
        try (JarFile jar = new JarFile(JAR.toFile())) {
            Files.copy(jar.getInputStream(jar.getEntry("io/github/nolt01/native/" + entry[1])), own);
        }
        String classPath = noNatives + java.io.File.pathSeparator + APP;
        List<String> home = List.of("-Duser.home=" + work.resolve("home"), "-Djava.io.tmpdir=" + tmp());
        List<String> named = new ArrayList<>(home);
        named.add("-Dnolt01.library=" + own);
        ChildJvm.assertClean(ChildJvm.runApplication(named, classPath, "ocr.OCRServer", CASES), RIGHT);

        ChildJvm.Run run = ChildJvm.runApplication(home, classPath, "ocr.OCRServer", CASES);
        assertNotEquals(0, run.exit());
        assertTrue(run.err().contains("this nolt01 jar, " + noNatives
                + ", carries no native libraries (the no-natives jar")
                && run.err().contains("-Dnolt01.library=<file>"), run.err());
        assertEquals(List.of(), filesUnder(work.resolve("home")), "nothing written");
        assertEquals(List.of(), filesUnder(tmp()), "nothing written");
    }

    @Test
    void anEmptyPropertyIsAnErrorNotTheWorkingFolder() throws Exception {
        assumeFalse(ChildJvm.emulated(), HOST_ONLY);
        ChildJvm.Run run = app(List.of("-Dnolt01.library="));
        assertNotEquals(0, run.exit());
        assertTrue(run.err().contains("-Dnolt01.library is empty: name a library file"), run.err());
        run = app(List.of("-Dnolt01.cache="));
        assertNotEquals(0, run.exit());
        assertTrue(run.err().contains("-Dnolt01.cache is empty: name a folder"), run.err());
        assertEquals(List.of(), filesUnder(tmp()), "no fall back");
    }

    /**
     * A copy of the jar whose library entry is damaged: its bytes altered (the entry reads, its
     * SHA-256 is wrong), or, with INFLATES false, its compressed data (the entry cannot be read).
     */
    Path damagedJar(String file, boolean inflates) throws IOException {
        return damagedJar(file, inflates, "io/github/nolt01/native/" + listed()[1]);
    }

    /** The same for the jar's entry NAME. */
    Path damagedJar(String file, boolean inflates, String name) throws IOException {
        Path damaged = work.resolve(file);
        try (JarFile in = new JarFile(JAR.toFile());
             java.util.zip.ZipOutputStream out = new java.util.zip.ZipOutputStream(Files.newOutputStream(damaged))) {
            for (java.util.zip.ZipEntry e : java.util.Collections.list(in.entries())) {
                byte[] bytes = in.getInputStream(e).readAllBytes();
                if (inflates && e.getName().equals(name)) bytes[bytes.length / 2] ^= 0x55;
                out.putNextEntry(new java.util.zip.ZipEntry(e.getName()));
                out.write(bytes);
            }
        }
        if (!inflates) {
            // The entry's local header comes first: "PK\3\4", the name's and the extra field's
            // lengths at 26 and 28, then the name, the extra field and the deflated data, whose
            // first block type becomes the reserved one (binary 11), which no inflater takes.
            byte[] zip = Files.readAllBytes(damaged);
            byte[] wanted = name.getBytes(StandardCharsets.UTF_8);
            java.nio.ByteBuffer little = java.nio.ByteBuffer.wrap(zip).order(java.nio.ByteOrder.LITTLE_ENDIAN);
            int at = 30;
            while (little.getInt(at - 30) != 0x04034b50
                    || !java.util.Arrays.equals(zip, at, at + wanted.length, wanted, 0, wanted.length)) {
                at++;
            }
            int extra = little.getShort(at - 2) & 0xffff;
            zip[at + wanted.length + extra] |= 0b110;
            Files.write(damaged, zip);
        }
        return damaged;
    }

    @Test
    void aJarWhoseLibraryDoesNotMatchItsListLoadsNothing() throws Exception {
        assumeFalse(ChildJvm.emulated(), HOST_ONLY);
        Path damaged = damagedJar("damaged.jar", true);
        Path cache = work.resolve("cache");
        ChildJvm.Run run = ChildJvm.runApplication(List.of("-Duser.home=" + work.resolve("home"),
                "-Djava.io.tmpdir=" + tmp(), "-Dnolt01.cache=" + cache),
                damaged + java.io.File.pathSeparator + APP, "ocr.OCRServer", CASES);
        assertNotEquals(0, run.exit());
        assertTrue(run.err().contains("the nolt01 jar " + damaged + " is damaged: its libnolt01.so has the SHA-256 "), run.err());
        assertEquals("", run.out());
        assertEquals(List.of(), filesUnder(cache), "nothing left in the cache");
    }

    /**
     * A jar that cannot be read names itself and the likely cause: an entry that does not inflate
     * is a damaged download or build; a jar that no longer opens was replaced while the JVM ran.
     */
    @Test
    void aJarThatCannotBeReadIsNamedWithTheLikelyCause() throws Exception {
        assumeFalse(ChildJvm.emulated(), HOST_ONLY);
        Path corrupt = damagedJar("corrupt.jar", false);
        Path cache = work.resolve("cache");
        ChildJvm.Run run = ChildJvm.runApplication(List.of("-Duser.home=" + work.resolve("home"),
                "-Djava.io.tmpdir=" + tmp(), "-Dnolt01.cache=" + cache),
                corrupt + java.io.File.pathSeparator + APP, "ocr.OCRServer", CASES);
        assertNotEquals(0, run.exit());
        assertEquals("", run.out());
        assertTrue(run.err().contains("the nolt01 jar " + corrupt + " is damaged: its entry io/github/nolt01/native/"
                + listed()[1] + " cannot be read (java.util.zip.ZipException: ")
                && run.err().contains("); download the jar again, or build it again"), run.err());
        assertEquals(List.of(), filesUnder(cache), "nothing in the cache");

        // A version entry that cannot be read: the version is unknown, and the library, which
        // can be, still loads.
        Path versionless = damagedJar("versionless.jar", false, "io/github/nolt01/version");
        Path unversioned = work.resolve("unversioned");
        run = ChildJvm.runApplication(List.of("-Duser.home=" + work.resolve("home"),
                "-Djava.io.tmpdir=" + tmp(), "-Dnolt01.cache=" + unversioned),
                versionless + java.io.File.pathSeparator + APP, "ocr.OCRServer", CASES);
        assertEquals(0, run.exit(), run.err());
        assertEquals(RIGHT, run.out());
        assertEquals(List.of(unversioned.resolve("unknown-" + listed()[0].substring(0, 16))
                .resolve(listed()[1].split("/")[1])), filesUnder(unversioned));
        // Its platforms are still the list's: a JVM that none of them serves is told which.
        run = ChildJvm.runApplication(List.of("-Duser.home=" + work.resolve("home"),
                "-Djava.io.tmpdir=" + tmp(), "-Dnolt01.cache=" + unversioned, "-Dos.arch=nonesuch"),
                versionless + java.io.File.pathSeparator + APP, "ocr.OCRServer", CASES);
        assertNotEquals(0, run.exit(), run.out());
        String carried = run.err().replaceAll("(?s).*It has libraries for (.*?)\\. To use.*", "$1");
        assertTrue(List.of(carried.split(", ")).contains(listed()[1].split("/")[0]), run.err());

        // A copy of the jar, replaced by a file that is no jar once the JVM has loaded the class.
        Path copy = Files.copy(JAR, work.resolve("replaced.jar"));
        String tests = System.getProperty("nolt.classpath").split(java.io.File.pathSeparator)[0];
        run = ChildJvm.runApplication(List.of("-Duser.home=" + work.resolve("home"),
                "-Djava.io.tmpdir=" + tmp(), "-Dnolt01.cache=" + cache), tests, "ocr.ReplacedJar", copy.toString());
        assertEquals(0, run.exit(), run.err());
        assertTrue(run.out().startsWith("cannot open the nolt01 jar " + copy + " (java.util.zip.ZipException: ")
                && run.out().endsWith("): it was removed or replaced while the JVM ran, or this user cannot read"
                + " it; restart the application with the jar in place\n"), run.out());
        assertEquals(List.of(), filesUnder(cache), "nothing in the cache");
    }

    /**
     * A jar replaced by another build's once the JVM has loaded the class (an update in place): the
     * library is checked against the list of the jar it is read from, in the same opening, not
     * against the list that the class read when it was loaded, so that the new jar's library is
     * handed out, whole, rather than refused as damaged.
     */
    @Test
    void aJarReplacedByAnotherBuildsHandsOutTheNewLibrary() throws Exception {
        assumeFalse(ChildJvm.emulated(), HOST_ONLY);
        String name = "io/github/nolt01/native/" + listed()[1];
        Path other = work.resolve("other.jar");
        byte[] library;
        try (JarFile in = new JarFile(JAR.toFile());
             java.util.zip.ZipOutputStream out = new java.util.zip.ZipOutputStream(Files.newOutputStream(other))) {
            // Another build's library: the same bytes and one more, and the list that says so.
            library = java.util.Arrays.copyOf(in.getInputStream(in.getEntry(name)).readAllBytes(),
                    (int) in.getEntry(name).getSize() + 1);
            String sha256 = HexFormat.of().formatHex(MessageDigest.getInstance("SHA-256").digest(library));
            for (java.util.zip.ZipEntry e : java.util.Collections.list(in.entries())) {
                byte[] bytes = in.getInputStream(e).readAllBytes();
                if (e.getName().equals(name)) bytes = library;
                if (e.getName().equals("io/github/nolt01/native/SHA256SUMS")) {
                    bytes = (sha256 + "  " + listed()[1] + "\n").getBytes(StandardCharsets.UTF_8);
                }
                out.putNextEntry(new java.util.zip.ZipEntry(e.getName()));
                out.write(bytes);
            }
        }
        Path copy = Files.copy(JAR, work.resolve("replaced.jar"));
        Path cache = work.resolve("cache");
        String tests = System.getProperty("nolt.classpath").split(java.io.File.pathSeparator)[0];
        ChildJvm.Run run = ChildJvm.runApplication(List.of("-Duser.home=" + work.resolve("home"),
                "-Djava.io.tmpdir=" + tmp(), "-Dnolt01.cache=" + cache), tests, "ocr.ReplacedJar",
                copy.toString(), other.toString());
        assertEquals(0, run.exit(), run.err());
        List<Path> files = filesUnder(cache);
        assertEquals(List.of(Path.of(run.out().trim())), files, run.out());
        assertArrayEquals(library, Files.readAllBytes(files.get(0)), "the new jar's library");
    }

    /**
     * A jar whose directory gives its version's, its list's and its library's entries a size their
     * bytes do not keep to (one byte, one byte more than they have, or 2 GB) loads as the jar does
     * whose sizes are right: what is read is the entry's bytes, whatever its size says, and a size
     * that an entry is far from costs no more memory than its bytes, in a heap of 64 MB.
     */
    @ParameterizedTest(name = "sizes of {0}")
    @ValueSource(strings = {"one byte", "one byte more", "two gigabytes"})
    void aJarWhoseEntriesSizesLieLoadsAsTheRightOne(String lie) throws Exception {
        assumeFalse(ChildJvm.emulated(), HOST_ONLY);
        List<String> names = List.of("io/github/nolt01/version", "io/github/nolt01/native/SHA256SUMS",
                "io/github/nolt01/native/" + listed()[1]);
        byte[] zip = Files.readAllBytes(JAR);
        java.nio.ByteBuffer little = java.nio.ByteBuffer.wrap(zip).order(java.nio.ByteOrder.LITTLE_ENDIAN);
        int lied = 0;
        // Each entry of the central directory: "PK\1\2", its uncompressed size at 24, its name's
        // length at 28 and its name at 46; the extra field's and the comment's lengths at 30 and 32.
        for (int at = 0; at + 46 <= zip.length; at++) {
            if (little.getInt(at) != 0x02014b50) continue;
            int length = little.getShort(at + 28) & 0xffff;
            String name = new String(zip, at + 46, length, StandardCharsets.UTF_8);
            if (!names.contains(name)) continue;
            long size = little.getInt(at + 24) & 0xffffffffL;
            little.putInt(at + 24, switch (lie) {
                case "one byte" -> 1;
                case "one byte more" -> (int) size + 1;
                default -> Integer.MAX_VALUE - 15;
            });
            lied++;
        }
        assertEquals(names.size(), lied, "each entry's size found: " + names);
        Path liar = work.resolve("lying.jar");
        Files.write(liar, zip);
        Files.createDirectories(work.resolve("home"));
        Path cache = work.resolve("cache");
        ChildJvm.Run run = ChildJvm.runApplication(List.of("-Xmx64m", "-Duser.home=" + work.resolve("home"),
                "-Djava.io.tmpdir=" + tmp(), "-Dnolt01.cache=" + cache),
                liar + java.io.File.pathSeparator + APP, "ocr.OCRServer", CASES);
        assertEquals(0, run.exit(), run.err());
        assertEquals(RIGHT, run.out());
        List<Path> files = filesUnder(cache);
        assertEquals(1, files.size(), "one file in the cache: " + files);
        assertTrue(files.get(0).getParent().getFileName().toString().startsWith(System.getProperty("nolt.version") + "-"),
                "the version read whole: " + files);
    }

    /**
     * Eight class loaders at once, 40 rounds in one JVM, each round's class loaders dropped before
     * the next: each gets a file of its own, every one of the 320 loads works, and the files of the
     * rounds gone are given again (at most two rounds' worth). A count of the copies not taken
     * under one lock gives two of them the same file now and then (one round in ten or so on 2
     * cores), and a number given again while its file is loaded in a class loader not yet
     * unloaded fails that load: 40 rounds catch them.
     */
    @Test
    void eachClassLoaderOfOneJvmGetsAFileOfItsOwn() throws Exception {
        assumeFalse(ChildJvm.emulated(), HOST_ONLY);
        Path cache = work.resolve("cache");
        String tests = System.getProperty("nolt.classpath").split(java.io.File.pathSeparator)[0];
        int copies = 8;
        int rounds = 40;
        ChildJvm.Run run = ChildJvm.runApplication(List.of("-Dnolt01.cache=" + cache), tests,
                "ocr.TwoLoaders", JAR.toString(), APP.toString(), CASES, Integer.toString(copies),
                Integer.toString(rounds));
        // Each copy's answers, and each copy's fill line: the copies run at once, so the lines
        // come in any order; the answers are taken out first.
        String fills = run.out().replace(ANSWERS, "");
        assertEquals(copies * rounds, (run.out().length() - fills.length()) / ANSWERS.length(), run.out());
        ChildJvm.assertClean(new ChildJvm.Run(run.exit(), fills, run.err()),
                ChildJvm.FILL_LINE.repeat(copies * rounds));
        List<String> names = filesUnder(cache).stream().map(f -> f.getFileName().toString())
                .sorted().collect(Collectors.toList());
        assertTrue(names.size() >= copies && names.size() <= 3 * copies, "the rounds' files given again: " + names);
        List<String> expected = new ArrayList<>(List.of("libnolt01.so"));
        for (int n = 2; n <= names.size(); n++) expected.add("libnolt01-loader" + n + ".so");
        expected.sort(null);
        assertEquals(expected, names, "the lowest numbers");
        for (Path file : filesUnder(cache)) assertEquals(listed()[0], sha256(file));
    }

    /**
     * 20 redeploys of an application in one JVM, one after another, each class loader collected
     * before the next (with the jar in the application, and in a class loader that the
     * applications share): at most two library files, since a file is given again once its class
     * loader is gone and the JVM has unloaded it. Handing each class loader a new number, as
     * before, left 20.
     */
    @ParameterizedTest
    @ValueSource(strings = {"own", "shared"})
    void twentyRedeploysLeaveAtMostTwoFiles(String jar) throws Exception {
        assumeFalse(ChildJvm.emulated(), HOST_ONLY);
        Path cache = work.resolve("cache");
        ChildJvm.Run run = redeploys(cache, 20, jar, 0);
        assertEquals("", run.err());
        assertEquals(0, run.exit());
        for (int k = 1; k <= 20; k++) assertTrue(run.out().contains("redeploy " + k + " collected\n"), run.out());
        assertEquals(20, (run.out().length() - run.out().replace(ANSWERS, "").length()) / ANSWERS.length());
        List<Path> files = filesUnder(cache);
        assertTrue(files.size() >= 1 && files.size() <= 2, "at most two files: " + files);
        for (Path file : files) assertEquals(listed()[0], sha256(file));
    }

    /**
     * Ten redeploys whose class loaders the JVM takes for gone but never unloads (each held from
     * an object that must be finalized first, and the finalizer blocked): a file is never given
     * again while the JVM has it loaded, so every load works, each with a file of its own. Giving
     * a number again as soon as its class loader is gone fails the second load with "already
     * loaded in another classloader".
     */
    @Test
    void aFileIsNotGivenAgainWhileTheJvmHasItLoaded() throws Exception {
        assumeFalse(ChildJvm.emulated(), HOST_ONLY);
        Path cache = work.resolve("cache");
        ChildJvm.Run run = redeploys(cache, 10, "late", 0);
        assertEquals("", run.err());
        assertEquals(0, run.exit());
        for (int k = 1; k <= 10; k++) assertTrue(run.out().contains("redeploy " + k + " collected\n"), run.out());
        assertEquals(10, (run.out().length() - run.out().replace(ANSWERS, "").length()) / ANSWERS.length());
    }

    /**
     * Three JVMs at once on one cache, each redeploying an application ten times while three others
     * live beside it all along, which start with the first redeploy (a barrier) and run again at
     * the end: no class loader is handed a file that another live one has loaded (its load would
     * fail, "already loaded in another classloader"), and no start replaces a file that another
     * JVM has loaded or is about to load (each is byte for byte the jar's; its load would fail or
     * load a part). Every load works, and the files are the three that live and at most two more
     * in each JVM, the same names in all of them.
     */
    @Test
    void redeploysBesideLiveApplicationsNeverTakeTheirFiles() throws Exception {
        assumeFalse(ChildJvm.emulated(), HOST_ONLY);
        Path cache = work.resolve("cache");
        List<CompletableFuture<ChildJvm.Run>> jvms = new ArrayList<>();
        for (int j = 0; j < 3; j++) {
            jvms.add(CompletableFuture.supplyAsync(() -> {
                try {
                    return redeploys(cache, 10, "own", 3);
                } catch (Exception e) {
                    throw new IllegalStateException(e);
                }
            }));
        }
        for (CompletableFuture<ChildJvm.Run> jvm : jvms) {
            ChildJvm.Run run = jvm.get();
            assertEquals("", run.err());
            assertEquals(0, run.exit());
            assertEquals(10 + 2 * 3, (run.out().length() - run.out().replace(ANSWERS, "").length()) / ANSWERS.length(),
                    run.out());
        }
        List<Path> files = filesUnder(cache);
        assertTrue(files.size() >= 4 && files.size() <= 5, "three that live and two more: " + files);
        for (Path file : files) assertEquals(listed()[0], sha256(file));
    }

    private ChildJvm.Run redeploys(Path cache, int times, String jar, int beside) throws Exception {
        String tests = System.getProperty("nolt.classpath").split(java.io.File.pathSeparator)[0];
        return ChildJvm.runApplication(List.of("-Dnolt01.cache=" + cache, "-Duser.home=" + work.resolve("home"),
                        "-Djava.io.tmpdir=" + tmp()), tests, "ocr.Redeploys", JAR.toString(), APP.toString(), CASES,
                Integer.toString(times), jar, Integer.toString(beside));
    }

    @Test
    void aNoexecFolderIsPassedOver() throws Exception {
        assumeFalse(ChildJvm.emulated(), HOST_ONLY);
        Path mount = Files.createDirectories(work.resolve("noexec"));
        Process probe = new ProcessBuilder("unshare", "-m", "sh", "-c",
                "mount -t tmpfs -o noexec nolt01-probe \"$0\"", mount.toString()).redirectErrorStream(true).start();
        String why = new String(probe.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        boolean can = probe.waitFor() == 0;
        if (!can && "true".equals(System.getenv("CI"))) {
            throw new AssertionError("cannot mount a noexec tmpfs in a mount namespace here (needed under CI): " + why);
        }
        assumeTrue(can, "SKIPPED: cannot mount a noexec tmpfs in a mount namespace here: " + why);

        assumeTrue(System.getenv("XDG_CACHE_HOME") == null, "XDG_CACHE_HOME is set: the cache is there");
        // The default cache (under the home) on a noexec mount: the temporary folder, said once.
        Path home = work.resolve("home");
        Files.createDirectories(home.resolve(TestData.CACHE_HOME));
        List<String> inNamespace = List.of("unshare", "-m", "sh", "-c",
                "mount -t tmpfs -o noexec,mode=700 nolt01-test \"$0\" && exec \"$@\"", home.resolve(TestData.CACHE_HOME).toString());
        ChildJvm.Run run = appUnder(inNamespace, List.of());
        assertEquals(0, run.exit(), run.err());
        assertEquals(RIGHT, run.out());
        assertTrue(run.err().startsWith("nolt01: cannot use the cache folder (" + home.resolve(TestData.USER_CACHE)),
                run.err());
        assertTrue(run.err().contains("on a noexec mount (" + home.resolve(TestData.CACHE_HOME) + ")"), run.err());
        assertEquals(1, run.err().split("\n").length, "said once: " + run.err());
        assertEquals(1, filesUnder(tmp()).size(), "the library went to the fallback, off the noexec mount");

        // A named folder there is an error that says why; so is one whose path has a space,
        // which the mount table writes as \040.
        for (Path named : List.of(home.resolve(TestData.CACHE_HOME), Files.createDirectories(work.resolve("no exec")))) {
            run = appUnder(List.of("unshare", "-m", "sh", "-c",
                    "mount -t tmpfs -o noexec,mode=700 nolt01-test \"$0\" && exec \"$@\"", named.toString()),
                    List.of("-Dnolt01.cache=" + named));
            assertNotEquals(0, run.exit());
            assertTrue(run.err().contains("-Dnolt01.cache names " + named
                    + ", which cannot hold the library: on a noexec mount (" + named + ")"), run.err());
        }

        // A mount without noexec below a noexec one: the mount below decides, and the library
        // loads from there.
        Path above = Files.createDirectories(work.resolve("above"));
        Path below = above.resolve("exec");
        run = appUnder(List.of("unshare", "-m", "sh", "-c",
                "mount -t tmpfs -o noexec,mode=700 nolt01-test \"$0\" && mkdir \"$0/exec\""
                        + " && mount -t tmpfs -o mode=700 nolt01-exec \"$0/exec\" && exec \"$@\"", above.toString()),
                List.of("-Dnolt01.cache=" + below));
        ChildJvm.assertClean(run, RIGHT);

        // The same exec mount hidden under a later noexec one over the folder above it: the path
        // now leads through the noexec mount, which decides, so the named folder is refused with
        // why, not handed to a load that fails.
        Path hidden = Files.createDirectories(work.resolve("hidden"));
        Path under = Files.createDirectories(hidden.resolve("exec"));
        run = appUnder(List.of("unshare", "-m", "sh", "-c",
                "mount -t tmpfs -o mode=700 nolt01-exec \"$0/exec\" && mount -t tmpfs -o noexec,mode=700 nolt01-test"
                        + " \"$0\" && mkdir \"$0/exec\" && exec \"$@\"", hidden.toString()),
                List.of("-Dnolt01.cache=" + under));
        assertNotEquals(0, run.exit());
        assertTrue(run.err().contains("-Dnolt01.cache names " + under
                + ", which cannot hold the library: on a noexec mount (" + hidden + ")"), run.err());
    }

    /**
     * With -Dnolt01.debug=true, path() says what it did, a line each: the platform, each folder
     * tried and why it was refused, the file found checked or copied, the path handed out. Without
     * it, not a word more than before.
     */
    @Test
    void theDebugSwitchSaysWhatThePathCameFrom() throws Exception {
        assumeFalse(ChildJvm.emulated(), HOST_ONLY);
        Path cache = work.resolve("cache");
        String platform = listed()[1].substring(0, listed()[1].indexOf('/'));
        String file = listed()[1].substring(platform.length() + 1);
        Path library = cache.resolve(versionFolder()).resolve(file);
        String head = "nolt01: os.name \"" + System.getProperty("os.name") + "\", os.arch \""
                + System.getProperty("os.arch") + "\", data model \"" + System.getProperty("sun.arch.data.model")
                + "\": platform " + platform + "\n"
                + "nolt01: reads " + listed()[1] + " and its SHA-256 from the jar " + JAR + "\n";
        String trying = "nolt01: trying " + cache + ", which -Dnolt01.cache names\n";
        String handsOut = "nolt01: hands out " + library + "\n";
        // An empty cache, then the same one filled.
        ChildJvm.Run empty = app(List.of("-Dnolt01.debug=true", "-Dnolt01.cache=" + cache));
        assertEquals(RIGHT, empty.out());
        assertEquals(head + trying + "nolt01: copied the jar's " + file + " to " + library
                + ", its SHA-256 checked\n" + handsOut, empty.err());
        ChildJvm.Run filled = app(List.of("-Dnolt01.debug=true", "-Dnolt01.cache=" + cache));
        assertEquals(RIGHT, filled.out());
        assertEquals(head + trying + "nolt01: found " + library + ", checked: byte for byte the jar's\n" + handsOut,
                filled.err());
        // The same with the file there altered: replaced, and said so.
        byte[] altered = Files.readAllBytes(library);
        altered[altered.length / 2] ^= 0x55;
        Files.write(library, altered);
        ChildJvm.Run replaced = app(List.of("-Dnolt01.debug=true", "-Dnolt01.cache=" + cache));
        assertEquals(RIGHT, replaced.out());
        assertEquals(head + trying + "nolt01: copied the jar's " + file + " to " + library + ", its SHA-256 checked,"
                + " in place of the file there, which was not byte for byte the jar's (altered or truncated)\n"
                + handsOut, replaced.err());
        // A per-user cache that others may write: refused, and why; then the temporary folder.
        assumeTrue(System.getenv("XDG_CACHE_HOME") == null, "XDG_CACHE_HOME is set: the cache is there");
        Path dotCache = Files.createDirectories(work.resolve("home").resolve(TestData.CACHE_HOME));
        Files.setPosixFilePermissions(dotCache, PosixFilePermissions.fromString("rwxrwxrwx"));
        ChildJvm.Run refused = app(List.of("-Dnolt01.debug=true"));
        assertEquals(RIGHT, refused.out());
        List<String> lines = List.of(refused.err().split("\n"));
        assertEquals(head, String.join("\n", lines.subList(0, 2)) + "\n");
        assertEquals("nolt01: trying " + dotCache.resolve(TestData.CACHE_NAME) + ", the per-user cache folder", lines.get(2));
        assertTrue(lines.get(3).startsWith("nolt01: refused " + dotCache.resolve(TestData.CACHE_NAME) + ": " + dotCache
                + " can be written by group or others (0777 rwxrwxrwx)"), lines.get(3));
        assertTrue(lines.get(4).startsWith("nolt01: trying " + tmp().resolve("nolt01-")), lines.get(4));
        assertTrue(lines.get(5).startsWith("nolt01: copied the jar's " + file + " to " + tmp()), lines.get(5));
        assertTrue(lines.get(6).startsWith("nolt01: cannot use the cache folder ("), lines.get(6));
        assertTrue(lines.get(7).startsWith("nolt01: hands out " + tmp()), lines.get(7));
        assertEquals(8, lines.size(), refused.err());

        // Without the switch, or with it false: nothing on a filled or an empty cache, the one
        // fallback line else.
        ChildJvm.assertClean(app(List.of("-Dnolt01.cache=" + cache)), RIGHT);
        ChildJvm.assertClean(app(List.of("-Dnolt01.debug=false", "-Dnolt01.cache=" + cache)), RIGHT);
        ChildJvm.assertClean(app(List.of("-Dnolt01.cache=" + work.resolve("other"))), RIGHT);
        for (String off : List.of("-Dnolt01.debug=false", "-Dnolt01.debug=no")) {
            ChildJvm.Run quiet = app(List.of(off));
            assertEquals(RIGHT, quiet.out());
            assertEquals(1, quiet.err().split("\n").length, quiet.err());
            assertTrue(quiet.err().startsWith("nolt01: cannot use the cache folder ("), quiet.err());
        }
    }

    /**
     * A fat jar (the jar's entries and the application's in one) on JDK 24 and later: run with
     * java -jar, its manifest's Enable-Native-Access: ALL-UNNAMED keeps the JVM from warning of
     * System.load without --enable-native-access; without the attribute, or on the class path
     * (where the JVM does not read it), the JVM warns.
     */
    @Test
    void aFatJarRunWithJavaJarGrantsNativeAccessInItsManifest() throws Exception {
        assumeFalse(ChildJvm.emulated(), HOST_ONLY);
        assumeTrue(Runtime.version().feature() >= 24, "native access is asked for from JDK 24 on");
        String warning = "WARNING: java.lang.System::load has been called by ocr.OCRServer in an unnamed module";
        for (boolean granted : new boolean[] {true, false}) {
            Path fat = work.resolve(granted ? "granted.jar" : "plain.jar");
            java.util.jar.Manifest manifest = new java.util.jar.Manifest();
            manifest.getMainAttributes().put(java.util.jar.Attributes.Name.MANIFEST_VERSION, "1.0");
            manifest.getMainAttributes().put(java.util.jar.Attributes.Name.MAIN_CLASS, "ocr.OCRServer");
            if (granted) manifest.getMainAttributes().putValue("Enable-Native-Access", "ALL-UNNAMED");
            try (java.util.jar.JarOutputStream out = new java.util.jar.JarOutputStream(Files.newOutputStream(fat), manifest)) {
                for (Path part : List.of(JAR, APP)) {
                    try (JarFile in = new JarFile(part.toFile())) {
                        for (java.util.jar.JarEntry e : java.util.Collections.list(in.entries())) {
                            if (e.getName().equals(JarFile.MANIFEST_NAME) || e.isDirectory()) continue;
                            out.putNextEntry(new java.util.zip.ZipEntry(e.getName()));
                            in.getInputStream(e).transferTo(out);
                        }
                    }
                }
            }
            String err = fatJar(List.of("-jar", fat.toString()));
            if (granted) {
                assertEquals("", err, "java -jar, with Enable-Native-Access: ALL-UNNAMED");
                err = fatJar(List.of("-cp", fat.toString(), "ocr.OCRServer"));
                assertTrue(err.contains(warning), "on the class path: " + err);
            } else {
                assertTrue(err.contains(warning), "java -jar, without the attribute: " + err);
            }
        }
    }

    /** Runs this JDK's java with ARGS and the spot cases, without --enable-native-access: its standard error. */
    String fatJar(List<String> args) throws Exception {
        List<String> command = new ArrayList<>(List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                "-Duser.home=" + work.resolve("home"), "-Djava.io.tmpdir=" + tmp(),
                "-Dnolt01.cache=" + work.resolve("cache")));
        command.addAll(args);
        command.add(CASES);
        Path out = work.resolve("out.txt");
        Path err = work.resolve("err.txt");
        Process p = new ProcessBuilder(command).redirectOutput(out.toFile()).redirectError(err.toFile()).start();
        if (!p.waitFor(60, java.util.concurrent.TimeUnit.SECONDS)) {
            p.destroyForcibly();
            throw new AssertionError(command + " did not finish");
        }
        assertEquals(0, p.exitValue(), Files.readString(err));
        assertEquals(RIGHT, Files.readString(out));
        return Files.readString(err);
    }

    /** A copy that fails for want of room (a full disk) leaves nothing of what it made. */
    @Test
    void aFullDiskLeavesNoFolderBehind() throws Exception {
        assumeFalse(ChildJvm.emulated(), HOST_ONLY);
        Path full = Files.createDirectories(work.resolve("full"));
        // One page: room for folders, none for the library. What is left on it is listed in the
        // namespace, after the JVM.
        List<String> inNamespace = List.of("unshare", "-m", "sh", "-c",
                "mount -t tmpfs -o size=4k,mode=700 nolt01-full \"$0\" || exit 99; \"$@\"; rc=$?; "
                        + "echo \"left: $(find \"$0\" -mindepth 1)\" >&2; exit $rc", full.toString());
        Path cache = full.resolve("a").resolve("cache");
        ChildJvm.Run run = appUnder(inNamespace, List.of("-Dnolt01.cache=" + cache));
        if (run.exit() == 99 && !"true".equals(System.getenv("CI"))) {
            assumeTrue(false, "SKIPPED: cannot mount a tmpfs in a mount namespace here: " + run.err());
        }
        assertNotEquals(0, run.exit(), run.err());
        assertEquals("", run.out());
        assertTrue(run.err().contains("-Dnolt01.cache names " + cache + ", which cannot hold the library: "),
                run.err());
        assertTrue(run.err().contains("No space left on device"), run.err());
        assertTrue(run.err().endsWith("\nleft: \n"), "nothing left on the full disk: " + run.err());
    }

    @Test
    void theJarIsForJava8AndAModuleForJava9() throws Exception {
        try (JarFile jar = new JarFile(JAR.toFile())) {
            List<String> classes = jar.stream().map(e -> e.getName()).filter(n -> n.endsWith(".class"))
                    .collect(Collectors.toList());
            assertTrue(classes.contains("io/github/nolt01/NoltLibrary.class"), classes.toString());
            String versions = "META-INF/versions/9/";
            String module = versions + "module-info.class";
            assertTrue(classes.contains(module), classes.toString());
            for (String name : classes) {
                // Java 9's classes replace Java 8 ones of the same names, which Java 8 takes.
                boolean nine = name.startsWith(versions);
                assertTrue(name.startsWith("io/github/nolt01/") || name.equals(module)
                        || nine && classes.contains(name.substring(versions.length())), name);
                byte[] head = jar.getInputStream(jar.getEntry(name)).readNBytes(8);
                assertEquals(0xCAFEBABE, java.nio.ByteBuffer.wrap(head).getInt(0));
                assertEquals(nine ? 53 : 52, ((head[6] & 0xff) << 8) | (head[7] & 0xff),
                        name + ": class file version");
            }
            assertEquals("true", jar.getManifest().getMainAttributes().getValue("Multi-Release"));
            assertEquals("io.github.nolt01", jar.getManifest().getMainAttributes().getValue("Automatic-Module-Name"));
            // The module this JVM reads from the jar, as the module path would.
            java.lang.module.ModuleDescriptor descriptor = java.lang.module.ModuleFinder.of(JAR).findAll()
                    .iterator().next().descriptor();
            assertEquals("io.github.nolt01", descriptor.name());
            assertFalse(descriptor.isAutomatic(), "a real module, not an automatic one");
            assertEquals(java.util.Set.of("io.github.nolt01"),
                    descriptor.exports().stream().map(e -> e.source()).collect(Collectors.toSet()));
            // The manifest first, where JarInputStream looks for it, and each name once.
            List<String> names = jar.stream().map(e -> e.getName()).collect(Collectors.toList());
            assertEquals(List.of("META-INF/", "META-INF/MANIFEST.MF"), names.subList(0, 2));
            assertEquals(new java.util.HashSet<>(names).size(), names.size(), "each entry once: " + names);
        }
    }
}
