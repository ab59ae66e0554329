// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import static ocr.OtherUsers.ATTACKER;
import static ocr.OtherUsers.VICTIM;
import static ocr.OtherUsers.folder;
import static ocr.OtherUsers.give;
import static ocr.OtherUsers.link;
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
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import java.util.jar.JarFile;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The cache against another user: the victim's JVM runs as an ordinary user, the folders, links and
 * files around it belong to the victim, to root or to an attacker, and the attacker swaps links
 * while the victim's JVMs start. A folder that someone else could change is refused, a link is
 * followed only where the victim or root made it, and the path handed out is the real one.
 */
class CacheSafetyTest {
    @TempDir Path work;
    Path jar;
    Path app;
    Path cases;
    Path home;
    Path tmp;
    String version;
    String versionFolder;

    @BeforeEach
    void setUp() throws Exception {
        assumeFalse(ChildJvm.emulated(), JarTest.HOST_ONLY);
        OtherUsers.require();
        // Everything the victim reads, in folders it may search.
        Files.setAttribute(work, "unix:mode", 0755);
        // Every folder's mode set here, whatever the umask.
        Path bin = folder(work.resolve("bin"), 0, "rwxr-xr-x");
        jar = Files.copy(JarTest.JAR, bin.resolve("nolt01.jar"));
        app = Files.copy(JarTest.APP, bin.resolve("app.jar"));
        cases = Files.copy(Path.of(JarTest.CASES), bin.resolve("cases.txt"));
        for (Path f : List.of(jar, app, cases)) {
            Files.setPosixFilePermissions(f, PosixFilePermissions.fromString("rw-r--r--"));
        }
        home = folder(work.resolve("home"), VICTIM, "rwxr-xr-x");
        tmp = Files.createDirectories(work.resolve("tmp"));
        Files.setAttribute(tmp, "unix:mode", 01777);  // as /tmp is
        String[] listed = JarTest.listed();
        try (JarFile j = new JarFile(jar.toFile())) {
            version = j.getManifest().getMainAttributes().getValue("Implementation-Version");
        }
        versionFolder = version + "-" + listed[0].substring(0, 16);
    }

    /**
     * The application as USER, with this home (or none: "?") and the test's sticky tmp. The users
     * have no passwd entry, so the JVM's user.name is "?" for each, as in a container that runs
     * under any uid.
     */
    ChildJvm.Run run(int user, String userHome, List<String> prefix, String... options) throws Exception {
        List<String> command = new ArrayList<>(OtherUsers.as(user));
        command.addAll(prefix);
        List<String> all = new ArrayList<>(List.of("-XX:-UsePerfData",
                "-Duser.home=" + userHome, "-Djava.io.tmpdir=" + tmp, "-Dapp.showPath=true"));
        all.addAll(List.of(options));
        return ChildJvm.runApplicationUnder(command, all, jar + ":" + app, "ocr.OCRServer", cases.toString());
    }

    ChildJvm.Run victim(String... options) throws Exception {
        return run(VICTIM, home.toString(), List.of(), options);
    }

    /** Loaded the file at FILE, a plain file of the victim's; standard error as given. */
    static void loaded(ChildJvm.Run run, Path file, String err) throws IOException {
        ChildJvm.assertClean(new ChildJvm.Run(run.exit(), run.out(), run.err().equals(err) ? "" : run.err()),
                "library " + file + "\n" + JarTest.RIGHT);
        assertTrue(Files.isRegularFile(file, LinkOption.NOFOLLOW_LINKS), file + " is a plain file");
        assertEquals(VICTIM, Files.getAttribute(file, "unix:uid", LinkOption.NOFOLLOW_LINKS));
        assertEquals(JarTest.listed()[0], JarTest.sha256(file));
    }

    /** Nothing loaded, and the message says each of WHY. */
    static void refused(ChildJvm.Run run, String... why) {
        assertNotEquals(0, run.exit(), run.out());
        assertEquals("", run.out(), "nothing loaded");
        assertTrue(run.err().contains("UnsatisfiedLinkError"), run.err());
        for (String w : why) assertTrue(run.err().contains(w), "\"" + w + "\" in: " + run.err());
    }

    Path good(Path folder, int owner) throws IOException {
        Path dir = folder(folder.resolve(versionFolder), owner, "rwxr-xr-x");
        Path file = dir.resolve("libnolt01.so");
        try (JarFile j = new JarFile(jar.toFile())) {
            Files.write(file, j.getInputStream(j.getEntry("io/github/nolt01/native/"
                    + JarTest.listed()[1])).readAllBytes());
        }
        Files.setPosixFilePermissions(file, PosixFilePermissions.fromString("rw-r--r--"));
        return give(file, owner);
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"a 0777 folder above the cache", "a group-writable folder above the cache",
                            "a group-writable cache folder", "another user's cache folder",
                            "another user's link at the cache folder", "another user's link at the version folder",
                            "another user's version folder",
                            "a cache folder the user cannot make", "a cache folder in one the user cannot look in",
                            "root's cache folder without the library",
                            "a sticky cache folder that all may write", "a link loop of the user's own",
                            "another user's file in root's cache folder", "a group-writable version folder",
                            "a file at the version folder"})
    void aNamedCacheThatAnotherUserCouldChangeIsAnErrorThatSaysWhy(String setup) throws Exception {
        Path mine = folder(work.resolve("mine"), VICTIM, "rwx------");
        Path cache;
        String why;
        switch (setup) {
            case "a 0777 folder above the cache" -> {
                cache = folder(work.resolve("open"), VICTIM, "rwxrwxrwx").resolve("cache");
                why = work.resolve("open") + " can be written by group or others (0777 rwxrwxrwx)";
            }
            case "a group-writable folder above the cache" -> {
                cache = folder(work.resolve("group"), VICTIM, "rwxrwxr-x").resolve("cache");
                why = work.resolve("group") + " can be written by group or others (0775 rwxrwxr-x)";
            }
            case "a group-writable cache folder" -> {
                cache = folder(work.resolve("cache"), VICTIM, "rwxrwx---");
                why = cache + " can be written by group or others (0770 rwxrwx---)";
            }
            case "another user's cache folder" -> {
                cache = folder(work.resolve("cache"), ATTACKER, "rwx------");
                why = cache + " belongs to uid " + ATTACKER + ", neither this user (uid " + VICTIM
                        + ") nor root: someone else made it, so it is not used";
            }
            case "another user's link at the cache folder" -> {
                cache = link(work.resolve("cache"), mine, ATTACKER);
                why = cache + " is a symbolic link of uid " + ATTACKER + ": someone else made it, so it is not "
                        + "followed; it is theirs to remove (or root's)";
            }
            case "a sticky cache folder that all may write" -> {
                cache = folder(work.resolve("cache"), VICTIM, "rwxrwxrwx");
                Files.setAttribute(cache, "unix:mode", 01777);
                why = cache + " can be written by group or others (1777 rwxrwxrwx): another user could swap the library";
            }
            case "another user's link at the version folder" -> {
                cache = folder(work.resolve("cache"), VICTIM, "rwx------");
                good(mine, VICTIM);
                link(cache.resolve(versionFolder), mine.resolve(versionFolder), ATTACKER);
                why = cache.resolve(versionFolder) + " is a symbolic link, which is not followed here";
            }
            case "another user's version folder" -> {
                cache = folder(work.resolve("cache"), VICTIM, "rwx------");
                good(cache, ATTACKER);
                why = cache.resolve(versionFolder) + " belongs to uid " + ATTACKER;
            }
            case "a cache folder the user cannot make" -> {
                cache = folder(work.resolve("root-only"), 0, "rwxr-xr-x").resolve("cache");
                why = "cannot make " + cache + ": permission denied";
            }
            case "a cache folder in one the user cannot look in" -> {
                cache = folder(work.resolve("root-closed"), 0, "rwx------").resolve("cache");
                why = "cannot look at " + cache + ": permission denied";
            }
            case "root's cache folder without the library" -> {
                cache = folder(work.resolve("root-cache"), 0, "rwxr-xr-x");
                Path dir = folder(cache.resolve(versionFolder), 0, "rwxr-xr-x");
                why = "cannot write in " + dir + ": permission denied";
            }
            case "another user's file in root's cache folder" -> {
                // The jar's bytes, but its owner may change them at any time.
                cache = folder(work.resolve("root-cache"), 0, "rwxr-xr-x");
                give(good(cache, 0), ATTACKER);
                why = "cannot write in " + cache.resolve(versionFolder) + ": permission denied";
            }
            case "a group-writable version folder" -> {
                cache = folder(work.resolve("cache"), VICTIM, "rwx------");
                Path dir = folder(cache.resolve(versionFolder), VICTIM, "rwxrwx---");
                why = dir + " can be written by group or others (0770 rwxrwx---): another user could swap the library";
            }
            case "a file at the version folder" -> {
                cache = folder(work.resolve("cache"), VICTIM, "rwx------");
                Path file = give(Files.writeString(cache.resolve(versionFolder), "the user's"), VICTIM);
                why = file + " is not a folder";
            }
            case "a link loop of the user's own" -> {
                // A hop count without a limit would follow it for ever.
                cache = link(work.resolve("loop"), Path.of("loop"), VICTIM);
                why = cache + ": too many symbolic links";
            }
            default -> throw new IllegalArgumentException(setup);
        }
        ChildJvm.Run run = victim("-Dnolt01.cache=" + cache);
        refused(run, "-Dnolt01.cache names " + cache + ", which cannot hold the library: " + why);
        assertFalse(Files.exists(tmp.resolve("nolt01-" + VICTIM)), "no fall back from a named folder");
    }

    /** A link where the file should be is never followed, even to a good copy of the user's own. */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"another user's link to their copy", "the user's own link to a copy of the user's"})
    void aLinkAtTheFileIsReplacedNotFollowed(String setup) throws Exception {
        Path cache = folder(work.resolve("cache"), VICTIM, "rwx------");
        Path dir = folder(cache.resolve(versionFolder), VICTIM, "rwx------");
        int owner = setup.startsWith("another") ? ATTACKER : VICTIM;
        Path theirs = good(folder(work.resolve("theirs"), owner, "rwxr-xr-x"), owner);
        byte[] before = Files.readAllBytes(theirs);
        link(dir.resolve("libnolt01.so"), theirs, owner);
        loaded(victim("-Dnolt01.cache=" + cache), dir.resolve("libnolt01.so"), "");
        assertEquals(owner, Files.getAttribute(theirs, "unix:uid"));
        assertArrayEquals(before, Files.readAllBytes(theirs), "the link's target is left alone");
    }

    /** A fifo of the user's own where the file should be is replaced, never opened: reading it would wait for ever. */
    @Test
    void theUsersOwnFifoAtTheFileIsReplacedNotRead() throws Exception {
        Path cache = folder(work.resolve("cache"), VICTIM, "rwx------");
        Path dir = folder(cache.resolve(versionFolder), VICTIM, "rwx------");
        Files.setPosixFilePermissions(give(fifo(dir.resolve("libnolt01.so")), VICTIM),
                PosixFilePermissions.fromString("rw-------"));
        loaded(victim("-Dnolt01.cache=" + cache), dir.resolve("libnolt01.so"), "");
    }

    @Test
    void aCacheThatRootFilledIsUsedAsItIs() throws Exception {
        Path cache = folder(work.resolve("root-cache"), 0, "rwxr-xr-x");
        Path file = good(cache, 0);
        ChildJvm.Run run = victim("-Dnolt01.cache=" + cache);
        ChildJvm.assertClean(run, "library " + file + "\n" + JarTest.RIGHT);
        assertEquals(0, Files.getAttribute(file, "unix:uid"), "still root's file");
    }

    @ParameterizedTest(name = "{0} link")
    @ValueSource(strings = {"a relative", "an absolute"})
    void theUsersOwnLinkToASafeFolderIsUsedAndTheRealPathHandedOut(String kind) throws Exception {
        folder(work.resolve("elsewhere"), 0, "rwxr-xr-x");
        Path real = folder(work.resolve("elsewhere").resolve("real"), VICTIM, "rwx------");
        Path cache = link(work.resolve("cache"), kind.equals("a relative") ? Path.of("elsewhere", "real") : real, VICTIM);
        loaded(victim("-Dnolt01.cache=" + cache), real.resolve(versionFolder).resolve("libnolt01.so"), "");
    }

    /**
     * Anyone may take the user's fallback name in the sticky temporary folder first, and the user
     * cannot remove what is there; nor may the user use every entry of its own there (another user
     * can put a hard link to the user's file there, or move the user's file there out of a folder
     * of theirs). Whatever is there, the library goes to a new folder of the JVM's own, said once,
     * and nothing of it is left after the JVM exits.
     */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"another user's folder", "another user's link to the user's own folder",
                            "another user's file", "another user's fifo", "root's folder",
                            "a hard link to the user's own file", "the user's own fifo",
                            "the user's own link loop", "the user's own folder that others may write"})
    void aFallbackNameThatCannotBeUsedGivesAFolderOfTheJvmsOwn(String setup) throws Exception {
        Path entry = tmp.resolve("nolt01-" + VICTIM);
        String taken = entry + " belongs to uid " + ATTACKER + ", who made it before this user could";
        switch (setup) {
            case "another user's folder" -> folder(entry, ATTACKER, "rwx------");
            case "another user's link to the user's own folder" ->
                    link(entry, folder(work.resolve("mine"), VICTIM, "rwx------"), ATTACKER);
            case "another user's file" -> give(Files.writeString(entry, "taken"), ATTACKER);
            case "another user's fifo" -> give(fifo(entry), ATTACKER);
            case "root's folder" -> {
                folder(entry, 0, "rwxr-xr-x");
                taken = entry + " belongs to root (uid 0), who made it before this user could";
            }
            case "a hard link to the user's own file" -> {
                Path mine = give(Files.writeString(folder(work.resolve("mine"), VICTIM, "rwx------")
                        .resolve("notes"), "the user's"), VICTIM);
                Files.createLink(entry, mine);
                taken = entry + " is not a folder";
            }
            case "the user's own fifo" -> {
                give(fifo(entry), VICTIM);
                taken = entry + " is not a folder";
            }
            case "the user's own link loop" -> {
                link(entry, entry.getFileName(), VICTIM);
                taken = entry + ": too many symbolic links";
            }
            default -> {
                Files.setAttribute(folder(entry, VICTIM, "rwxrwxrwx"), "unix:mode", 0777);
                taken = entry + " can be written by group or others (0777 rwxrwxrwx): another user could swap "
                        + "the library";
            }
        }
        // No home, as for a service account: the temporary folder is all there is.
        ChildJvm.Run run = run(VICTIM, "?", List.of());
        assertEquals(0, run.exit(), run.err());
        String prefix = "library " + tmp.resolve("nolt01-" + VICTIM + "-");
        assertTrue(run.out().startsWith(prefix) && run.out().endsWith(JarTest.RIGHT), run.out());
        Path used = Path.of(run.out().substring("library ".length(), run.out().indexOf('\n')));
        assertEquals(tmp, used.getParent().getParent().getParent());
        assertEquals(versionFolder, used.getParent().getFileName().toString());
        assertEquals("nolt01: cannot use the cache folder (no per-user cache folder: user.home is not set, or not "
                + "an absolute path); using " + used.getParent().getParent() + ", a folder for this JVM alone, "
                + "removed when it exits: " + taken + "\n", run.err(), "said once");
        try (var left = Files.list(tmp)) {
            assertEquals(List.of(entry), left.collect(java.util.stream.Collectors.toList()), "nothing left");
        }
    }

    static Path fifo(Path path) throws Exception {
        assertEquals(0, new ProcessBuilder("mkfifo", path.toString()).inheritIO().start().waitFor());
        return path;
    }

    /**
     * Loads the library as an application does and says its path, asks a second copy of the jar
     * (a class loader of its own, as a web application has) for its path too with the argument
     * "2" (after System.setProperties(null) with "2 reset"), and lives until it is killed.
     */
    static final class Lives {
        // In use as a web application's class loader is while it runs: its copy of the jar
        // keeps its lock as long (and once the loader is collected, the library goes with it).
        static ClassLoader other;

        public static void main(String[] args) throws Exception {
            try {
                System.load(io.github.nolt01.NoltLibrary.path().toString());
            } catch (UnsatisfiedLinkError e) {
                // Lives on, refused: what it keeps meanwhile is what the test looks at.
                System.out.println("refused " + e.getMessage().replace('\n', ' '));
                awaitKill();
                return;
            }
            System.out.println("library " + io.github.nolt01.NoltLibrary.path());
            if (args.length > 0) {
                if (args.length > 1 && args[1].equals("reset")) System.setProperties(null);
                java.net.URL jar = io.github.nolt01.NoltLibrary.class.getProtectionDomain().getCodeSource()
                        .getLocation();
                other = new java.net.URLClassLoader(new java.net.URL[] {jar}, ClassLoader.getPlatformClassLoader());
                System.out.println("library " + other.loadClass("io.github.nolt01.NoltLibrary")
                        .getMethod("path").invoke(null));
            }
            // A lock kept by nothing would go with its channel now.
            System.gc();
            awaitKill();
        }

        // Until it is killed, or until the test's JVM is gone and its pipe with it: a test that
        // fails before it kills this leaves nothing running.
        static void awaitKill() throws IOException {
            System.out.flush();
            while (System.in.read() >= 0) {
                // nothing is sent
            }
        }
    }

    /** A victim's JVM that has LIBRARIES (one per copy of the jar) and lives on. */
    record Live(Process process, List<Path> libraries) {
        Path library() {
            return libraries.get(0);
        }

        /** Killed with SIGKILL: nothing of the JVM's own runs. */
        void kill() throws InterruptedException {
            process.destroyForcibly();
            process.waitFor();
        }
    }

    /** A victim's JVM without a home that lives until it is killed, as PREFIX (a umask) starts it. */
    Live live(List<String> prefix) throws Exception {
        return live(VICTIM, prefix, 1);
    }

    /** The same as USER, with COPIES (1, or 2: a second class loader) copies of the jar. */
    Live live(int user, List<String> prefix, int copies) throws Exception {
        return live(user, prefix, copies, "library ");
    }

    /**
     * The same, once it has said each copy's line that starts with SAID ("library PATH", or
     * "refused WHY"); the libraries are the rest of the lines.
     */
    Live live(int user, List<String> prefix, int copies, String said, String... more) throws Exception {
        Path tests = testsJar();
        List<String> command = new ArrayList<>(OtherUsers.as(user));
        command.addAll(prefix);
        command.addAll(List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                "-XX:-UsePerfData", "-XX:+UseSerialGC", "-Xmx32m", "-Duser.home=?", "-Djava.io.tmpdir=" + tmp,
                "-cp", jar + ":" + tests, Lives.class.getName()));
        if (copies > 1) command.add("2");
        command.addAll(List.of(more));
        Path err = Files.createTempFile(work, "live", ".err");
        Process p = new ProcessBuilder(command).redirectError(err.toFile()).start();
        java.io.BufferedReader out = new java.io.BufferedReader(new java.io.InputStreamReader(p.getInputStream()));
        List<Path> libraries = new ArrayList<>();
        while (libraries.size() < copies) {
            String line;
            try {
                line = CompletableFuture.supplyAsync(() -> {
                    try {
                        return out.readLine();
                    } catch (IOException e) {
                        throw new java.io.UncheckedIOException(e);
                    }
                }).get(60, TimeUnit.SECONDS);
            } catch (java.util.concurrent.TimeoutException e) {
                line = null;
            }
            if (line == null || !line.startsWith(said)) {
                p.destroyForcibly();
                throw new AssertionError("the JVM loaded nothing: " + line + "\n" + Files.readString(err));
            }
            libraries.add(Path.of(line.substring(said.length())));
        }
        return new Live(p, libraries);
    }

    /** The tests' classes where the victim may read them, copied once for JVMs that start at once. */
    synchronized Path testsJar() throws IOException {
        Path tests = work.resolve("bin").resolve("tests.jar");
        if (!Files.exists(tests)) {
            Files.copy(Path.of(System.getProperty("nolt.classpath").split(java.io.File.pathSeparator)[0]), tests);
            Files.setPosixFilePermissions(tests, PosixFilePermissions.fromString("rw-r--r--"));
        }
        return tests;
    }

    /** The folders NOLT01-UID-* in the temporary folder, by name. */
    List<String> privateFolders() throws IOException {
        try (var s = Files.list(tmp)) {
            return s.map(p -> p.getFileName().toString()).filter(n -> n.startsWith("nolt01-" + VICTIM + "-"))
                    .sorted().collect(java.util.stream.Collectors.toList());
        }
    }

    /** A private folder as a JVM of the victim's leaves it: a lock file, a version folder, a library. */
    Path leftOver(Path folder, int owner, String mode) throws IOException {
        folder(folder, owner, mode);
        give(Files.writeString(folder.resolve("nolt01.lock"), ""), owner);
        good(folder, owner);
        Files.setPosixFilePermissions(folder.resolve(versionFolder), PosixFilePermissions.fromString(mode));
        return folder;
    }

    /**
     * A folder of OWNER's being made, as a JVM killed then leaves it: 0700, with its lock file,
     * last changed HOURS ago.
     */
    static Path staged(Path folder, int owner, int hours) throws IOException {
        folder(folder, owner, "rwx------");
        give(Files.writeString(folder.resolve("nolt01.lock"), ""), owner);
        Files.setLastModifiedTime(folder, java.nio.file.attribute.FileTime.fromMillis(
                System.currentTimeMillis() - hours * 3600_000L));
        return folder;
    }

    /** Every file under FOLDER with its bytes, links not followed: what must stay as it is. */
    static java.util.Map<Path, String> contents(Path folder) throws IOException {
        java.util.Map<Path, String> all = new java.util.TreeMap<>();
        try (var s = Files.walk(folder)) {
            for (Path p : s.collect(java.util.stream.Collectors.toList())) {
                all.put(p, Files.isRegularFile(p, LinkOption.NOFOLLOW_LINKS) ? JarTest.sha256(p)
                        : Files.isSymbolicLink(p) ? "-> " + Files.readSymbolicLink(p) : "folder");
            }
        }
        return all;
    }

    /**
     * 50 JVMs, one after the other, each killed (SIGKILL) once it has loaded the library from a
     * folder of its own, the fallback name being another user's: each start removes what the last
     * left, so one folder is left, and nothing that is not a dead JVM's own is touched, by the
     * victim nor by root: not a folder whose name the cache never makes, nor what a link in a dead
     * JVM's folder leads to. A folder being made (its staging name) goes once it is an hour old,
     * not before. The folders' names are random numbers, not to be guessed: no two of the
     * 50 closer than 10^10 (a time, a count or a process id would be; two of 50 random 64-bit
     * numbers are, once in a million runs).
     */
    @Test
    void theFoldersOfKilledJvmsAreRemovedAndNoOneElsesIsTouched() throws Exception {
        folder(tmp.resolve("nolt01-" + VICTIM), ATTACKER, "rwx------");
        String prefix = "nolt01-" + VICTIM + "-";
        // As a JVM left its folder between making and locking it, which the cache no longer does.
        Path unlocked = leftOver(tmp.resolve(prefix + "1001"), VICTIM, "rwx------");
        Files.delete(unlocked.resolve("nolt01.lock"));
        // A lock file that is a fifo, which a start that opened it to be written would wait on.
        Path fifo = leftOver(tmp.resolve(prefix + "1002"), VICTIM, "rwx------");
        Files.delete(fifo.resolve("nolt01.lock"));
        assertEquals(0, new ProcessBuilder("mkfifo", fifo.resolve("nolt01.lock").toString()).start().waitFor());
        give(fifo.resolve("nolt01.lock"), VICTIM);
        // The user's own link, named as a version folder, to a folder of the user's: not followed.
        Path keep = folder(work.resolve("keep"), VICTIM, "rwx------");
        give(Files.writeString(keep.resolve("libnolt01.so"), "the user's"), VICTIM);
        Path linked = leftOver(tmp.resolve(prefix + "1007"), VICTIM, "rwx------");
        link(linked.resolve(version + "-0123456789abcdef"), keep, VICTIM);
        // A plain file of the user's, 0700, named as a version folder: not a folder, so kept.
        Path notAFolder = give(Files.writeString(linked.resolve(version + "-fedcba9876543210"), "the user's"), VICTIM);
        Files.setPosixFilePermissions(notAFolder, PosixFilePermissions.fromString("rwx------"));
        // Folders of a dead JVM's kind whose names the cache never makes.
        Path named = leftOver(tmp.resolve(prefix + "backup"), VICTIM, "rwx------");
        Path unnumbered = leftOver(tmp.resolve(prefix), VICTIM, "rwx------");
        Path otherName = leftOver(tmp.resolve("myapp-" + VICTIM + "-1008"), VICTIM, "rwx------");
        // Folders being made: a day-old one a killed JVM left goes; a new one, whose lock its JVM
        // may be about to take, and another user's stay.
        String staging = "nolt01-" + VICTIM + ".new-";
        Path oldStaging = staged(tmp.resolve(staging + "2001"), VICTIM, 24);
        // One killed before it made its lock file: empty, so it goes too.
        Path emptyStaging = staged(tmp.resolve(staging + "2004"), VICTIM, 24);
        Files.delete(emptyStaging.resolve("nolt01.lock"));
        Files.setLastModifiedTime(emptyStaging, java.nio.file.attribute.FileTime.fromMillis(
                System.currentTimeMillis() - 24 * 3600_000L));
        Path newStaging = staged(tmp.resolve(staging + "2002"), VICTIM, 0);
        Path theirStaging = staged(tmp.resolve(staging + "2003"), ATTACKER, 24);
        List<Path> others = List.of(unlocked, fifo, named, unnumbered, otherName, newStaging, theirStaging,
                leftOver(tmp.resolve(prefix + "1003"), ATTACKER, "rwx------"),
                link(tmp.resolve(prefix + "1004"), leftOver(work.resolve("mine"), VICTIM, "rwx------"), ATTACKER),
                leftOver(tmp.resolve(prefix + "1005"), VICTIM, "rwxr-xr-x"));
        java.util.Map<Path, String> before = new java.util.TreeMap<>();
        for (Path p : others) before.putAll(contents(p));
        before.putAll(contents(work.resolve("mine")));
        before.putAll(contents(keep));
        // The victim's own, with a file the cache never makes: all but that file goes.
        Path notes = leftOver(tmp.resolve(prefix + "1006"), VICTIM, "rwx------");
        Files.writeString(give(Files.createFile(notes.resolve("notes.txt")), VICTIM), "kept");
        Path versionNotes = notes.resolve(versionFolder).resolve("notes.txt");
        Files.writeString(give(Files.createFile(versionNotes), VICTIM), "kept too");
        // The user's link named as a library file in it: only plain files go, a link stays.
        Path versionLink = link(notes.resolve(versionFolder).resolve("libnolt01-loader2.so"), keep, VICTIM);
        // A folder of the user's there that is no version folder: even a libnolt01.so in it stays.
        Path backup = folder(notes.resolve("backup"), VICTIM, "rwx------");
        Path backupLibrary = give(Files.writeString(backup.resolve("libnolt01.so"), "the user's"), VICTIM);
        // Root's empty folder named as a version folder: the user could remove it (the folder
        // that holds it is the user's), but it is not the user's own, so it stays.
        Path rootsVersion = folder(notes.resolve(version + "-aaaaaaaaaaaaaaaa"), 0, "rwx------");

        List<String> names = new ArrayList<>();
        for (int i = 0; i < 50; i++) {
            Live live = live(List.of());
            String name = live.library().getParent().getParent().getFileName().toString();
            assertEquals(tmp.resolve(name).resolve(versionFolder).resolve("libnolt01.so"), live.library());
            names.add(name);
            live.kill();
        }
        List<String> left = new ArrayList<>(List.of(prefix + "1001", prefix + "1002", prefix + "1003",
                prefix + "1004", prefix + "1005", prefix + "1006", prefix + "1007", prefix + "backup", prefix, names.get(49)));
        left.sort(null);
        java.util.Map<Path, String> after = new java.util.TreeMap<>();
        for (Path p : others) after.putAll(contents(p));
        after.putAll(contents(work.resolve("mine")));
        after.putAll(contents(keep));
        assertEquals(before, after, "another user's folder, a link, an open and an unlocked folder, one locked by a "
                + "fifo, folders the cache never names, a new folder being made and another user's, untouched");
        assertEquals(java.util.Map.of(linked, "folder", linked.resolve(version + "-0123456789abcdef"), "-> " + keep,
                notAFolder, JarTest.sha256(notAFolder)),
                contents(linked), "the dead JVM's own removed, the user's link kept, not followed");
        assertEquals(left, privateFolders(), "one folder of a killed JVM left, and those that are not one's");
        assertFalse(Files.exists(oldStaging, LinkOption.NOFOLLOW_LINKS), "a day-old folder being made removed");
        assertFalse(Files.exists(emptyStaging, LinkOption.NOFOLLOW_LINKS),
                "a day-old folder being made, without its lock file yet, removed");
        assertEquals(java.util.Map.of(notes, "folder", notes.resolve("notes.txt"), JarTest.sha256(notes.resolve("notes.txt")),
                notes.resolve(versionFolder), "folder", versionNotes, JarTest.sha256(versionNotes),
                versionLink, "-> " + keep,
                backup, "folder", backupLibrary, JarTest.sha256(backupLibrary), rootsVersion, "folder"),
                contents(notes), "what the cache makes removed, and nothing else");
        // Root, whom no permission stops, leaves another user's folder of that name alone too.
        folder(tmp.resolve("nolt01-0"), ATTACKER, "rwx------");
        Path attackers = leftOver(tmp.resolve("nolt01-0-1003"), ATTACKER, "rwx------");
        java.util.Map<Path, String> theirs = contents(attackers);
        live(0, List.of(), 1).kill();
        assertEquals(theirs, contents(attackers), "another user's folder untouched by root");

        List<java.math.BigInteger> numbers = new ArrayList<>();
        for (String name : names) {
            assertTrue(name.substring(prefix.length()).matches("[0-9]+"), name);
            numbers.add(new java.math.BigInteger(name.substring(prefix.length())));
        }
        numbers.sort(null);
        for (int i = 1; i < numbers.size(); i++) {
            assertTrue(numbers.get(i).subtract(numbers.get(i - 1)).compareTo(java.math.BigInteger.TEN.pow(10)) > 0,
                    "names too close to be random: " + numbers);
        }
    }

    /**
     * What others put in the temporary folder costs the cleaning the reading of its names, never
     * the memory to hold them all: 40,000 entries with names of 254 bytes, named as the cleaning
     * takes them (10 MB of names, which a start that lists the folder whole holds at once), leave
     * a victim with a heap of 8 MB its start in a folder of its own.
     */
    @Test
    void aFloodOfEntriesInTheTemporaryFolderCostsNoStartItsMemory() throws Exception {
        folder(tmp.resolve("nolt01-" + VICTIM), ATTACKER, "rwx------");
        String longest = "nolt01-" + VICTIM + "-" + "9".repeat(254 - ("nolt01-" + VICTIM + "-").length() - 5);
        for (int i = 0; i < 40_000; i++) give(Files.createFile(tmp.resolve(longest + (10_000 + i))), ATTACKER);
        ChildJvm.Run run = run(VICTIM, "?", List.of(), "-Xmx8m");
        assertEquals(0, run.exit(), run.err());
        assertTrue(run.out().startsWith("library " + tmp.resolve("nolt01-" + VICTIM + "-"))
                && run.out().endsWith(JarTest.RIGHT), run.out());
    }

    /**
     * A temporary folder that all may write and that is not sticky lets others rename what is in
     * it: with the fallback name taken there, nothing is made in it and nothing removed.
     */
    @Test
    void anOpenTemporaryFolderGetsNoFolderOfTheJvmsOwnAndNothingRemoved() throws Exception {
        Files.setAttribute(tmp, "unix:mode", 0777);
        folder(tmp.resolve("nolt01-" + VICTIM), ATTACKER, "rwx------");
        Path left = leftOver(tmp.resolve("nolt01-" + VICTIM + "-1001"), VICTIM, "rwx------");
        java.util.Map<Path, String> before = contents(left);
        ChildJvm.Run run = run(VICTIM, "?", List.of());
        refused(run, "a new folder in " + tmp + ": " + tmp + " can be written by group or others (0777 rwxrwxrwx): "
                + "another user could swap what is in it");
        assertEquals(List.of("nolt01-" + VICTIM + "-1001"), privateFolders());
        assertEquals(before, contents(left), "nothing removed");
    }

    /**
     * Three JVMs are killed, a JVM with two copies of the jar (one folder) lives, eight of the victim's JVMs
     * start at the same moment (a barrier), each removing the dead JVMs' folders while the others
     * do too and make their own, then one more: every folder of a live JVM is still whole, and
     * the dead ones' are gone. Once they are killed, the next start leaves its own
     * folder only.
     */
    @Test
    void aLiveJvmsFolderIsNeverRemoved() throws Exception {
        folder(tmp.resolve("nolt01-" + VICTIM), ATTACKER, "rwx------");
        // Three killed JVMs' folders, for the eight to remove at once.
        for (int i = 0; i < 3; i++) live(List.of()).kill();
        // Two copies of the jar in one JVM, with one folder for the JVM: the second never
        // touches its lock (closing a channel to it would end the JVM's lock).
        List<Live> lives = new ArrayList<>(List.of(live(VICTIM, List.of(), 2)));
        assertEquals(lives.get(0).libraries().get(0).getParent(), lives.get(0).libraries().get(1).getParent(),
                "one folder for the JVM");
        java.util.concurrent.CyclicBarrier start = new java.util.concurrent.CyclicBarrier(8);
        java.util.concurrent.ExecutorService pool = java.util.concurrent.Executors.newFixedThreadPool(8);
        List<CompletableFuture<Live>> starting = new ArrayList<>();
        for (int i = 0; i < 8; i++) {
            starting.add(CompletableFuture.supplyAsync(() -> {
                try {
                    start.await();
                    return live(List.of());
                } catch (Exception e) {
                    throw new IllegalStateException(e);
                }
            }, pool));
        }
        pool.shutdown();
        try {
            for (CompletableFuture<Live> l : starting) lives.add(l.get());
            lives.add(live(List.of()));
            List<String> folders = new ArrayList<>();
            for (Live l : lives) {
                for (Path library : l.libraries()) {
                    assertEquals(JarTest.listed()[0], JarTest.sha256(library), library + " whole");
                    assertTrue(Files.isRegularFile(library.getParent().resolveSibling("nolt01.lock")), library + " locked");
                    folders.add(library.getParent().getParent().getFileName().toString());
                }
            }
            assertEquals(new ArrayList<>(new java.util.TreeSet<>(folders)), privateFolders(),
                    "a folder for each JVM, each live");
        } finally {
            for (Live l : lives) l.kill();
        }
        Live last = live(List.of());
        last.kill();
        assertEquals(List.of(last.library().getParent().getParent().getFileName().toString()), privateFolders());
    }

    /**
     * Two class loaders ask for the library, the second after System.setProperties(null) has
     * reset the system properties: each through a copy of the jar of its own ("two"), or both
     * through one copy that they share ("shared"), in the cache that -Dnolt01.cache names, which
     * the reset keeps.
     *
     * <p>java -cp tests.jar ocr.CacheSafetyTest$Resets JAR APP CASES two|shared
     */
    static final class Resets {
        public static void main(String[] args) throws Exception {
            java.net.URL jar = Path.of(args[0]).toUri().toURL();
            java.net.URL app = Path.of(args[1]).toUri().toURL();
            boolean shared = args[3].equals("shared");
            ClassLoader parent = ClassLoader.getPlatformClassLoader();
            if (shared) parent = new java.net.URLClassLoader(new java.net.URL[] {jar}, parent);
            for (int i = 0; i < 2; i++) {
                java.net.URL[] urls = shared ? new java.net.URL[] {app} : new java.net.URL[] {jar, app};
                ClassLoader loader = new java.net.URLClassLoader(urls, parent);
                loader.loadClass("ocr.OCRServer").getMethod("main", String[].class)
                        .invoke(null, (Object) new String[] {args[2]});
                System.setProperties(null);
            }
        }
    }

    /**
     * The loader's JVM-wide state (the numbers of the copies handed out, the folders of the JVM's
     * own) is kept where System.setProperties(null) cannot reset it: after a reset a second class
     * loader gets a file of its own, through a second copy of the jar and through the same copy;
     * and a second copy with a folder of its own leaves the first one's lock alone.
     */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"two copies of the jar", "one copy of the jar", "two copies' folders of their own"})
    void aResetOfTheSystemPropertiesForgetsNothing(String setup) throws Exception {
        if (setup.endsWith("of their own")) {
            folder(tmp.resolve("nolt01-" + VICTIM), ATTACKER, "rwx------");
            Live live = live(VICTIM, List.of(), 2, "library ", "reset");
            try {
                assertNotEquals(live.libraries().get(0).getParent().getParent(),
                        live.libraries().get(1).getParent().getParent(), "a folder each");
                for (Path library : live.libraries()) {
                    Path lock = library.getParent().resolveSibling("nolt01.lock");
                    assertTrue(lockedByAnother(lock), lock + " still locked");
                }
            } finally {
                live.kill();
            }
            return;
        }
        Path cache = folder(work.resolve("cache"), VICTIM, "rwx------");
        List<String> command = new ArrayList<>(OtherUsers.as(VICTIM));
        ChildJvm.Run run = ChildJvm.runApplicationUnder(command,
                List.of("-XX:-UsePerfData", "-Duser.home=" + home, "-Dnolt01.cache=" + cache, "-Dapp.showPath=true"),
                testsJar().toString(), Resets.class.getName(), jar.toString(), app.toString(), cases.toString(),
                setup.startsWith("two") ? "two" : "shared");
        assertEquals("", run.err(), "standard error");
        assertEquals(0, run.exit());
        Path dir = cache.resolve(versionFolder);
        List<String> libraries = run.out().lines().filter(l -> l.startsWith("library ")).collect(
                java.util.stream.Collectors.toList());
        assertEquals(List.of("library " + dir.resolve("libnolt01.so"), "library " + dir.resolve("libnolt01-loader2.so")),
                libraries);
    }

    /**
     * Each refusal says why, not a bare path, and a refusal of -Dnolt01.cache keeps its cause:
     * a temporary folder that the user cannot write, where the JDK's exception names only the
     * folder that could not be made.
     */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"a temporary folder the user cannot write", "a named folder that cannot be made"})
    void eachRefusalSaysWhy(String setup) throws Exception {
        if (setup.startsWith("a temporary folder")) {
            Files.setAttribute(tmp, "unix:mode", 0755);
            ChildJvm.Run run = run(VICTIM, "?", List.of());
            refused(run, "  " + tmp.resolve("nolt01-" + VICTIM) + ": cannot make " + tmp.resolve("nolt01-" + VICTIM)
                    + ": permission denied\n");
            String third = run.err().lines().filter(l -> l.startsWith("  a new folder in ")).findFirst().orElse("");
            String made = java.util.regex.Pattern.quote(tmp.resolve("nolt01-" + VICTIM + ".new-").toString());
            assertTrue(third.matches("  a new folder in " + java.util.regex.Pattern.quote(tmp.toString()) + ": " + made
                    + "[0-9]+: permission denied"), run.err());
            return;
        }
        Path cache = folder(work.resolve("root-only"), 0, "rwxr-xr-x").resolve("cache");
        ChildJvm.Run run = victim("-Dnolt01.cache=" + cache);
        refused(run, "-Dnolt01.cache names " + cache + ", which cannot hold the library: cannot make " + cache
                + ": permission denied", "Caused by: java.io.IOException: cannot make " + cache + ": permission denied");
    }

    /**
     * Temporary copies beside the file, as JVMs killed between writing and moving them leave
     * them, go with a later start, which finds the file in place: those of the user's own that
     * are a day old and that no one holds locked. A new one (a JVM writing it now), one that a
     * live writer holds locked, another user's, root's, a link, a folder and a file whose name
     * the cache never gives stay as they are.
     */
    @Test
    void theTemporaryCopiesOfKilledJvmsGoAndNoOneElsesIsTouched() throws Exception {
        Path cache = folder(work.resolve("cache"), VICTIM, "rwx------");
        Path dir = good(cache, VICTIM).getParent();
        Files.setPosixFilePermissions(dir, PosixFilePermissions.fromString("rwx------"));
        Path keep = give(Files.writeString(folder(work.resolve("keep"), VICTIM, "rwx------").resolve("file"), "the user's"),
                VICTIM);
        java.util.Map<String, Integer> gone = java.util.Map.of("libnolt01.so.1001.tmp", VICTIM,
                "libnolt01-loader2.so.1002.tmp", VICTIM);
        java.util.Map<String, Integer> kept = java.util.Map.of("libnolt01.so.1003.tmp", ATTACKER,
                "libnolt01.so.1004.tmp", 0, "libnolt01.so.tmp", VICTIM, "notes.1005.tmp", VICTIM,
                "libnolt01.so.1006.tmp.old", VICTIM);
        java.nio.file.attribute.FileTime dayOld = java.nio.file.attribute.FileTime.fromMillis(
                System.currentTimeMillis() - 24 * 3600_000L);
        for (var e : List.of(gone, kept)) {
            for (var copy : e.entrySet()) {
                Path p = give(Files.writeString(dir.resolve(copy.getKey()), "a part of a copy"), copy.getValue());
                // Another's or root's the user may write: only their owner keeps them.
                Files.setPosixFilePermissions(p, PosixFilePermissions.fromString(
                        copy.getValue() == VICTIM ? "rwx------" : "rw-rw-rw-"));
                Files.setLastModifiedTime(p, dayOld);
            }
        }
        Path fresh = give(Files.writeString(dir.resolve("libnolt01.so.1007.tmp"), "being written"), VICTIM);
        Files.setLastModifiedTime(link(dir.resolve("libnolt01.so.1008.tmp"), keep, VICTIM), dayOld);
        Files.setLastModifiedTime(folder(dir.resolve("libnolt01.so.1009.tmp"), VICTIM, "rwx------"), dayOld);
        Path held = give(Files.writeString(dir.resolve("libnolt01.so.1010.tmp"), "being written"), VICTIM);
        Files.setLastModifiedTime(held, dayOld);
        // A live writer, stopped for a day (a machine asleep), holds its copy locked as the loader does.
        Path ready = folder(work.resolve("writer"), VICTIM, "rwx------").resolve("ready");
        List<String> writer = new ArrayList<>(OtherUsers.as(VICTIM));
        writer.addAll(List.of("/usr/bin/python3", "-c", String.join("\n",
                "import fcntl, sys",
                "f = open(sys.argv[1], 'r+')",
                "fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)",
                "open(sys.argv[2], 'w').close()",
                "sys.stdin.read()"), held.toString(), ready.toString()));
        Process holder = new ProcessBuilder(writer).redirectErrorStream(true).start();
        try {
            for (int i = 0; i < 1200 && !Files.exists(ready) && holder.isAlive(); i++) Thread.sleep(50);
            assertTrue(Files.exists(ready), "the writer took no lock: " + (holder.isAlive() ? "still starting"
                    : new String(holder.getInputStream().readAllBytes())));
            java.util.Map<Path, String> before = contents(dir);
            for (String name : gone.keySet()) before.remove(dir.resolve(name));
            loaded(victim("-Dnolt01.cache=" + cache), dir.resolve("libnolt01.so"), "");
            assertEquals(before, contents(dir), "the day-old copies of the user's own gone, the rest untouched");
            assertTrue(Files.exists(fresh) && Files.exists(held) && Files.exists(keep));
        } finally {
            holder.destroyForcibly().waitFor();
        }
    }

    /**
     * Rounds of 50 of the victim's JVMs started at once (a barrier), on two CPUs, each taking a
     * folder of its own (the fallback name is another user's), and each round removing the last
     * one's 50, killed with SIGKILL, while they make their own: every start answers, and every
     * live folder keeps its lock file, locked. Where a folder was made and its lock file locked in
     * two steps that another start could see between, about one start in 170 failed here, and now
     * and then a live folder lost its lock file.
     */
    @Test
    void fiftyJvmsAtOnceInFoldersOfTheirOwnEachKeepTheirLock() throws Exception {
        folder(tmp.resolve("nolt01-" + VICTIM), ATTACKER, "rwx------");
        List<String> twoCpus = List.of("taskset", "-c", twoCpus());
        List<String> failed = new ArrayList<>();
        int rounds = Integer.getInteger("nolt.rounds", 3);
        for (int round = 0; round < rounds; round++) {
            List<Live> lives = new ArrayList<>();
            try {
                lives.addAll(atOnce(50, twoCpus, failed));
                for (Live l : lives) {
                    Path lock = l.library().getParent().resolveSibling("nolt01.lock");
                    if (!Files.isRegularFile(lock, LinkOption.NOFOLLOW_LINKS)) {
                        failed.add("round " + round + ": " + lock + " is gone");
                    } else if (!lockedByAnother(lock)) {
                        failed.add("round " + round + ": " + lock + " is not locked");
                    }
                    if (!Files.isRegularFile(l.library())) failed.add("round " + round + ": " + l.library() + " is gone");
                }
            } finally {
                for (Live l : lives) l.kill();
            }
        }
        System.out.println("50 JVMs at once, " + rounds + " rounds: " + failed.size() + " failures");
        assertEquals(List.of(), failed, "starts that failed, and live folders without their lock");
    }

    /** N of the victim's JVMs started at once, as PREFIX starts them; each that loaded nothing added to FAILED. */
    List<Live> atOnce(int n, List<String> prefix, List<String> failed) throws Exception {
        java.util.concurrent.CyclicBarrier start = new java.util.concurrent.CyclicBarrier(n);
        java.util.concurrent.ExecutorService pool = java.util.concurrent.Executors.newFixedThreadPool(n);
        List<CompletableFuture<Live>> starting = new ArrayList<>();
        for (int i = 0; i < n; i++) {
            starting.add(CompletableFuture.supplyAsync(() -> {
                try {
                    start.await();
                    return live(VICTIM, prefix, 1);
                } catch (AssertionError e) {
                    synchronized (failed) {
                        failed.add(e.getMessage());
                    }
                    return null;
                } catch (Exception e) {
                    throw new IllegalStateException(e);
                }
            }, pool));
        }
        pool.shutdown();
        List<Live> lives = new ArrayList<>();
        for (CompletableFuture<Live> l : starting) {
            Live live = l.get();
            if (live != null) lives.add(live);
        }
        return lives;
    }

    /** Whether another process holds LOCK locked: this one's lock, tried and let go, ends no other's. */
    static boolean lockedByAnother(Path lock) throws IOException {
        try (java.nio.channels.FileChannel channel = java.nio.channels.FileChannel.open(lock,
                java.nio.file.StandardOpenOption.WRITE, LinkOption.NOFOLLOW_LINKS)) {
            return channel.tryLock() == null;
        }
    }

    /** Two of the CPUs this JVM may run on, for taskset: a race that needs many cores to show would hide. */
    static String twoCpus() throws IOException {
        String allowed = Files.readAllLines(Path.of("/proc/self/status")).stream()
                .filter(l -> l.startsWith("Cpus_allowed_list:")).findFirst().orElseThrow()
                .substring("Cpus_allowed_list:".length()).trim();
        List<Integer> cpus = new ArrayList<>();
        for (String range : allowed.split(",")) {
            String[] ends = range.split("-");
            for (int c = Integer.parseInt(ends[0]); c <= Integer.parseInt(ends[ends.length - 1]); c++) cpus.add(c);
        }
        return cpus.get(0) + (cpus.size() > 1 ? "," + cpus.get(1) : "");
    }

    /**
     * Every folder the loader makes is the user's alone (0700), whatever the umask: the folders of
     * the per-user cache, the per-user fallback and a folder of the JVM's own, with their version
     * folders; and a umask that takes the owner's own write bit (277) leaves the JVM's files as
     * writable as they need to be (the copy, the lock file).
     */
    /**
     * In a folder of the JVM's own, one folder, one lock and one line for the JVM, however many
     * class loaders ask: five redeploys one after another, each with its copy of the jar, and
     * each copy collected before the next (the one that made the folder too: nothing of the JDK's
     * that keeps its lock holds that copy), the lock held all along and the same folder taken by
     * each; and 300 copies of the jar at once under ulimit -n 256, each a file in that one folder.
     * A folder for each copy, with its lock file kept open, ran out of file descriptors at 245.
     * The same redeploys with java.io.tmpdir named through root's link to it (as on macOS, where
     * /var is /private/var): each made a folder of its own, looking for the first where the link
     * is and not where it leads.
     */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"redeploys", "300 copies at once", "redeploys, the temporary folder named through a link"})
    void oneFolderOfTheJvmsOwnForEveryClassLoader(String setup) throws Exception {
        folder(tmp.resolve("nolt01-" + VICTIM), ATTACKER, "rwx------");
        boolean redeploys = setup.startsWith("redeploys");
        Path named = setup.endsWith("link") ? Files.createSymbolicLink(work.resolve("tmp-link"), tmp) : tmp;
        List<String> command = new ArrayList<>(OtherUsers.as(VICTIM));
        command.addAll(List.of("sh", "-c", "ulimit -n 256 && exec \"$@\"", "sh",
                Path.of(System.getProperty("java.home"), "bin", "java").toString(), "-XX:-UsePerfData",
                "--enable-native-access=ALL-UNNAMED", "-Duser.home=?", "-Djava.io.tmpdir=" + named,
                "-Dredeploys.wait=true", "-cp", testsJar().toString(), Redeploys.class.getName(), jar.toString(),
                app.toString(), cases.toString(), redeploys ? "5" : "1", "own", redeploys ? "0" : "300"));
        Path err = Files.createTempFile(work, "one", ".err");
        Process p = new ProcessBuilder(command).redirectError(err.toFile()).start();
        java.io.BufferedReader out = new java.io.BufferedReader(new java.io.InputStreamReader(p.getInputStream()));
        List<String> lines = new ArrayList<>();
        try {
            for (String line; (line = out.readLine()) != null && !line.equals("waiting"); ) lines.add(line);
            assertTrue(p.isAlive(), "the JVM waits: " + lines + Files.readString(err));
            List<String> folders = privateFolders();
            assertEquals(1, folders.size(), "one folder: " + folders);
            Path lock = tmp.resolve(folders.get(0)).resolve("nolt01.lock");
            assertTrue(lockedByAnother(lock), lock + " locked");
            try (var files = Files.list(tmp.resolve(folders.get(0)).resolve(versionFolder))) {
                long n = files.count();
                assertTrue(redeploys ? n <= 2 : n >= 300, n + " files");
            }
        } finally {
            p.getOutputStream().close();
        }
        assertEquals(0, p.waitFor(), Files.readString(err));
        int deploys = redeploys ? 5 : 1;
        for (int k = 1; k <= deploys; k++) assertTrue(lines.contains("redeploy " + k + " collected"), lines.toString());
        assertEquals(redeploys ? 5 : 601, lines.stream().filter(JarTest.ANSWERS.trim()::equals).count());
        List<String> said = Files.readAllLines(err);
        assertEquals(1, said.size(), "one line: " + said);
        assertTrue(said.get(0).contains(", a folder for this JVM alone, removed when it exits: "), said.get(0));
        assertEquals(List.of(), privateFolders(), "removed at exit");
    }

    /**
     * The per-user folder in the temporary folder, which a start without a usable cache folder
     * falls back to, is said once for the JVM, however many class loaders get their file there:
     * five redeploys one after another and three applications beside them from the first, each
     * with a copy of the jar of its own, or all sharing one. Each class loader said it once.
     */
    @ParameterizedTest(name = "the jar {0}")
    @ValueSource(strings = {"own", "shared"})
    void theFallbackIsSaidOnceForTheJvm(String jars) throws Exception {
        List<String> command = new ArrayList<>(OtherUsers.as(VICTIM));
        command.addAll(List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                "-XX:-UsePerfData", "--enable-native-access=ALL-UNNAMED", "-Duser.home=?",
                "-Djava.io.tmpdir=" + tmp, "-cp", testsJar().toString(), Redeploys.class.getName(),
                jar.toString(), app.toString(), cases.toString(), "5", jars, "3"));
        Path err = Files.createTempFile(work, "said", ".err");
        Process p = new ProcessBuilder(command).redirectError(err.toFile()).start();
        String out = new String(p.getInputStream().readAllBytes(), java.nio.charset.StandardCharsets.UTF_8);
        assertEquals(0, p.waitFor(), out + Files.readString(err));
        // Five redeploys, and three beside them that answer at the start and again at the end.
        assertEquals(11, out.lines().filter(JarTest.ANSWERS.trim()::equals).count(), out);
        List<String> said = Files.readAllLines(err);
        assertEquals(1, said.size(), "one line: " + said);
        assertTrue(said.get(0).startsWith("nolt01: cannot use the cache folder (")
                && said.get(0).endsWith("; using " + tmp.resolve("nolt01-" + VICTIM)), said.get(0));
    }

    /**
     * The system property that names the JVM's own folder names it to the JVM's later class
     * loaders, and to no other JVM: one started with it set to a live JVM's folder or a killed
     * one's (as a launcher that hands its own system properties on to the JVMs it starts would)
     * makes a folder of its own and says so, and leaves the live one's as it is.
     */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"a live JVM's folder", "a killed JVM's folder"})
    void aFolderThatThePropertyNamesIsUsedOnlyByTheJvmThatMadeIt(String setup) throws Exception {
        folder(tmp.resolve("nolt01-" + VICTIM), ATTACKER, "rwx------");
        boolean alive = setup.startsWith("a live");
        Live other = live(List.of());
        Path named = other.library().getParent().getParent();
        try {
            if (!alive) other.kill();
            ChildJvm.Run run = run(VICTIM, "?", List.of(), "-Dio.github.nolt01.folder=" + named);
            assertEquals(0, run.exit(), run.err());
            Path used = Path.of(run.out().substring("library ".length(), run.out().indexOf('\n'))).getParent().getParent();
            assertNotEquals(named, used, "a folder of its own");
            assertTrue(run.err().contains("; using " + used + ", a folder for this JVM alone, "), run.err());
            if (alive) assertTrue(Files.exists(other.library()), "the live JVM's library kept");
        } finally {
            other.kill();
        }
    }

    /**
     * A folder of the JVM's own that cannot hold the library (a file size limit below the
     * library's size) goes as soon as the start fails, with its lock: not kept by the JVM, which
     * lives on, until it exits.
     */
    @Test
    void aFolderOfTheJvmsOwnThatCannotHoldTheLibraryGoesAtOnce() throws Exception {
        folder(tmp.resolve("nolt01-" + VICTIM), ATTACKER, "rwx------");
        Live refused = live(VICTIM, List.of("prlimit", "--fsize=4096", "--"), 1, "refused ");
        try {
            assertTrue(refused.library().toString().contains("File too large"), refused.library().toString());
            assertEquals(List.of(), privateFolders(), "no folder kept by a JVM that could not use it");
            List<String> open = new ArrayList<>();
            try (var fds = Files.list(Path.of("/proc", Long.toString(refused.process().pid()), "fd"))) {
                for (Path fd : fds.collect(java.util.stream.Collectors.toList())) {
                    try {
                        open.add(Files.readSymbolicLink(fd).toString());
                    } catch (java.nio.file.NoSuchFileException e) {
                        // closed since it was listed
                    }
                }
            }
            assertEquals(List.of(), open.stream().filter(f -> f.contains("nolt01.lock")).toList(),
                    "the lock file closed: " + open);
        } finally {
            refused.kill();
        }
    }

    @ParameterizedTest(name = "umask {0}")
    @ValueSource(strings = {"000", "022", "277"})
    void everyFolderMadeIsTheUsersAloneWhateverTheUmask(String umask) throws Exception {
        List<String> withUmask = List.of("sh", "-c", "umask " + umask + " && exec \"$@\"", "sh");
        ChildJvm.Run run = run(VICTIM, home.toString(), withUmask);
        assertEquals(0, run.exit(), run.err());
        Path cache = home.resolve(TestData.USER_CACHE);
        List<Path> made = new ArrayList<>(List.of(home.resolve(TestData.CACHE_HOME), cache, cache.resolve(versionFolder)));
        run = run(VICTIM, "?", withUmask);
        assertEquals(0, run.exit(), run.err());
        Path fallback = tmp.resolve("nolt01-" + VICTIM);
        made.addAll(List.of(fallback, fallback.resolve(versionFolder)));
        java.util.Map<Path, String> modes = new java.util.TreeMap<>();
        for (Path p : made) modes.put(p, PosixFilePermissions.toString(Files.getPosixFilePermissions(p)));
        // The fallback taken, for a folder of the JVM's own, seen while the JVM lives.
        Files.move(fallback, work.resolve("aside"));
        folder(fallback, ATTACKER, "rwx------");
        Live live = live(withUmask);
        try {
            for (Path p : List.of(live.library().getParent().getParent(), live.library().getParent())) {
                modes.put(p, PosixFilePermissions.toString(Files.getPosixFilePermissions(p)));
            }
            Path lock = live.library().getParent().getParent().resolve("nolt01.lock");
            assertEquals("rw-------", PosixFilePermissions.toString(Files.getPosixFilePermissions(lock)));
        } finally {
            live.kill();
        }
        assertEquals(7, modes.size());
        for (var m : modes.entrySet()) assertEquals("rwx------", m.getValue(), m.getKey().toString());
    }

    /** A home that is not there (-Duser.home=/missing, a service account's /nonexistent) is never made. */
    @Test
    void aMissingHomeIsNotMadeAndTheFallbackIsTaken() throws Exception {
        // In a folder of the user's own, where it could be made.
        Path missing = folder(work.resolve("homes"), VICTIM, "rwx------").resolve("nonexistent");
        Path fallback = tmp.resolve("nolt01-" + VICTIM);
        loaded(run(VICTIM, missing.toString(), List.of()), fallback.resolve(versionFolder).resolve("libnolt01.so"),
                "nolt01: cannot use the cache folder (" + missing.resolve(TestData.USER_CACHE) + ": " + missing
                        + " does not exist, and nolt01 does not make it); using " + fallback + "\n");
        assertFalse(Files.exists(missing), "no home made");
    }

    @Test
    void eachUserHasAFallbackOfTheirOwnAndSaysSoOnce() throws Exception {
        Path victims = tmp.resolve("nolt01-" + VICTIM).resolve(versionFolder).resolve("libnolt01.so");
        String said = "nolt01: cannot use the cache folder (no per-user cache folder: user.home is not set, or "
                + "not an absolute path); using " + tmp.resolve("nolt01-" + VICTIM) + "\n";
        // Two users without a name: each has a folder of its own, named by its uid.
        loaded(run(VICTIM, "?", List.of()), victims, said);
        ChildJvm.Run theirs = run(ATTACKER, "?", List.of());
        assertEquals(0, theirs.exit(), theirs.err());
        assertTrue(theirs.out().startsWith("library " + tmp.resolve("nolt01-" + ATTACKER)), theirs.out());
        assertEquals(VICTIM, Files.getAttribute(victims, "unix:uid"), "the victim's copy is still its own");
    }

    @Test
    void aHomeCacheThatOthersCanWriteFallsBackAndSaysWhy() throws Exception {
        Path dotCache = folder(home.resolve(TestData.CACHE_HOME), VICTIM, "rwxrwxrwx");
        Path fallback = tmp.resolve("nolt01-" + VICTIM);
        loaded(victim(), fallback.resolve(versionFolder).resolve("libnolt01.so"),
                "nolt01: cannot use the cache folder (" + dotCache.resolve(TestData.CACHE_NAME) + ": " + dotCache
                        + " can be written by group or others (0777 rwxrwxrwx): another user could swap what "
                        + "is in it); using " + fallback + "\n");
        assertFalse(Files.exists(dotCache.resolve(TestData.CACHE_NAME)), "nothing made in a folder others can write");
    }

    @Test
    void anAbsoluteXdgCacheHomeIsUsed() throws Exception {
        Path xdg = folder(home.resolve("xdg"), VICTIM, "rwx------");
        ChildJvm.Run run = run(VICTIM, home.toString(), List.of("env", "XDG_CACHE_HOME=" + xdg));
        loaded(run, xdg.resolve(TestData.CACHE_NAME).resolve(versionFolder).resolve("libnolt01.so"), "");
        assertFalse(Files.exists(home.resolve(TestData.CACHE_HOME)), "nothing in ~/.cache");
    }

    @Test
    void aRelativeXdgCacheHomeIsIgnored() throws Exception {
        Files.setAttribute(home, "unix:mode", 0700);
        ChildJvm.Run run = run(VICTIM, home.toString(),
                List.of("env", "-C", home.toString(), "XDG_CACHE_HOME=relative-cache"));
        loaded(run, home.resolve(TestData.USER_CACHE).resolve(versionFolder).resolve("libnolt01.so"), "");
        assertFalse(Files.exists(home.resolve("relative-cache")), "nothing under the working folder");
    }

    /**
     * The library with its one line of output changed: what an attacker would have the victim
     * load. Its SHA-256 is not the jar's, so only a swap after the check could get it loaded.
     */
    Path foreign(Path folder) throws IOException {
        Path file = good(folder, ATTACKER);
        byte[] bytes = Files.readAllBytes(file);
        String text = new String(bytes, StandardCharsets.ISO_8859_1);
        int at = text.indexOf("KChars initilized.");
        assertTrue(at > 0, "the library holds its line");
        byte[] marker = "FOREIGN!initilized".getBytes(StandardCharsets.ISO_8859_1);
        System.arraycopy(marker, 0, bytes, at, marker.length);
        Files.write(file, bytes);
        return file;
    }

    /**
     * The attacker, in a loop of its own (as that user) until STOP exists: lets ENTRY be what the
     * victim's check passes (the victim's own folder there, or with GOOD a link to it) for up to 2
     * ms, then swaps in a link to EVIL for 1 ms, and again.
     */
    Process attacker(Path entry, Path good, Path evil, Path stop) throws IOException {
        String loop = String.join("\n",
                "import os, random, sys, time",
                "entry, good, evil, stop, ready = sys.argv[1:6]",
                "aside, new = entry + '.aside', entry + '.new'",
                "def point(target):",
                "    try:",
                "        os.symlink(target, new); os.rename(new, entry)",
                "    except OSError:",
                "        try: os.unlink(new)",
                "        except OSError: pass",
                "end = time.time() + 120",
                "while not os.path.exists(stop) and time.time() < end:",
                "    if good == '-':",
                "        try:",
                "            if os.path.islink(entry): os.unlink(entry); os.rename(aside, entry)",
                "        except OSError: pass",
                "    else: point(good)",
                "    time.sleep(random.uniform(0, 0.002))",
                "    if good == '-':",
                "        try: os.rename(entry, aside)",
                "        except OSError: pass",
                "    point(evil)",
                "    if not os.path.exists(ready): open(ready, 'w').close()",
                "    time.sleep(0.001)");
        List<String> command = new ArrayList<>(OtherUsers.as(ATTACKER));
        command.addAll(List.of("/usr/bin/python3", "-c", loop, entry.toString(),
                good == null ? "-" : good.toString(), evil.toString(), stop.toString(),
                ready().toString()));
        return new ProcessBuilder(command).redirectErrorStream(true).start();
    }

    /** Where the attacker says it is at work: in its own folder, the only one it may write. */
    Path ready() {
        return work.resolve("theirs").resolve("ready");
    }

    /**
     * ROUNDS of three victims at once while the attacker swaps: no foreign code may load, nor any
     * library from under NEVER (null: none).
     */
    void victimsWhileAttacked(Path entry, Path good, Path evil, String userHome, int rounds, Path never)
            throws Exception {
        Path stop = work.resolve("stop");
        Process attacker = attacker(entry, good, evil, stop);
        List<String> foreign = new ArrayList<>();
        List<String> other = new ArrayList<>();
        int loaded = 0;
        try {
            // The attacker is at work (it has planted its link once) before the first victim
            // starts; a loaded machine may take a while to start it.
            Path ready = ready();
            for (int i = 0; i < 1200 && !Files.exists(ready) && attacker.isAlive(); i++) Thread.sleep(50);
            assertTrue(Files.exists(ready), "the attacker planted no link: "
                    + (attacker.isAlive() ? "still starting after 60 s"
                            : new String(attacker.getInputStream().readAllBytes())));
            for (int round = 0; round < rounds; round++) {
                List<CompletableFuture<ChildJvm.Run>> runs = new ArrayList<>();
                for (int i = 0; i < 3; i++) {
                    runs.add(CompletableFuture.supplyAsync(() -> {
                        try {
                            return run(VICTIM, userHome, List.of());
                        } catch (Exception e) {
                            throw new IllegalStateException(e);
                        }
                    }));
                }
                for (CompletableFuture<ChildJvm.Run> r : runs) {
                    ChildJvm.Run run = r.get();
                    if ((run.out() + run.err()).contains("FOREIGN")) foreign.add(run.out() + run.err());
                    else if (run.exit() == 0) loaded++;
                    else if (!run.err().contains("UnsatisfiedLinkError")) other.add(run.out() + run.err());
                    if (run.exit() == 0 && !run.out().endsWith(JarTest.RIGHT)) other.add(run.out() + run.err());
                    if (never != null && run.out().startsWith("library " + never + "/")) {
                        other.add("loaded from under " + never + ": " + run.out());
                    }
                }
            }
        } finally {
            Files.createFile(stop);
            attacker.waitFor(20, TimeUnit.SECONDS);
            attacker.destroyForcibly();
        }
        assertEquals(List.of(), foreign, "foreign code loaded");
        assertEquals(List.of(), other, "runs that neither loaded the library nor refused it");
        System.out.println(entry + ": " + loaded + " of " + 3 * rounds + " victims loaded the library");
    }

    @Test
    void anAttackerSwappingLinksInAnOpenDotCacheGetsNothingLoaded() throws Exception {
        Path dotCache = folder(home.resolve(TestData.CACHE_HOME), VICTIM, "rwxrwxrwx");
        good(folder(dotCache.resolve(TestData.CACHE_NAME), VICTIM, "rwx------"), VICTIM);
        Path theirs = folder(work.resolve("theirs"), ATTACKER, "rwxr-xr-x");
        foreign(theirs);
        victimsWhileAttacked(dotCache.resolve(TestData.CACHE_NAME), null, theirs, home.toString(), 10, null);
    }

    @Test
    void anAttackerSwappingItsLinkInTheStickyTemporaryFolderGetsNothingLoaded() throws Exception {
        Path mine = folder(work.resolve("mine"), VICTIM, "rwx------");
        good(mine, VICTIM);
        Path theirs = folder(work.resolve("theirs"), ATTACKER, "rwxr-xr-x");
        foreign(theirs);
        victimsWhileAttacked(tmp.resolve("nolt01-" + VICTIM), mine, theirs, "?", 10, null);
    }

    /**
     * The attacker makes and removes a folder at the victim's fallback name in a loop while the
     * victim's JVMs start without a home, one after the other: a start that finds the attacker's
     * folder there and refused, and the name free when it looks again, still loads the library (from
     * a folder of its own). Whatever the victim made at the name is removed (by root) before the
     * next start, so that each races the attacker afresh. Where a start looked for the entry again
     * before it took a folder of its own, about one in five failed here.
     */
    @Test
    void anAttackerWhoseEntryAtTheFallbackNameComesAndGoesDeniesNothing() throws Exception {
        Path entry = tmp.resolve("nolt01-" + VICTIM);
        Path stop = work.resolve("stop");
        String loop = String.join("\n",
                "import os, sys, time",
                "entry, stop = sys.argv[1:3]",
                "end = time.time() + 120",
                "while not os.path.exists(stop) and time.time() < end:",
                "    try: os.mkdir(entry)",
                "    except OSError: pass",
                "    try: os.rmdir(entry)",
                "    except OSError: pass");
        List<String> command = new ArrayList<>(OtherUsers.as(ATTACKER));
        command.addAll(List.of("/usr/bin/python3", "-c", loop, entry.toString(), stop.toString()));
        Process attacker = new ProcessBuilder(command).redirectErrorStream(true).start();
        List<String> failed = new ArrayList<>();
        try {
            for (int i = 0; i < 20; i++) {
                ChildJvm.Run run = run(VICTIM, "?", List.of());
                if (run.exit() != 0 || !run.out().endsWith(JarTest.RIGHT)) failed.add(run.out() + run.err());
                Object owner;
                try {
                    owner = Files.getAttribute(entry, "unix:uid", LinkOption.NOFOLLOW_LINKS);
                } catch (java.nio.file.NoSuchFileException gone) {
                    owner = null;  // the attacker's, removed by now
                }
                if (Integer.valueOf(VICTIM).equals(owner)) {
                    try (var all = Files.walk(entry)) {
                        for (Path p : all.sorted(java.util.Comparator.reverseOrder())
                                .collect(java.util.stream.Collectors.toList())) {
                            Files.delete(p);
                        }
                    }
                }
            }
        } finally {
            Files.createFile(stop);
            attacker.waitFor(20, TimeUnit.SECONDS);
            attacker.destroyForcibly();
        }
        assertEquals(List.of(), failed, "starts that loaded nothing");
    }

    /**
     * Another user's folder made at the very name the cache is about to make, in a sticky folder,
     * between the cache's look at the name and its making, is refused as one found on the way is.
     * No test can time that race, so strace plays the attacker who wins it: the victim's first
     * look at the name is answered "no such file" while the attacker's folder (sticky, so that the
     * victim could go on to make the cache in it) is there.
     */
    @Test
    void anotherUsersFolderMadeAtTheNameBeingMadeIsRefused() throws Exception {
        boolean strace = Files.isExecutable(Path.of("/usr/bin/strace"));
        if (!strace && "true".equals(System.getenv("CI"))) {
            throw new AssertionError("the race at a folder being made needs strace under CI");
        }
        assumeTrue(strace, "SKIPPED: playing the race at a folder being made needs strace");
        Path sticky = Files.createDirectories(work.resolve("sticky"));
        Files.setAttribute(sticky, "unix:mode", 01777);
        Path theirs = folder(sticky.resolve("theirs"), ATTACKER, "rwxrwxrwx");
        Files.setAttribute(theirs, "unix:mode", 01777);
        Path cache = theirs.resolve("cache");
        String looks = "?statx,?newfstatat,?fstatat64,?lstat,?stat";
        ChildJvm.Run run = run(VICTIM, home.toString(), List.of("strace", "-qq", "-f", "-o", "/dev/null",
                "-P", theirs.toString(), "-e", "trace=" + looks, "-e", "inject=" + looks + ":error=ENOENT:when=1"),
                "-Dnolt01.cache=" + cache);
        refused(run, theirs + " belongs to uid " + ATTACKER);
        assertFalse(Files.exists(cache, LinkOption.NOFOLLOW_LINKS), "nothing made in the attacker's folder");
    }

    /**
     * A copy moved into place is never removed again by its temporary name: that name comes from
     * the clock, and by then another thread or JVM may have made its own copy under it, which the
     * removal would lose before its move. No test can time two copies at one nanosecond, so strace
     * reads every call of the JVM's that names a file, and none after the move may name the
     * temporary one: not a removal, nor a look (Files.deleteIfExists looks first, and with no
     * other copy there it finds nothing and removes nothing).
     */
    @Test
    void aCopyMovedIntoPlaceIsNeverRemovedByItsTemporaryName() throws Exception {
        boolean strace = Files.isExecutable(Path.of("/usr/bin/strace"));
        if (!strace && "true".equals(System.getenv("CI"))) {
            throw new AssertionError("reading what a copy does after its move needs strace under CI");
        }
        assumeTrue(strace, "SKIPPED: reading what a copy does after its move needs strace");
        Path cache = folder(work.resolve("cache"), VICTIM, "rwx------");
        Path trace = folder(work.resolve("trace"), VICTIM, "rwx------").resolve("calls");
        ChildJvm.Run run = run(VICTIM, home.toString(),
                List.of("strace", "-qq", "-f", "-o", trace.toString(), "-e", "trace=%file"), "-Dnolt01.cache=" + cache);
        Path library = cache.resolve(versionFolder).resolve("libnolt01.so");
        loaded(run, library, "");
        // Each call whole, where it began: strace writes one that another thread's interrupts
        // in two lines, "<unfinished ...>" and "<... resumed>".
        List<String> calls = new ArrayList<>();
        Map<String, Integer> unfinished = new HashMap<>();
        for (String line : Files.readAllLines(trace)) {
            String[] pidAndCall = line.split(" +", 2);
            String call = pidAndCall[1];
            if (call.startsWith("<... ")) {
                int at = unfinished.remove(pidAndCall[0]);
                calls.set(at, calls.get(at).replace(" <unfinished ...>", call.substring(call.indexOf('>') + 1)));
            } else {
                if (call.endsWith(" <unfinished ...>")) unfinished.put(pidAndCall[0], calls.size());
                calls.add(call);
            }
        }
        Pattern quoted = Pattern.compile("\"((?:[^\"\\\\]|\\\\.)*)\"");
        String moved = null;  // the temporary copy's file name, once renamed onto the library
        List<String> renames = new ArrayList<>();
        List<String> after = new ArrayList<>();
        for (String call : calls) {
            List<String> paths = new ArrayList<>();
            for (Matcher m = quoted.matcher(call); m.find(); ) paths.add(m.group(1));
            if (moved != null) {
                for (String p : paths) if (p.equals(moved) || p.endsWith("/" + moved)) after.add(call);
            } else if (call.startsWith("rename")) {
                renames.add(call);
                if (call.endsWith(") = 0") && paths.size() == 2 && paths.get(0).endsWith(".tmp")
                        && Path.of(paths.get(1)).equals(library.toRealPath())) {
                    moved = Path.of(paths.get(0)).getFileName().toString();
                }
            }
        }
        assertNotEquals(null, moved, "a .tmp renamed onto " + library + " among " + renames);
        assertEquals(List.of(), after, "calls naming the temporary copy " + moved + " after its move");
    }

    /**
     * The attacker owns a folder above the victim's cache (0755: no one else may write it) and
     * swaps what is in it, the victim's folder there and a link to its own, while the victim's
     * JVMs start: every folder on the way must be the user's or root's, so none loads from under
     * the attacker's folder, and no foreign code loads.
     */
    @ParameterizedTest(name = "the attacker owns {0}")
    @ValueSource(strings = {"the home", "the home's parent"})
    void anAttackerOwningAFolderAboveTheCacheGetsNothingLoaded(String setup) throws Exception {
        Path theirs = folder(work.resolve("theirs"), ATTACKER, "rwxr-xr-x");
        Path owned;
        Path victimsHome;
        Path entry;
        Path evil;
        if (setup.equals("the home")) {
            owned = victimsHome = folder(work.resolve("attackers-home"), ATTACKER, "rwxr-xr-x");
            entry = folder(victimsHome.resolve(TestData.CACHE_HOME), VICTIM, "rwx------");
            evil = folder(theirs.resolve("cache"), ATTACKER, "rwxr-xr-x");
        } else {
            owned = folder(work.resolve("homes"), ATTACKER, "rwxr-xr-x");
            victimsHome = entry = folder(owned.resolve("victim"), VICTIM, "rwxr-xr-x");
            folder(victimsHome.resolve(TestData.CACHE_HOME), VICTIM, "rwx------");
            evil = folder(theirs.resolve("home"), ATTACKER, "rwxr-xr-x");
            folder(evil.resolve(TestData.CACHE_HOME), ATTACKER, "rwxr-xr-x");
        }
        good(folder(victimsHome.resolve(TestData.USER_CACHE), VICTIM, "rwx------"), VICTIM);
        Path behind = setup.equals("the home") ? evil.resolve(TestData.CACHE_NAME) : evil.resolve(TestData.USER_CACHE);
        foreign(folder(behind, ATTACKER, "rwxr-xr-x"));
        victimsWhileAttacked(entry, null, evil, victimsHome.toString(), 5, owned);
    }
}
