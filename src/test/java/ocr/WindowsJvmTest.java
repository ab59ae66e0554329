// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import io.github.nolt01.NoltLibrary;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.AclEntry;
import java.nio.file.attribute.AclEntryPermission;
import java.nio.file.attribute.AclEntryType;
import java.nio.file.attribute.AclFileAttributeView;
import java.security.MessageDigest;
import java.util.HexFormat;
import java.util.List;
import java.util.Map;
import java.util.function.UnaryOperator;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * The jar on Windows, as an application uses it, in child JVMs of this Windows JVM (under Wine
 * here): the file it hands out, where it puts it, what it says, and what it does with a damaged
 * copy, a second class loader, a per-user folder it cannot use, and folders it must refuse.
 */
class WindowsJvmTest {
    private static final String PLATFORM = "windows-x64";
    private static final String DLL = "nolt01.dll";
    private static byte[] library;
    private static String version;

    @BeforeAll
    static void jar() throws Exception {
        assumeTrue(System.getProperty("os.name").startsWith("Windows"), "the Windows JVM suite's own test");
        library = AppJvm.jarLibrary(PLATFORM, DLL);
        String sha256 = HexFormat.of().formatHex(MessageDigest.getInstance("SHA-256").digest(library));
        version = NoltLibrary.VERSION + "-" + sha256.substring(0, 16);
    }

    // The run went through: every spot case right, -Xcheck:jni and the JVM
    // found nothing to say, and it loaded FILE.
    private static void loaded(AppJvm.Run run, Path file) throws Exception {
        assertEquals(0, run.exit(), run.err());
        assertEquals("", run.unexpected(), run.err());
        assertTrue(run.out().startsWith("library " + file + "\n"), run.out());
        assertTrue(run.out().matches("(?s).*\\n[0-9]+ spot cases right\\n.*"), run.out());
        assertArrayEquals(library, Files.readAllBytes(file));
    }

    @Test
    void theUsualCacheIsLocalAppData(@TempDir Path dir) throws Exception {
        // The prefix's own %LOCALAPPDATA% (the prefix is made afresh for each run).
        Path local = Path.of(System.getenv("LOCALAPPDATA"));
        assertEquals(Path.of(System.getProperty("user.home"), "AppData", "Local"), local);
        Path file = local.resolve(TestData.CACHE_NAME).resolve(version).resolve(DLL);
        AppJvm.Run first = AppJvm.app(dir, Map.of());
        loaded(first, file);
        assertEquals(List.of(
                "os.name \"" + System.getProperty("os.name") + "\", os.arch \"amd64\", data model \"64\": platform "
                        + PLATFORM,
                "reads " + PLATFORM + "/" + DLL + " and its SHA-256 from the jar "
                        + Path.of(System.getProperty("nolt.jar")).toAbsolutePath(),
                "trying " + local.resolve(TestData.CACHE_NAME) + ", the per-user cache folder",
                "copied the jar's " + DLL + " to " + file + ", its SHA-256 checked",
                "hands out " + file), first.debug());
        AppJvm.Run again = AppJvm.app(dir, Map.of());
        loaded(again, file);
        assertTrue(again.debug().contains("found " + file + ", checked: byte for byte the jar's"), again.err());
    }

    // A damaged copy in the cache: each way of damaging it.
    private static final Map<String, UnaryOperator<byte[]>> DAMAGE = Map.of(
            "flipped", b -> {
                byte[] c = b.clone();
                c[c.length / 2] ^= 1;
                return c;
            },
            "truncated", b -> java.util.Arrays.copyOf(b, b.length / 2),
            "empty", b -> new byte[0]);

    @ParameterizedTest
    @ValueSource(strings = {"flipped", "truncated", "empty"})
    void aDamagedCachedDllIsReplaced(String damage, @TempDir Path dir) throws Exception {
        Map<String, String> env = Map.of("LOCALAPPDATA", AppJvm.mkdirs(dir.resolve("Local")).toString());
        Path file = dir.resolve("Local").resolve(TestData.CACHE_NAME).resolve(version).resolve(DLL);
        loaded(AppJvm.app(dir, env), file);
        Files.write(file, DAMAGE.get(damage).apply(library));
        AppJvm.Run run = AppJvm.app(dir, env);
        loaded(run, file);
        assertTrue(run.debug().contains("copied the jar's " + DLL + " to " + file + ", its SHA-256 checked, in place"
                + " of the file there, which was not byte for byte the jar's (altered or truncated)"), run.err());
    }

    @Test
    void aSecondClassLoaderGetsACopyOfItsOwn(@TempDir Path dir) throws Exception {
        Map<String, String> env = Map.of("LOCALAPPDATA", AppJvm.mkdirs(dir.resolve("Local")).toString());
        Path folder = dir.resolve("Local").resolve(TestData.CACHE_NAME).resolve(version);
        AppJvm.Run run = AppJvm.run(dir, env, System.getProperty("nolt.testsJar"), List.of(), "ocr.TwoLoaders",
                System.getProperty("nolt.jar"), System.getProperty("nolt.app"), System.getProperty("nolt.cases"),
                "2");
        assertEquals(0, run.exit(), run.err());
        assertEquals("", run.unexpected(), run.err());
        assertEquals(2, run.out().lines().filter(l -> l.matches("[0-9]+ spot cases right")).count(), run.out());
        List<String> handed = run.debug().stream().filter(l -> l.startsWith("hands out ")).sorted().toList();
        assertEquals(List.of("hands out " + folder.resolve(DLL), "hands out " + folder.resolve("nolt01-loader2.dll"))
                .stream().sorted().toList(), handed);
        assertArrayEquals(library, Files.readAllBytes(folder.resolve("nolt01-loader2.dll")));
    }

    @Test
    void withoutLocalAppDataTheFallbackIsInTemp(@TempDir Path dir) throws Exception {
        Path tmp = AppJvm.mkdirs(dir.resolve("Temp"));
        Map<String, String> env = Map.of("LOCALAPPDATA", dir.resolve("missing").toString());
        Path file = tmp.resolve("nolt01-" + System.getProperty("user.name")).resolve(version).resolve(DLL);
        AppJvm.Run run = AppJvm.app(dir, env, "-Djava.io.tmpdir=" + tmp);
        loaded(run, file);
        assertTrue(run.debug().stream().anyMatch(l -> l.startsWith("refused " + dir.resolve("missing").resolve(TestData.CACHE_NAME)
                + ": ")), run.err());
        assertTrue(run.debug().stream().anyMatch(l -> l.startsWith("cannot use the cache folder (")
                && l.endsWith("); using " + tmp.resolve("nolt01-" + System.getProperty("user.name")))), run.err());
    }

    @Test
    void aNamedFolderIsCheckedFromTheDrive(@TempDir Path dir) throws Exception {
        Path named = dir.resolve("named").resolve("cache");
        Path file = named.resolve(version).resolve(DLL);
        AppJvm.Run run = AppJvm.app(dir, Map.of(), "-Dnolt01.cache=" + named);
        loaded(run, file);
        assertTrue(run.debug().contains("trying " + named + ", which -Dnolt01.cache names"), run.err());
    }

    // Folders the rules refuse, each for its reason, in Wine's real file
    // system: what is on the way, and the refusal's words.
    @Test
    void aPathTooLongForTheSystemIsRefused(@TempDir Path dir) throws Exception {
        Path named = dir.resolve("x".repeat(Math.max(1, 250 - dir.toString().length())));
        AppJvm.Run run = AppJvm.app(dir, Map.of(), "-Dnolt01.cache=" + named);
        assertEquals(1, run.exit(), run.err());
        assertTrue(run.err().contains("is too long a path for the library's files in it"), run.err());
        assertTrue(Files.notExists(named), "nothing made");
    }

    // A file where a folder should be, in Wine's real file system: on the way
    // to a named folder (nothing is made), or as the per-user cache's version
    // folder (the fallback in %TEMP% is used); refused for what it is.
    @ParameterizedTest
    @ValueSource(strings = {"on the way", "as the version folder"})
    void aFileWhereAFolderShouldBeIsRefused(String where, @TempDir Path dir) throws Exception {
        if (where.equals("on the way")) {
            Path file = Files.createFile(dir.resolve("file"));
            AppJvm.Run run = AppJvm.app(dir, Map.of(), "-Dnolt01.cache=" + file.resolve("cache"));
            assertEquals(1, run.exit(), run.err());
            assertTrue(run.err().contains(file + " is not a folder"), run.err());
            assertTrue(Files.isRegularFile(file), "nothing made");
            return;
        }
        Path tmp = AppJvm.mkdirs(dir.resolve("Temp"));
        Map<String, String> env = Map.of("LOCALAPPDATA", AppJvm.mkdirs(dir.resolve("Local")).toString());
        Path folder = dir.resolve("Local").resolve(TestData.CACHE_NAME).resolve(version);
        loaded(AppJvm.app(dir, env, "-Djava.io.tmpdir=" + tmp), folder.resolve(DLL));
        Files.delete(folder.resolve(DLL));
        Files.delete(folder);
        Files.createFile(folder);
        AppJvm.Run run = AppJvm.app(dir, env, "-Djava.io.tmpdir=" + tmp);
        loaded(run, tmp.resolve("nolt01-" + System.getProperty("user.name")).resolve(version).resolve(DLL));
        assertTrue(run.err().contains(folder + " is not a folder"), run.err());
    }

    // Everyone's right to write, on the cache folder itself or on a folder
    // above it. Wine keeps no access list of its own: it turns the one set
    // into the folder's Unix mode, others' write bit here, and reads that
    // back as Everyone's entry, with every right to write and delete.
    @ParameterizedTest
    @ValueSource(strings = {"the cache folder", "a folder above"})
    void aFolderThatEveryoneMayChangeIsRefused(String which, @TempDir Path dir) throws Exception {
        Path shared = AppJvm.mkdirs(dir.resolve("shared"));
        Path cache = which.equals("a folder above") ? shared.resolve("cache") : shared;
        AclFileAttributeView view = Files.getFileAttributeView(shared, AclFileAttributeView.class);
        List<AclEntry> acl = new java.util.ArrayList<>(view.getAcl());
        acl.add(0, AclEntry.newBuilder().setType(AclEntryType.ALLOW)
                .setPrincipal(shared.getFileSystem().getUserPrincipalLookupService().lookupPrincipalByName("Everyone"))
                .setPermissions(AclEntryPermission.WRITE_DATA).build());
        view.setAcl(acl);
        AppJvm.Run run = AppJvm.app(dir, Map.of(), "-Dnolt01.cache=" + cache);
        assertEquals(1, run.exit(), run.err());
        assertTrue(run.err().matches("(?s).*" + java.util.regex.Pattern.quote(shared + ": ") + "\\\\?Everyone can "
                + (which.equals("a folder above") ? "delete or rename what is in it" : "write it")
                + ": another user could swap the library.*"), run.err());
        assertTrue(Files.notExists(cache.resolve(version)), "nothing made");
    }

    @Test
    void aLinkOnTheWayIsRefused(@TempDir Path dir) throws Exception {
        Path real = AppJvm.mkdirs(dir.resolve("real"));
        Path link = dir.resolve("link");
        try {
            Files.createSymbolicLink(link, real);
        } catch (Exception e) {
            assumeTrue(false, "this Windows makes no symbolic link: " + e);
        }
        assumeTrue(Files.isSymbolicLink(link) && Files.isDirectory(link),
                "Wine makes a link that its own file system does not show as a link to a folder");
        AppJvm.Run run = AppJvm.app(dir, Map.of(), "-Dnolt01.cache=" + link.resolve("cache"));
        assertEquals(1, run.exit(), run.err());
        assertTrue(run.err().contains(link + " is a reparse point (a link or junction), which is not followed"),
                run.err());
    }
}
