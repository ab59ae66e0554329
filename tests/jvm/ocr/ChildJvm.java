package ocr;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;

/** Runs a main class in a fresh JVM like this one, with -Xcheck:jni, and captures its output whole. */
final class ChildJvm {
    private ChildJvm() {}

    /** What the library prints, once, when its first call fills the tables. */
    static final String FILL_LINE = "KChars initilized.\n";

    record Run(int exit, String out, String err) {}

    static Run run(String stdin, String mainClass, String... args) throws Exception {
        // An emulated JVM (another CPU under qemu-user) starts its children
        // through the emulator too: nolt.launcher names it.
        List<String> command = new ArrayList<>();
        String launcher = System.getProperty("nolt.launcher", "");
        if (!launcher.isEmpty()) {
            command.add(launcher);
        }
        command.addAll(List.of(
                Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                "-Xcheck:jni", "--enable-native-access=ALL-UNNAMED",
                "-Djava.library.path=" + System.getProperty("java.library.path"),
                "-cp", System.getProperty("nolt.classpath"), mainClass));
        command.addAll(List.of(args));
        Process p = new ProcessBuilder(command).start();
        CompletableFuture<String> out = CompletableFuture.supplyAsync(() -> drain(p.getInputStream()));
        CompletableFuture<String> err = CompletableFuture.supplyAsync(() -> drain(p.getErrorStream()));
        try (OutputStream in = p.getOutputStream()) {
            in.write(stdin.getBytes(StandardCharsets.UTF_8));
        }
        if (!p.waitFor(60, TimeUnit.SECONDS)) {
            p.destroyForcibly();
            throw new AssertionError("child JVM did not finish: " + command);
        }
        return new Run(p.exitValue(), out.get(), err.get());
    }

    private static String drain(InputStream in) {
        try (in) {
            ByteArrayOutputStream bytes = new ByteArrayOutputStream();
            in.transferTo(bytes);
            return bytes.toString(StandardCharsets.UTF_8);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    /** Exit 0, nothing on standard error, and exactly this on standard output. */
    static void assertClean(Run run, String expectedOut) {
        assertEquals("", run.err(), "child's standard error");
        assertEquals(0, run.exit(), "child's exit code");
        assertEquals(expectedOut, run.out(), "child's standard output");
    }
}
