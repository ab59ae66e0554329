// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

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
import java.util.Set;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;
import java.util.stream.Collectors;

/** Runs a main class in a fresh JVM like this one, with -Xcheck:jni, and captures its output whole. */
final class ChildJvm {
    private ChildJvm() {}

    /** What the library prints, once, when its first call fills the tables. */
    static final String FILL_LINE = "KChars initilized.\n";

    record Run(int exit, String out, String err) {}

    static Run run(String stdin, String mainClass, String... args) throws Exception {
        return runWith(List.of(), stdin, mainClass, args);
    }

    /**
     * The same, killed (SIGKILL on Linux) as soon as its standard output holds killAt: what was
     * written by then, and held in no buffer of the child, is all the output there is.
     */
    static Run runKilledAt(String killAt, String mainClass, String... args) throws Exception {
        return start(List.of(), List.of("-Djava.library.path=" + System.getProperty("java.library.path")),
                System.getProperty("nolt.classpath"), "", killAt, mainClass, args);
    }

    /** The same with more options for the child JVM, such as a heap size. */
    static Run runWith(List<String> jvmOptions, String stdin, String mainClass, String... args) throws Exception {
        List<String> options = new ArrayList<>(
                List.of("-Djava.library.path=" + System.getProperty("java.library.path")));
        options.addAll(jvmOptions);
        return start(List.of(), options, System.getProperty("nolt.classpath"), stdin, null, mainClass, args);
    }

    /**
     * A child JVM as an application starts it: its own class path and options, and no
     * java.library.path.
     */
    static Run runApplication(List<String> jvmOptions, String classpath, String mainClass, String... args)
            throws Exception {
        return start(List.of(), jvmOptions, classpath, "", null, mainClass, args);
    }

    /** The same, started by a command that runs the rest of its arguments (unshare, say). */
    static Run runApplicationUnder(List<String> prefix, List<String> jvmOptions, String classpath,
                                   String mainClass, String... args) throws Exception {
        return start(prefix, jvmOptions, classpath, "", null, mainClass, args);
    }

    private static Run start(List<String> prefix, List<String> jvmOptions, String classpath, String stdin,
                             String killAt, String mainClass, String... args) throws Exception {
        // An emulated JVM (another CPU under qemu-user) starts its children
        // through the emulator too: nolt.launcher names it.
        List<String> command = new ArrayList<>(prefix);
        String launcher = System.getProperty("nolt.launcher", "");
        if (!launcher.isEmpty()) {
            command.add(launcher);
        }
        command.addAll(List.of(
                Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                "-Xcheck:jni", "--enable-native-access=ALL-UNNAMED",
                // No file in the machine's /tmp/hsperfdata_<user>, whose names are pids: a JVM of
                // another pid namespace beside the tests warns there that its pid's file is locked.
                "-XX:-UsePerfData"));
        command.addAll(jvmOptions);
        command.addAll(List.of("-cp", classpath, mainClass));
        command.addAll(List.of(args));
        Process p = launcher.isEmpty() ? new ProcessBuilder(command).start() : startEmulated(command);
        CompletableFuture<String> out = CompletableFuture.supplyAsync(() -> drain(p.getInputStream(), killAt, p));
        CompletableFuture<String> err = CompletableFuture.supplyAsync(() -> drain(p.getErrorStream(), null, p));
        try (OutputStream in = p.getOutputStream()) {
            in.write(stdin.getBytes(StandardCharsets.UTF_8));
        }
        if (!p.waitFor(launcher.isEmpty() ? 60 : 300, TimeUnit.SECONDS)) {
            p.destroyForcibly();
            throw new AssertionError("child JVM did not finish: " + command);
        }
        return new Run(p.exitValue(), out.get(), err.get());
    }

    /** Whether the JVMs run emulated, under qemu-user. */
    static boolean emulated() {
        return !System.getProperty("nolt.launcher", "").isEmpty();
    }

    /**
     * Starts a child of an emulated JVM. qemu-user's fork now and then leaves the forked child
     * blocked on a lock that another thread held at the fork, before it can exec; the parent then
     * waits in start() for ever. A start that has not returned within a while is such a child:
     * kill it, which lets start() return the dead process, and start again.
     */
    private static Process startEmulated(List<String> command) throws Exception {
        final int attempts = 3;
        for (int attempt = 1; ; attempt++) {
            Set<Long> before = childPids();
            CompletableFuture<Process> started = CompletableFuture.supplyAsync(() -> {
                try {
                    return new ProcessBuilder(command).start();
                } catch (IOException e) {
                    throw new UncheckedIOException(e);
                }
            });
            try {
                return started.get(START_SECONDS, TimeUnit.SECONDS);
            } catch (TimeoutException stuck) {
                ProcessHandle.current().children().filter(h -> !before.contains(h.pid()))
                        .forEach(ProcessHandle::destroyForcibly);
                try {
                    started.get(START_SECONDS, TimeUnit.SECONDS).waitFor();
                } catch (ExecutionException | TimeoutException ignored) {
                    // the killed child failed one way or the other: start again
                }
                System.err.println("note: a forked child hung before exec under emulation; starting it again");
                if (attempt == attempts) throw new AssertionError("could not start " + command, stuck);
            }
        }
    }

    /** How long a start may take before its child counts as hung: exec of a host binary is quick. */
    private static final int START_SECONDS = 20;

    private static Set<Long> childPids() {
        return ProcessHandle.current().children().map(ProcessHandle::pid).collect(Collectors.toSet());
    }

    /**
     * Reads the stream to its end; once it holds killAt (if not null), kills the process through
     * its handle, which leaves the streams open for the rest (Process's own destroy closes them).
     */
    private static String drain(InputStream in, String killAt, Process p) {
        try (in) {
            ByteArrayOutputStream bytes = new ByteArrayOutputStream();
            byte[] buffer = new byte[8192];
            for (int n; (n = in.read(buffer)) >= 0; ) {
                bytes.write(buffer, 0, n);
                if (killAt != null && bytes.toString(StandardCharsets.UTF_8).contains(killAt)) p.toHandle().destroyForcibly();
            }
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
