// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CompletableFuture;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import java.util.stream.Stream;

/**
 * The test application (tests/jar/app) as a user starts it, in a fresh JVM like this one with
 * -Xcheck:jni and the debug lines: the build's jar and the application on its class path, no
 * java.library.path, in a working folder and with environment variables of the test's own. Lines
 * end in "\n" whatever the system writes.
 */
final class AppJvm {
    private AppJvm() {}

    record Run(int exit, String out, String err) {
        /** Standard error without the debug lines and the lines Wine's JVM always prints. */
        String unexpected() {
            return err.lines().filter(l -> !l.startsWith("nolt01: ") && !WINE.matcher(l).matches())
                    .collect(Collectors.joining("\n"));
        }

        /** The debug lines, without their "nolt01: ". */
        List<String> debug() {
            return err.lines().filter(l -> l.startsWith("nolt01: ")).map(l -> l.substring(8)).toList();
        }
    }

    // What a Windows JVM under Wine prints at every start: Wine lacks the
    // calls that read a job object's limits and the processor groups.
    private static final Pattern WINE = Pattern.compile(
            "OpenJDK 64-Bit Server VM warning: Attempt to (query job object information|get process group"
                    + " affinity) failed: .*");

    static Run run(Path dir, Map<String, String> env, String classpath, List<String> options, String mainClass,
                   String... args) throws Exception {
        return runAs(List.of(), dir, env, classpath, options, mainClass, args);
    }

    /** The same, started through PREFIX (as another user: {@link OtherUsers#as}). */
    static Run runAs(List<String> prefix, Path dir, Map<String, String> env, String classpath, List<String> options,
                     String mainClass, String... args) throws Exception {
        List<String> command = new ArrayList<>(prefix);
        command.addAll(List.of(
                Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                "-Xcheck:jni", "--enable-native-access=ALL-UNNAMED", "-Dnolt01.debug=true",
                "-XX:-UsePerfData")); // no file in the machine's hsperfdata folder, as ChildJvm says
        command.addAll(options);
        command.addAll(List.of("-cp", absolute(classpath), mainClass));
        for (String arg : args) command.add(new File(arg).exists() ? absolute(arg) : arg);
        ProcessBuilder builder = new ProcessBuilder(command).directory(dir.toFile());
        builder.environment().putAll(env);
        Process p = builder.redirectInput(ProcessBuilder.Redirect.PIPE).start();
        p.getOutputStream().close();
        CompletableFuture<byte[]> out = CompletableFuture.supplyAsync(() -> drain(p.getInputStream()));
        CompletableFuture<byte[]> err = CompletableFuture.supplyAsync(() -> drain(p.getErrorStream()));
        int exit = p.waitFor();
        return new Run(exit, text(out.get()), text(err.get()));
    }

    // PATHS (a class path) absolute: the child's working folder is another
    // one, and on Windows a path from the root without a drive ("/work", as
    // Wine's Z: drive takes it) is on the working folder's drive.
    private static String absolute(String paths) {
        return Stream.of(paths.split(File.pathSeparator)).map(p -> Path.of(p).toAbsolutePath().toString())
                .collect(Collectors.joining(File.pathSeparator));
    }

    /** The application over the spot cases, which prints the library's path first. */
    static Run app(Path dir, Map<String, String> env, String... options) throws Exception {
        List<String> all = new ArrayList<>(List.of("-Dapp.showPath=true"));
        all.addAll(List.of(options));
        return run(dir, env, System.getProperty("nolt.jar") + File.pathSeparator + System.getProperty("nolt.app"),
                all, "ocr.OCRServer", System.getProperty("nolt.cases"));
    }

    /** The library the jar carries for this JVM's platform, as its Maven build packed it. */
    static byte[] jarLibrary(String platform, String file) throws Exception {
        try (java.util.zip.ZipFile jar = new java.util.zip.ZipFile(System.getProperty("nolt.jar"))) {
            return jar.getInputStream(jar.getEntry("io/github/nolt01/native/" + platform + "/" + file))
                    .readAllBytes();
        }
    }

    static Path mkdirs(Path dir) throws Exception {
        return Files.createDirectories(dir);
    }

    // A plain read loop: readAllBytes asks a pipe's length first, which Wine
    // does not answer ("Invalid function").
    private static byte[] drain(java.io.InputStream in) {
        try (in) {
            java.io.ByteArrayOutputStream bytes = new java.io.ByteArrayOutputStream();
            byte[] buffer = new byte[8192];
            for (int n; (n = in.read(buffer)) > 0; ) bytes.write(buffer, 0, n);
            return bytes.toByteArray();
        } catch (java.io.IOException e) {
            throw new java.io.UncheckedIOException(e);
        }
    }

    private static String text(byte[] bytes) {
        return new String(bytes, StandardCharsets.UTF_8).replace("\r\n", "\n");
    }
}
