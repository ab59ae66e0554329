// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.List;
import java.util.Map;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * A start whose cache holds the library already draws on no SecureRandom and makes no temporary
 * file or folder, nor loads the code that writes a copy; and a start that writes the copy names
 * its temporary file without SecureRandom too: the first SecureRandom seeds itself, which on
 * Windows lists every network adapter (and under Wine crashes Temurin 21 and later) and costs about
 * a quarter of a start with an empty cache on Linux. The classes that its first use, or a random
 * temporary name, loads are never loaded, as the JVM's own class loading log says.
 *
 * <p>On Linux the application runs as an ordinary user, as it does for its users: a start as root
 * takes every root-owned folder on the way as its own without asking who it is, so it would never
 * reach the code that learns the user.
 */
class FilledCacheStartTest {
    private static final List<String> RANDOM = List.of(
            "java.security.SecureRandom", "sun.security.provider.SeedGenerator",
            "sun.security.provider.DRBG", "sun.security.provider.NativePRNG",
            "sun.security.provider.SecureRandom", "java.nio.file.TempFileHelper");

    // What only a start that writes a copy needs.
    private static final String COPY = "io.github.nolt01.CacheCopy";

    @Test
    void aStartWithAFilledOrEmptyCacheLoadsNoRandomness(@TempDir Path dir) throws Exception {
        // The classes a start loads are the jar's Java, the same on every CPU: the host's JVMs
        // and the Windows ones run it; an emulated JVM's children would need its emulator.
        assumeTrue(System.getProperty("nolt.launcher", "").isEmpty(),
                "the classes a start loads are the same on every CPU: tested in the host's and the Windows JVMs");
        boolean windows = System.getProperty("os.name").startsWith("Windows");
        List<String> as = List.of();
        String classpath = System.getProperty("nolt.jar") + java.io.File.pathSeparator + System.getProperty("nolt.app");
        String cases = System.getProperty("nolt.cases");
        Path mine = dir;
        if (!windows && "root".equals(System.getProperty("user.name"))) {
            OtherUsers.require();
            as = OtherUsers.as(OtherUsers.VICTIM);
            // What the user reads, in folders it may search; what it writes, in a folder of its own.
            Files.setAttribute(dir, "unix:mode", 0755);
            Path bin = OtherUsers.folder(dir.resolve("bin"), 0, "rwxr-xr-x");
            Path jar = Files.copy(Path.of(System.getProperty("nolt.jar")), bin.resolve("nolt01.jar"));
            Path app = Files.copy(Path.of(System.getProperty("nolt.app")), bin.resolve("app.jar"));
            Path copied = Files.copy(Path.of(cases), bin.resolve("cases.txt"));
            for (Path f : List.of(jar, app, copied)) {
                Files.setPosixFilePermissions(f, PosixFilePermissions.fromString("rw-r--r--"));
            }
            classpath = jar + ":" + app;
            cases = copied.toString();
            mine = OtherUsers.folder(dir.resolve("home"), OtherUsers.VICTIM, "rwx------");
        }
        // The per-user cache folder, in a folder of the test's own.
        Map<String, String> env = windows
                ? Map.of("LOCALAPPDATA", AppJvm.mkdirs(dir.resolve("Local")).toString())
                : Map.of("XDG_CACHE_HOME", mine.resolve("cache").toString());
        // No hsperfdata folder in the machine's /tmp, nor the JVM's temporary folder there.
        List<String> options = windows ? List.of("-Dapp.showPath=true")
                : List.of("-Dapp.showPath=true", "-XX:-UsePerfData", "-Djava.io.tmpdir=" + mine);
        // In the working folder: -Xlog takes no path with a drive's ":".
        List<String> empty = new java.util.ArrayList<>(options);
        empty.add("-Xlog:class+load=info:file=empty.txt");
        AppJvm.Run first = AppJvm.runAs(as, mine, env, classpath, empty, "ocr.OCRServer", cases);
        assertEquals(0, first.exit(), first.err());
        assertTrue(first.debug().stream().anyMatch(l -> l.startsWith("copied ")), first.err());
        List<String> copying = loaded(mine.resolve("empty.txt"));
        assertTrue(copying.contains(COPY), String.join("\n", copying));
        assertEquals(List.of(), copying.stream().filter(RANDOM::contains).collect(Collectors.toList()));

        List<String> logged = new java.util.ArrayList<>(options);
        logged.add("-Xlog:class+load=info:file=classes.txt");
        AppJvm.Run filled = AppJvm.runAs(as, mine, env, classpath, logged, "ocr.OCRServer", cases);
        assertEquals(0, filled.exit(), filled.err());
        assertTrue(filled.debug().stream().anyMatch(l -> l.startsWith("found ")), filled.err());
        assertEquals("", filled.unexpected());
        List<String> loaded = loaded(mine.resolve("classes.txt"));
        // The log is the one that saw the loader start.
        assertTrue(loaded.contains("io.github.nolt01.NoltLibrary"), String.join("\n", loaded));
        assertEquals(List.of(), loaded.stream().filter(RANDOM::contains).collect(Collectors.toList()));
        assertTrue(!loaded.contains(COPY), String.join("\n", loaded));
    }

    // The classes that the JVM's class loading log LOG names.
    private static List<String> loaded(Path log) throws java.io.IOException {
        return Files.readAllLines(log).stream()
                .map(l -> l.replaceFirst("^\\[[^]]*\\]\\[[^]]*\\]\\[[^]]*\\] ", "").split(" ")[0]).toList();
    }
}
