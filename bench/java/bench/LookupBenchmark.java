// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package bench;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collection;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Random;
import java.util.concurrent.TimeUnit;
import java.util.regex.Pattern;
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
import org.openjdk.jmh.infra.BenchmarkParams;
import org.openjdk.jmh.infra.Blackhole;
import org.openjdk.jmh.results.BenchmarkResult;
import org.openjdk.jmh.results.Result;
import org.openjdk.jmh.results.RunResult;
import org.openjdk.jmh.results.format.ResultFormatFactory;
import org.openjdk.jmh.results.format.ResultFormatType;
import org.openjdk.jmh.runner.Runner;
import org.openjdk.jmh.runner.RunnerException;
import org.openjdk.jmh.runner.options.ChainedOptionsBuilder;
import org.openjdk.jmh.runner.options.CommandLineOptions;
import org.openjdk.jmh.runner.options.OptionsBuilder;
import org.openjdk.jmh.runner.options.VerboseMode;

/**
 * Each native method of ocr.OCRServer beside a baseline native method of the same signature that
 * does only the JNI work the method cannot avoid (bench.Baseline), with the same arguments on both
 * sides. Two reference rows give the scale: a pure-Java int[] lookup, and a new String made by
 * NewStringUTF on every call. It measures; it asserts nothing.
 *
 * <p>main runs JMH (its command-line options apply, e.g. {@code -f 1 -wi 2 -i 3}, or regular
 * expressions naming the benchmarks) and then prints each entry point's ratio to its baseline.
 */
@BenchmarkMode(Mode.AverageTime)
@OutputTimeUnit(TimeUnit.NANOSECONDS)
@Warmup(iterations = 3, time = 1)
@Measurement(iterations = 4, time = 1)
// A young generation large enough that collections of the arrays' garbage are few and alike on
// both sides.
@Fork(value = LookupBenchmark.FORKS,
        jvmArgsAppend = {"--enable-native-access=ALL-UNNAMED", "-XX:+UseSerialGC", "-Xms1g", "-Xmn768m"})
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
    static final int FORKS = 5;

    /**
     * Runs JMH one fork at a time, in rounds: in each round every benchmark's fork, each entry point
     * right beside its baseline, the order reversed every other round. A machine whose speed drifts
     * over the minutes of a run then shifts both sides of a ratio alike, which JMH's own order (all
     * forks of one benchmark, then the next) does not. Each benchmark's forks are then one JMH
     * result, whose score and error JMH computes over all their iterations.
     */
    public static void main(String[] args) throws Exception {
        CommandLineOptions cli = new CommandLineOptions(args);
        if (cli.shouldHelp() || cli.shouldList() || cli.shouldListWithParams() || cli.shouldListProfilers()
                || cli.shouldListResultFormats()) {
            org.openjdk.jmh.Main.main(args);
            return;
        }
        List<String> names = new ArrayList<>();
        for (String entry : ENTRY_POINTS) {
            names.add(entry);
            names.add(entry + "Baseline");
        }
        for (String[] reference : REFERENCES) names.add(reference[0]);
        // JMH's own rules: a benchmark runs if a regular expression given finds it and no
        // exclusion does.
        names.removeIf(name -> !selected(qualified(name), cli.getIncludes(), true)
                || selected(qualified(name), cli.getExcludes(), false));
        if (names.isEmpty()) {
            System.err.println("no benchmark matches those regular expressions (-l lists them)");
            System.exit(1);
        }
        int forks = cli.getForkCount().orElse(FORKS);
        int rounds = Math.max(1, forks);
        VerboseMode verbosity = cli.verbosity().orElse(VerboseMode.SILENT);

        Map<String, BenchmarkParams> params = new HashMap<>();
        Map<String, List<BenchmarkResult>> forksOf = new HashMap<>();
        for (int round = 0; round < rounds; round++) {
            List<String> order = new ArrayList<>(names);
            if (round % 2 == 1) Collections.reverse(order);
            for (String name : order) {
                ChainedOptionsBuilder options = new OptionsBuilder().parent(cli).forks(Math.min(forks, 1))
                        .verbosity(verbosity).include("^" + Pattern.quote(qualified(name)) + "$");
                for (String other : names) {
                    if (!other.equals(name)) options.exclude("^" + Pattern.quote(qualified(other)) + "$");
                }
                // The first error of a failed fork is told, even with JMH silent.
                options.shouldFailOnError(true);
                Collection<RunResult> run;
                try {
                    run = new Runner(options.build()).run();
                } catch (RunnerException e) {
                    System.out.printf("round %d of %d: %s FAILED: %s%n", round + 1, rounds, name, cause(e));
                    continue;
                }
                for (RunResult result : run) {
                    params.put(name, result.getParams());
                    forksOf.computeIfAbsent(name, n -> new ArrayList<>()).addAll(result.getBenchmarkResults());
                    Result<?> primary = result.getPrimaryResult();
                    System.out.printf("round %d of %d: %s %.3f %s%n", round + 1, rounds, name, primary.getScore(),
                            primary.getScoreUnit());
                }
                if (run.isEmpty()) System.out.printf("round %d of %d: %s FAILED%n", round + 1, rounds, name);
            }
        }
        List<RunResult> all = new ArrayList<>();
        Map<String, Result<?>> results = new HashMap<>();
        for (String name : names) {
            if (!forksOf.containsKey(name)) continue;
            RunResult merged = new RunResult(params.get(name), forksOf.get(name));
            all.add(merged);
            results.put(name, merged.getPrimaryResult());
        }
        all.sort(RunResult.DEFAULT_SORT_COMPARATOR);
        System.out.println();
        ResultFormatFactory.getInstance(ResultFormatType.TEXT, System.out).writeOut(all);
        if (cli.getResultFormat().hasValue()) {
            ResultFormatType type = cli.getResultFormat().get();
            String file = cli.getResult().orElse("jmh-result." + type.toString().toLowerCase(Locale.ROOT));
            ResultFormatFactory.getInstance(type, file).writeOut(all);
        }

        System.out.println();
        System.out.printf("%s %s, %d cores, %s%n", System.getProperty("java.vm.name"),
                System.getProperty("java.version"), Runtime.getRuntime().availableProcessors(), cpu());
        System.out.printf("%d round%s of one fork each; each ratio is nolt01's ns/op over its baseline's, its "
                + "error the two JMH errors (99.9%% half-widths) as relative errors added in quadrature. "
                + "Goal: at most %.2f.%n%n", rounds, rounds == 1 ? "" : "s", GOAL);
        System.out.printf("| method | nolt01 ns/op | baseline ns/op | ratio | at most %.2f |%n", GOAL);
        System.out.println("|---|---:|---:|---:|---|");
        boolean complete = true;
        for (String entry : ENTRY_POINTS) {
            if (!names.contains(entry) && !names.contains(entry + "Baseline")) continue;
            Result<?> nolt = results.get(entry);
            Result<?> base = results.get(entry + "Baseline");
            if (nolt == null || base == null) {
                System.out.printf("| %s | %s | %s | | |%n", entry, figure(entry, names, nolt),
                        figure(entry + "Baseline", names, base));
                complete &= (nolt != null || !names.contains(entry))
                        && (base != null || !names.contains(entry + "Baseline"));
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
            if (!names.contains(reference[0])) continue;
            Result<?> result = results.get(reference[0]);
            complete &= result != null;
            System.out.printf("| %s (reference) | %s | | | |%n", reference[1], figure(reference[0], names, result));
        }
        if (!complete) {
            System.err.println("some benchmarks gave no result: see the FAILED lines above "
                    + "(-v NORMAL shows JMH's whole output)");
            System.exit(1);
        }
    }

    /** The innermost cause's first line, where JMH wraps a fork's exception in its own. */
    static String cause(Throwable e) {
        Throwable inner = e;
        while (true) {
            Throwable next = inner.getCause() != null ? inner.getCause()
                    : inner.getSuppressed().length > 0 ? inner.getSuppressed()[0] : null;
            if (next == null || next == inner) break;
            inner = next;
        }
        return inner.toString().lines().findFirst().orElse(inner.getClass().getName());
    }

    static String qualified(String name) {
        return LookupBenchmark.class.getName() + "." + name;
    }

    static boolean selected(String name, List<String> patterns, boolean whenNone) {
        if (patterns.isEmpty()) return whenNone;
        return patterns.stream().anyMatch(p -> Pattern.compile(p).matcher(name).find());
    }

    static double relative(Result<?> result) {
        return result.getScoreError() / result.getScore();
    }

    static String figure(String name, List<String> names, Result<?> result) {
        if (result == null) return names.contains(name) ? "failed" : "not run";
        return figure(result);
    }

    static String figure(Result<?> result) {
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
