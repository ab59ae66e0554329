// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assumptions.assumeFalse;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * The jar as a real module, in the JDK's own tools: a modular application (nolt.app, holding
 * ocr.OCRServer and requiring io.github.nolt01) from the module path, a runtime image that jlink
 * makes of it (where the libraries are resources of the module in the image, not of a jar file),
 * and an application image that jpackage makes of the plain class-path application.
 */
class ModuleTest {
    static final Path JAVA_HOME = Path.of(System.getProperty("java.home"));
    static final Path MODULAR_APP = Path.of(System.getProperty("nolt.modularApp"));

    @TempDir Path work;

    record Run(int exit, String out, String err) {}

    static Run run(List<String> command) throws Exception {
        Path out = Files.createTempFile("nolt01-module", ".out");
        Path err = Files.createTempFile("nolt01-module", ".err");
        try {
            Process p = new ProcessBuilder(command).redirectOutput(out.toFile()).redirectError(err.toFile())
                    .redirectInput(ProcessBuilder.Redirect.from(new File("/dev/null"))).start();
            // A guard against a hang, not a limit on speed: jpackage copies a whole runtime,
            // which took over five minutes on a loaded 2-core machine.
            if (!p.waitFor(600, TimeUnit.SECONDS)) {
                p.destroyForcibly();
                throw new AssertionError("did not finish: " + command);
            }
            return new Run(p.exitValue(), Files.readString(out, StandardCharsets.UTF_8),
                    Files.readString(err, StandardCharsets.UTF_8));
        } finally {
            Files.deleteIfExists(out);
            Files.deleteIfExists(err);
        }
    }

    static void assertRight(Run run) {
        assertEquals("", run.err(), "standard error");
        assertEquals(0, run.exit(), "exit code");
        assertEquals(JarTest.RIGHT, run.out(), "standard output");
    }

    /** The application's own options: its cache, and native access for its module. */
    List<String> options() {
        return List.of("-Xcheck:jni", "-Dnolt01.cache=" + work.resolve("cache"),
                "-Duser.home=" + work.resolve("home"), "-Djava.io.tmpdir=" + work);
    }

    /** The JDK's jmods, which jlink and jpackage need; under CI they must be there for JDK 17. */
    static void requireJmods() {
        boolean there = Files.isDirectory(JAVA_HOME.resolve("jmods"));
        if (!there && "true".equals(System.getenv("CI")) && Runtime.version().feature() == 17) {
            throw new AssertionError("jlink needs the JDK's jmods (Debian's openjdk-17-jmods), needed under CI");
        }
        assumeTrue(there, "SKIPPED: this JDK has no jmods for jlink: " + JAVA_HOME);
    }

    @Test
    void aModularApplicationRunsFromTheModulePath() throws Exception {
        assumeFalse(ChildJvm.emulated(), JarTest.HOST_ONLY);
        List<String> command = new ArrayList<>(List.of(JAVA_HOME.resolve("bin/java").toString(),
                "--enable-native-access=nolt.app",
                "--module-path", JarTest.JAR + File.pathSeparator + MODULAR_APP));
        command.addAll(options());
        command.addAll(List.of("-m", "nolt.app/ocr.OCRServer", JarTest.CASES));
        assertRight(run(command));
    }

    @Test
    void aJlinkImageOfAModularApplicationAnswers() throws Exception {
        assumeFalse(ChildJvm.emulated(), JarTest.HOST_ONLY);
        requireJmods();
        Path image = work.resolve("image");
        Run linked = run(List.of(JAVA_HOME.resolve("bin/jlink").toString(),
                "--module-path", JAVA_HOME.resolve("jmods") + File.pathSeparator + JarTest.JAR
                        + File.pathSeparator + MODULAR_APP,
                "--add-modules", "nolt.app", "--no-header-files", "--no-man-pages", "--output", image.toString()));
        assertEquals(0, linked.exit(), linked.out() + linked.err());
        List<String> command = new ArrayList<>(List.of(image.resolve("bin/java").toString(),
                "--enable-native-access=nolt.app"));
        command.addAll(options());
        command.addAll(List.of("-m", "nolt.app/ocr.OCRServer", JarTest.CASES));
        assertRight(run(command));
        assertEquals(List.of(image.resolve("lib/jrt-fs.jar")), jarsIn(image),
                "no jar in the image but the JDK's own: the libraries come from the module");
    }

    @Test
    void aJpackageApplicationImageOfAClassPathApplicationAnswers() throws Exception {
        assumeFalse(ChildJvm.emulated(), JarTest.HOST_ONLY);
        requireJmods();
        Path input = Files.createDirectories(work.resolve("input"));
        Files.copy(JarTest.JAR, input.resolve("nolt01.jar"));
        Files.copy(JarTest.APP, input.resolve("app.jar"));
        Path out = work.resolve("out");
        Run packed = run(List.of(JAVA_HOME.resolve("bin/jpackage").toString(), "--type", "app-image",
                "--input", input.toString(), "--main-jar", "app.jar", "--main-class", "ocr.OCRServer",
                "--name", "noltapp", "--dest", out.toString(),
                "--java-options", String.join(" ", options()) + " --enable-native-access=ALL-UNNAMED"));
        assertEquals(0, packed.exit(), packed.out() + packed.err());
        assertRight(run(List.of(out.resolve("noltapp/bin/noltapp").toString(), JarTest.CASES)));
    }

    static List<Path> jarsIn(Path folder) throws Exception {
        try (var s = Files.walk(folder)) {
            return s.filter(p -> p.toString().endsWith(".jar")).toList();
        }
    }
}
