// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeFalse;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.jar.JarFile;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;

/**
 * The jar in real OSGi frameworks (Apache Felix and Eclipse Equinox, current releases from Maven
 * Central), with nothing else installed but an application bundle (tests/osgi/app; or two, from
 * two files) that imports io.github.nolt01, and whose own ocr.OCRServer loads NoltLibrary.path()
 * and answers the spot cases: the library's file comes out of the nolt01 bundle, checked as from
 * a jar. Each test runs in each framework, through one launcher (ocr.OsgiLauncher); an emulated
 * JVM (another CPU) runs the first, which loads and answers with that CPU's library.
 */
class OsgiTest {
    static final Path APP_BUNDLE = Path.of(System.getProperty("nolt.appBundle"));
    static final String SAME_ON_EVERY_CPU = "several bundles, an update and the no-natives jar run the same "
            + "Java on every CPU: tested on the host; an emulated JVM runs the bundle's own library in each framework";

    /** The frameworks: the property that names each one's jar. */
    enum Framework {
        FELIX("nolt.felix"), EQUINOX("nolt.equinox");

        final Path jar;

        Framework(String property) {
            jar = Path.of(System.getProperty(property));
        }

        /**
         * Felix 7.0.5 reads a static field through sun.misc.Unsafe, of which JDK 24 and later warn
         * on standard error: allowed here (JDK 23 is the first to know the option), as an
         * application that runs it does.
         */
        List<String> jvmOptions() {
            return this == FELIX && Runtime.version().feature() >= 23
                    ? List.of("--sun-misc-unsafe-memory-access=allow") : List.of();
        }

        /** "framework NAME VERSION" as the jar's own manifest gives them. */
        String line() throws Exception {
            try (JarFile file = new JarFile(jar.toFile())) {
                var main = file.getManifest().getMainAttributes();
                return "framework " + main.getValue("Bundle-SymbolicName").replaceAll(";.*", "").trim() + " "
                        + main.getValue("Bundle-Version") + "\n";
            }
        }
    }

    @TempDir Path work;

    ChildJvm.Run launch(Framework framework, List<String> options, Path... bundles) throws Exception {
        Files.createDirectories(work.resolve("home"));
        List<String> all = new ArrayList<>(List.of("-Dapp.cases=" + JarTest.CASES, "-Duser.home=" + work.resolve("home"),
                "-Djava.io.tmpdir=" + Files.createDirectories(work.resolve("tmp"))));
        all.addAll(framework.jvmOptions());
        all.addAll(options);
        List<String> args = new ArrayList<>(List.of(work.resolve("framework-storage").toString()));
        for (Path b : bundles) args.add(b.toString());
        String tests = System.getProperty("nolt.classpath").split(java.io.File.pathSeparator)[0];
        ChildJvm.Run run = ChildJvm.runApplication(all, framework.jar + java.io.File.pathSeparator + tests,
                "ocr.OsgiLauncher", args.toArray(new String[0]));
        String first = framework.line();
        assertTrue(run.out().startsWith(first), "not run in " + first + run);
        return new ChildJvm.Run(run.exit(), run.out().substring(first.length()), run.err());
    }

    static String version() throws Exception {
        try (JarFile jar = new JarFile(JarTest.JAR.toFile())) {
            return jar.getManifest().getMainAttributes().getValue("Bundle-Version");
        }
    }

    /** The library's line and the answers, then both bundles active. */
    static void answered(ChildJvm.Run run) throws Exception {
        ChildJvm.assertClean(run, JarTest.RIGHT + "bundle io.github.nolt01 " + version() + " ACTIVE\n"
                + "bundle nolt.app 1.0.0 ACTIVE\n");
    }

    @ParameterizedTest
    @EnumSource(Framework.class)
    void anApplicationBundleLoadsTheLibraryOutOfTheNolt01Bundle(Framework framework) throws Exception {
        Path cache = work.resolve("cache");
        answered(launch(framework, List.of("-Dnolt01.cache=" + cache), JarTest.JAR, APP_BUNDLE));
        List<Path> files = JarTest.filesUnder(cache);
        assertEquals(1, files.size(), files.toString());
        assertEquals(JarTest.listed()[0], JarTest.sha256(files.get(0)), "the jar's library, checked");
        // A filled cache is the same Java on every CPU, and an emulated Zero VM takes most of a
        // minute to start Equinox: the host's.
        if (ChildJvm.emulated()) return;
        // Filled: found and checked, as from a jar.
        answered(launch(framework, List.of("-Dnolt01.cache=" + cache), JarTest.JAR, APP_BUNDLE));
    }

    /**
     * Two application bundles that share the nolt01 bundle, each with its own ocr.OCRServer in a
     * class loader of its own, both loaded at once; then the second updated while it runs, which
     * gives it a new class loader while the old one may still hold its file. Each class loader
     * loads a file of its own: three, all the jar's.
     */
    @ParameterizedTest
    @EnumSource(Framework.class)
    void twoApplicationBundlesAndAnUpdateEachLoadAFileOfTheirOwn(Framework framework) throws Exception {
        assumeFalse(ChildJvm.emulated(), SAME_ON_EVERY_CPU);
        Path cache = work.resolve("cache");
        Path second = Files.copy(APP_BUNDLE, work.resolve("second-app.jar"));
        ChildJvm.Run run = launch(framework, List.of("-Dnolt01.cache=" + cache, "-Dlauncher.update=true"), JarTest.JAR,
                APP_BUNDLE, second);
        String states = "bundle io.github.nolt01 " + version() + " ACTIVE\n"
                + "bundle nolt.app 1.0.0 ACTIVE\n".repeat(2);
        // A line of the library's for each class loader's copy, the updated bundle's too.
        ChildJvm.assertClean(run, JarTest.RIGHT.repeat(2) + states + JarTest.RIGHT + states);
        List<Path> files = JarTest.filesUnder(cache);
        assertEquals(List.of("libnolt01-loader2.so", "libnolt01-loader3.so", "libnolt01.so"),
                files.stream().map(f -> f.getFileName().toString()).sorted().toList());
        for (Path file : files) assertEquals(JarTest.listed()[0], JarTest.sha256(file), "the jar's library");
    }

    @ParameterizedTest
    @EnumSource(Framework.class)
    void theNoNativesJarIsABundleToo(Framework framework) throws Exception {
        assumeFalse(ChildJvm.emulated(), SAME_ON_EVERY_CPU);
        Path library = Path.of(System.getProperty("java.library.path"), JarTest.listed()[1].replaceAll(".*/", ""));
        assertTrue(Files.isRegularFile(library), library.toString());
        answered(launch(framework, List.of("-Dnolt01.library=" + library), Path.of(System.getProperty("nolt.jarNoNatives")),
                APP_BUNDLE));
    }
}
