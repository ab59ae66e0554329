// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package bench;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Collection;
import java.util.HashMap;
import java.util.Map;
import java.util.Random;
import java.util.concurrent.TimeUnit;
import ocr.OCRServer;
import org.openjdk.jmh.annotations.Benchmark;
import org.openjdk.jmh.annotations.BenchmarkMode;
import org.openjdk.jmh.annotations.Fork;
import org.openjdk.jmh.annotations.Measurement;
import org.openjdk.jmh.annotations.Mode;
import org.openjdk.jmh.annotations.OutputTimeUnit;
import org.openjdk.jmh.annotations.Scope;
import org.openjdk.jmh.annotations.Setup;
import org.openjdk.jmh.annotations.State;
import org.openjdk.jmh.annotations.Warmup;
import org.openjdk.jmh.infra.Blackhole;
import org.openjdk.jmh.results.Result;
import org.openjdk.jmh.results.RunResult;
import org.openjdk.jmh.runner.Runner;
import org.openjdk.jmh.runner.options.CommandLineOptions;

/**
 * Each native method of ocr.OCRServer beside a baseline native method of the same signature that
 * does only the JNI work the method cannot avoid (bench.Baseline), with the same arguments on both
 * sides. Two reference rows give the scale: a pure-Java int[] lookup, and a new String made by
 * NewStringUTF on every call. It measures; it asserts nothing.
 *
 * <p>main runs JMH (its command-line options apply, e.g. {@code -f 1 -wi 2 -i 3}) and then prints
 * each entry point's ratio to its baseline.
 */
@BenchmarkMode(Mode.AverageTime)
@OutputTimeUnit(TimeUnit.NANOSECONDS)
@Warmup(iterations = 3, time = 1)
@Measurement(iterations = 4, time = 1)
// A young generation large enough that collections of the arrays' garbage are few and alike on
// both sides.
@Fork(value = 5, jvmArgsAppend = {"--enable-native-access=ALL-UNNAMED", "-XX:+UseSerialGC", "-Xms1g",
    "-Xmn768m"})
@State(Scope.Thread)
public class LookupBenchmark {
    static final int IDS = 1 << 12; // a power of two, so that an index wraps with a mask
    static final int MASK = IDS - 1;

    // Class ids 0..169 and vowel-sign types 0..13 in random order, as recognition produces them,
    // in an order no branch predictor can learn over 4096 calls; the same for both sides.
    final int[] ids = new int[IDS];
    final int[] types = new int[IDS];
    final int[] javaCodes = new int[170];
    int next;
    OCRServer nolt;
    Baseline baseline;

    @Setup
    public void setUp() {
        Random random = new Random(170);
        for (int i = 0; i < IDS; i++) {
            ids[i] = random.nextInt(170);
            types[i] = random.nextInt(14);
        }
        nolt = new OCRServer();
        baseline = new Baseline();
        for (int cid = 0; cid < 170; cid++) javaCodes[cid] = nolt.GetUCode(cid);
    }

    @Benchmark
    public void GetUCode(Blackhole bh) {
        bh.consume(nolt.GetUCode(ids[next++ & MASK]));
    }

    @Benchmark
    public void GetUCodeBaseline(Blackhole bh) {
        bh.consume(baseline.GetUCode(ids[next++ & MASK]));
    }

    @Benchmark
    public void GetPhonic(Blackhole bh) {
        bh.consume(nolt.GetPhonic(ids[next++ & MASK]));
    }

    @Benchmark
    public void GetPhonicBaseline(Blackhole bh) {
        bh.consume(baseline.GetPhonic(ids[next++ & MASK]));
    }

    @Benchmark
    public void GetLetModifierUCodeArray(Blackhole bh) {
        int i = next++ & MASK;
        bh.consume(nolt.GetLetModifierUCodeArray(ids[i], types[i]));
    }

    @Benchmark
    public void GetLetModifierUCodeArrayBaseline(Blackhole bh) {
        int i = next++ & MASK;
        bh.consume(baseline.GetLetModifierUCodeArray(ids[i], types[i]));
    }

    @Benchmark
    public void referenceJavaIntArray(Blackhole bh) {
        bh.consume(javaCodes[ids[next++ & MASK]]);
    }

    @Benchmark
    public void referenceNewStringUTF(Blackhole bh) {
        bh.consume(baseline.NewPhonic(ids[next++ & MASK]));
    }

    static final String[] ENTRY_POINTS = {"GetUCode", "GetPhonic", "GetLetModifierUCodeArray"};
    static final String[][] REFERENCES = {{"referenceJavaIntArray", "java int[] lookup"},
        {"referenceNewStringUTF", "NewStringUTF per call"}};
    static final double GOAL = 1.10;

    public static void main(String[] args) throws Exception {
        Collection<RunResult> runs = new Runner(new CommandLineOptions(args)).run();
        Map<String, Result<?>> results = new HashMap<>();
        for (RunResult run : runs) {
            String name = run.getParams().getBenchmark();
            results.put(name.substring(name.lastIndexOf('.') + 1), run.getPrimaryResult());
        }

        System.out.println();
        System.out.printf("%s %s, %d cores, %s%n", System.getProperty("java.vm.name"),
                System.getProperty("java.version"), Runtime.getRuntime().availableProcessors(), cpu());
        System.out.printf("Each ratio is nolt01's ns/op over its baseline's; its error is the two JMH errors "
                + "(99.9%% half-widths) as relative errors added in quadrature. Goal: at most %.2f.%n%n", GOAL);
        System.out.printf("| method | nolt01 ns/op | baseline ns/op | ratio | at most %.2f |%n", GOAL);
        System.out.println("|---|---:|---:|---:|---|");
        boolean complete = true;
        for (String entry : ENTRY_POINTS) {
            Result<?> nolt = results.get(entry);
            Result<?> base = results.get(entry + "Baseline");
            if (nolt == null || base == null) {
                System.out.printf("| %s | %s | %s | | |%n", entry, figure(nolt), figure(base));
                complete = false;
                continue;
            }
            double ratio = nolt.getScore() / base.getScore();
            double error = ratio * Math.hypot(relative(nolt), relative(base));
            if (Double.isNaN(error)) { // one iteration: JMH gives no error
                System.out.printf("| %s | %s | %s | %.3f | %s |%n", entry, figure(nolt), figure(base), ratio,
                        ratio <= GOAL ? "yes, without an error" : "no, without an error");
                continue;
            }
            String verdict = ratio + error <= GOAL ? "yes" : ratio - error > GOAL ? "no" : "within the error";
            System.out.printf("| %s | %s | %s | %.3f ± %.3f | %s |%n", entry, figure(nolt), figure(base), ratio,
                    error, verdict);
        }
        for (String[] reference : REFERENCES) {
            Result<?> result = results.get(reference[0]);
            complete &= result != null;
            System.out.printf("| %s (reference) | %s | | | |%n", reference[1], figure(result));
        }
        if (!complete) {
            System.err.println("some benchmarks gave no result: see JMH's output above");
            System.exit(1);
        }
    }

    static double relative(Result<?> result) {
        return result.getScoreError() / result.getScore();
    }

    static String figure(Result<?> result) {
        if (result == null) return "failed";
        return Double.isNaN(result.getScoreError()) ? String.format("%.2f", result.getScore())
                : String.format("%.2f ± %.2f", result.getScore(), result.getScoreError());
    }

    /** The processor's name, where Linux tells it. */
    static String cpu() {
        try {
            for (String line : Files.readAllLines(Path.of("/proc/cpuinfo"), StandardCharsets.UTF_8)) {
                if (line.startsWith("model name")) return line.substring(line.indexOf(':') + 1).trim();
            }
        } catch (IOException | RuntimeException e) {
            // not Linux: the JVM's own words below
        }
        return System.getProperty("os.arch");
    }
}
