package ocr;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/** The fill and its one line, seen from a fresh JVM whose standard output is captured whole. */
class FirstCallTest {
    static final String FILL_LINE = "KChars initilized.\n";

    record Run(int exit, String out, String err) {}

    static Run probe(String... args) throws Exception {
        List<String> command = new ArrayList<>(List.of(
                Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                "-Xcheck:jni", "--enable-native-access=ALL-UNNAMED",
                "-Djava.library.path=" + System.getProperty("java.library.path"),
                "-cp", System.getProperty("nolt.classpath"), "ocr.FirstCallProbe"));
        command.addAll(List.of(args));
        Process p = new ProcessBuilder(command).start();
        CompletableFuture<String> out = CompletableFuture.supplyAsync(() -> drain(p.getInputStream()));
        CompletableFuture<String> err = CompletableFuture.supplyAsync(() -> drain(p.getErrorStream()));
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

    static void assertClean(Run run, String expectedOut) {
        assertEquals("", run.err(), "child's standard error");
        assertEquals(0, run.exit(), "child's exit code");
        assertEquals(expectedOut, run.out(), "child's standard output");
    }

    @Test
    void loadingTheLibraryWithoutACallPrintsNothing() throws Exception {
        assertClean(probe("load"), "");
    }

    /** Whichever lookup comes first fills the tables before answering, and prints the line once. */
    @ParameterizedTest
    @ValueSource(strings = {"ucode", "modifier", "phonic999"})
    void theFirstCallOfAnyKindFillsTheTablesOnce(String firstCall) throws Exception {
        assertClean(probe(firstCall), FILL_LINE);
    }

    @Test
    void manyThreadsCallingFirstAtOnceFillOnceAndAllSeeFullTables() throws Exception {
        for (int round = 0; round < 5; round++) {
            assertClean(probe("threads", "64"), FILL_LINE);
        }
    }
}
