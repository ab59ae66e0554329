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

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import java.util.jar.JarFile;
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
                            "a cache folder the user cannot make", "root's cache folder without the library",
                            "a sticky cache folder that all may write"})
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
            case "a cache folder the user cannot make" -> {
                cache = folder(work.resolve("root-only"), 0, "rwxr-xr-x").resolve("cache");
                why = "cannot make " + cache + ": permission denied";
            }
            case "root's cache folder without the library" -> {
                cache = folder(work.resolve("root-cache"), 0, "rwxr-xr-x");
                Path dir = folder(cache.resolve(versionFolder), 0, "rwxr-xr-x");
                why = "cannot write in " + dir + ": permission denied";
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

    @Test
    void aCacheThatRootFilledIsUsedAsItIs() throws Exception {
        Path cache = folder(work.resolve("root-cache"), 0, "rwxr-xr-x");
        Path file = good(cache, 0);
        ChildJvm.Run run = victim("-Dnolt01.cache=" + cache);
        ChildJvm.assertClean(run, "library " + file + "\n" + JarTest.RIGHT);
        assertEquals(0, Files.getAttribute(file, "unix:uid"), "still root's file");
    }

    @Test
    void theUsersOwnLinkToASafeFolderIsUsedAndTheRealPathHandedOut() throws Exception {
        folder(work.resolve("elsewhere"), 0, "rwxr-xr-x");
        Path real = folder(work.resolve("elsewhere").resolve("real"), VICTIM, "rwx------");
        Path cache = link(work.resolve("cache"), Path.of("elsewhere", "real"), VICTIM);  // relative
        loaded(victim("-Dnolt01.cache=" + cache), real.resolve(versionFolder).resolve("libnolt01.so"), "");
    }

    /**
     * Anyone may take the user's fallback name in the sticky temporary folder first, and the user
     * cannot remove what is there: the library then goes to a new folder of the JVM's own, said
     * once, and nothing of it is left after the JVM exits.
     */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"another user's folder", "another user's link to the user's own folder",
                            "another user's file", "another user's fifo", "root's folder"})
    void aFallbackNameThatSomeoneElseTookGivesAFolderOfTheJvmsOwn(String setup) throws Exception {
        Path entry = tmp.resolve("nolt01-" + VICTIM);
        int owner = ATTACKER;
        switch (setup) {
            case "another user's folder" -> folder(entry, ATTACKER, "rwx------");
            case "another user's link to the user's own folder" ->
                    link(entry, folder(work.resolve("mine"), VICTIM, "rwx------"), ATTACKER);
            case "another user's file" -> give(Files.writeString(entry, "taken"), ATTACKER);
            case "another user's fifo" -> {
                assertEquals(0, new ProcessBuilder("mkfifo", entry.toString()).inheritIO().start().waitFor());
                give(entry, ATTACKER);
            }
            default -> {
                folder(entry, 0, "rwxr-xr-x");
                owner = 0;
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
        String[] lines = run.err().split("\n");
        assertEquals(1, lines.length, "said once: " + run.err());
        assertTrue(lines[0].startsWith("nolt01: cannot use the cache folder (no per-user cache folder"), lines[0]);
        assertTrue(lines[0].endsWith("; using " + used.getParent().getParent() + ", a folder for this JVM alone, "
                + "removed when it exits: " + entry + " belongs to " + (owner == 0 ? "root (uid 0)" : "uid " + owner)
                + ", who made it before this "
                + "user could"), lines[0]);
        try (var left = Files.list(tmp)) {
            assertEquals(List.of(entry), left.collect(java.util.stream.Collectors.toList()), "nothing left");
        }
    }

    /** A home that is not there (-Duser.home=/missing, a service account's /nonexistent) is never made. */
    @Test
    void aMissingHomeIsNotMadeAndTheFallbackIsTaken() throws Exception {
        // In a folder of the user's own, where it could be made.
        Path missing = folder(work.resolve("homes"), VICTIM, "rwx------").resolve("nonexistent");
        Path fallback = tmp.resolve("nolt01-" + VICTIM);
        loaded(run(VICTIM, missing.toString(), List.of()), fallback.resolve(versionFolder).resolve("libnolt01.so"),
                "nolt01: cannot use the cache folder (" + missing.resolve(".cache/nolt01") + ": " + missing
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
        Path dotCache = folder(home.resolve(".cache"), VICTIM, "rwxrwxrwx");
        Path fallback = tmp.resolve("nolt01-" + VICTIM);
        loaded(victim(), fallback.resolve(versionFolder).resolve("libnolt01.so"),
                "nolt01: cannot use the cache folder (" + dotCache.resolve("nolt01") + ": " + dotCache
                        + " can be written by group or others (0777 rwxrwxrwx): another user could swap what "
                        + "is in it); using " + fallback + "\n");
        assertFalse(Files.exists(dotCache.resolve("nolt01")), "nothing made in a folder others can write");
    }

    @Test
    void aRelativeXdgCacheHomeIsIgnored() throws Exception {
        Files.setAttribute(home, "unix:mode", 0700);
        ChildJvm.Run run = run(VICTIM, home.toString(),
                List.of("env", "-C", home.toString(), "XDG_CACHE_HOME=relative-cache"));
        loaded(run, home.resolve(".cache/nolt01").resolve(versionFolder).resolve("libnolt01.so"), "");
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

    /** ROUNDS of three victims at once while the attacker swaps: no foreign code may load. */
    void victimsWhileAttacked(Path entry, Path good, Path evil, String userHome, int rounds) throws Exception {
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
        Path dotCache = folder(home.resolve(".cache"), VICTIM, "rwxrwxrwx");
        good(folder(dotCache.resolve("nolt01"), VICTIM, "rwx------"), VICTIM);
        Path theirs = folder(work.resolve("theirs"), ATTACKER, "rwxr-xr-x");
        foreign(theirs);
        victimsWhileAttacked(dotCache.resolve("nolt01"), null, theirs, home.toString(), 10);
    }

    @Test
    void anAttackerSwappingItsLinkInTheStickyTemporaryFolderGetsNothingLoaded() throws Exception {
        Path mine = folder(work.resolve("mine"), VICTIM, "rwx------");
        good(mine, VICTIM);
        Path theirs = folder(work.resolve("theirs"), ATTACKER, "rwxr-xr-x");
        foreign(theirs);
        victimsWhileAttacked(tmp.resolve("nolt01-" + VICTIM), mine, theirs, "?", 10);
    }
}
