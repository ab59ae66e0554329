// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeFalse;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * One copy of the jar that several applications share, each in a class loader of its own with
 * its own ocr.OCRServer (ocr.SharedJar): the JVM binds the library to the class loader of the
 * class that loads it, so each of those class loaders must get a file of its own, and the same one
 * every time it asks.
 */
class SharedJarTest {
    @TempDir Path work;

    ChildJvm.Run apps(List<String> options, int apps, int threads) throws Exception {
        String tests = System.getProperty("nolt.classpath").split(java.io.File.pathSeparator)[0];
        List<String> all = new ArrayList<>(List.of("-Duser.home=" + Files.createDirectories(work.resolve("home")),
                "-Djava.io.tmpdir=" + Files.createDirectories(work.resolve("tmp"))));
        all.addAll(options);
        return ChildJvm.runApplication(all, tests, "ocr.SharedJar", JarTest.JAR.toString(), JarTest.APP.toString(),
                tests, JarTest.CASES, Integer.toString(apps), Integer.toString(threads));
    }

    /**
     * Four applications at once, eight threads each asking at once, and a redeploy of the first
     * after its class loader was collected: five class loaders, each handed one path (from every
     * thread, before and after it loaded the file), a file of its own among those that live (the
     * redeploy may be given the first's again, once the JVM has unloaded it), the library
     * answering in each. A path handed out per copy of the jar instead gives them all one file, and
     * the second System.load fails; a path not kept for its class loader, or one found without the
     * lock, gives a class loader several; a class loader kept by the jar is never collected. Once
     * with the jar's Java 9 classes (a StackWalker finds the caller), once with its Java 8 ones, as
     * Java 8 and a framework or a repacked jar that ignores multi-release jars take them.
     */
    @ParameterizedTest
    @ValueSource(strings = {"true", "false"})
    void applicationsThatShareTheJarAndARedeployEachGetAFileOfTheirOwn(String multiRelease) throws Exception {
        assumeFalse(ChildJvm.emulated(), JarTest.HOST_ONLY);
        Path cache = work.resolve("cache");
        int apps = 4;
        ChildJvm.Run run = apps(List.of("-Dnolt01.cache=" + cache, "-Djdk.util.jar.enableMultiRelease=" + multiRelease),
                apps, 8);
        assertEquals("", run.err(), "child's standard error");
        assertEquals(0, run.exit());
        String out = run.out().replace(ChildJvm.FILL_LINE, "");
        assertEquals(apps + 1, (run.out().length() - out.length()) / ChildJvm.FILL_LINE.length(),
                "a fill line for each file loaded: " + run.out());
        assertEquals(apps + 1, (out.length() - out.replace(JarTest.ANSWERS, "").length()) / JarTest.ANSWERS.length(),
                run.out());
        assertTrue(out.contains("app 1 collected\n"), "the undeployed class loader is not kept: " + out);
        List<String> lines = out.lines().filter(l -> l.matches("app [0-9]+: .*")).collect(Collectors.toList());
        assertEquals(apps + 1, lines.size(), out);
        List<Path> each = new ArrayList<>();
        for (String line : lines) {
            String[] paths = line.substring(line.indexOf(": ") + 2).split(" ");
            assertEquals(1, paths.length, "one path for each class loader: " + line);
            each.add(Path.of(paths[0]));
        }
        // The redeploy may be given the file of the first application, which is gone by then.
        Set<Path> handedOut = new TreeSet<>(each);
        assertEquals(apps, new TreeSet<>(each.subList(0, apps)).size(), "a path of its own for each live class loader: " + out);
        assertEquals(apps, new TreeSet<>(each.subList(1, apps + 1)).size(), "a path of its own for each live class loader: " + out);
        assertEquals(handedOut, new TreeSet<>(JarTest.filesUnder(cache)), "the files are those handed out");
        List<String> names = new ArrayList<>(List.of("libnolt01.so"));
        for (int n = 2; n <= handedOut.size(); n++) names.add("libnolt01-loader" + n + ".so");
        assertEquals(new TreeSet<>(names), handedOut.stream().map(p -> p.getFileName().toString())
                .collect(Collectors.toCollection(TreeSet::new)));
        for (Path file : handedOut) assertEquals(JarTest.listed()[0], JarTest.sha256(file), "the jar's library");
    }

    /**
     * A file that -Dnolt01.library names is one file: the first class loader gets it, a second
     * one that asks while the first lives is told why not, before its System.load.
     */
    @Test
    void aNamedLibraryGoesToOneClassLoaderOnly() throws Exception {
        assumeFalse(ChildJvm.emulated(), JarTest.HOST_ONLY);
        Path library = Path.of(System.getProperty("java.library.path"),
                JarTest.listed()[1].replaceAll(".*/", "")).toRealPath();
        ChildJvm.Run run = apps(List.of("-Dnolt01.library=" + library), 2, 1);
        assertNotEquals(0, run.exit());
        assertEquals(JarTest.RIGHT,
                run.out().replaceAll("app [12]: " + Pattern.quote(library.toString()) + "\n", ""),
                "the other answers, with the named file");
        assertTrue(run.err().matches("app [12] failed: java.lang.UnsatisfiedLinkError: -Dnolt01.library names "
                + Pattern.quote(library.toString()) + ", which another class loader has already"
                + " been given, .*\n"), run.err());
    }
}
