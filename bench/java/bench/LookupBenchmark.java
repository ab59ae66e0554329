// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package bench;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import ocr.OCRServer;

/**
 * Times each native method of ocr.OCRServer beside a baseline native method of the same signature
 * that does only the JNI work the method cannot avoid (bench.Baseline), in interleaved rounds so that
 * noise hits both sides alike. Asserts nothing: it prints ns per call and the ratios.
 *
 * <pre>
 *   LookupBenchmark [--processes N] [--rounds R]   runs N JVMs (default 5) and sums them up
 *   LookupBenchmark --single [--rounds R]          one JVM, one result line per method
 * </pre>
 */
public final class LookupBenchmark {
    static final String[] METHODS = {"GetUCode", "GetPhonic", "GetLetModifierUCodeArray", "java int[]",
        "NewStringUTF per call"};
    static final int MEASURED = 3; // the methods of ocr.OCRServer; the rest are for scale
    static final int IDS = 1 << 12; // a power of two, so that an index wraps with a mask
    static final int MASK = IDS - 1;

    // The same arguments for both sides: class ids 0..169 and vowel-sign types 0..13 in random
    // order, as recognition produces them.
    static final int[] ids = new int[IDS];
    static final int[] types = new int[IDS];
    static final int[] javaCodes = new int[170];
    static long sink; // every result is added here so that none can be dropped

    // One small method per measured loop, so that each is compiled on its own.
    static long ucode(OCRServer s, int n) {
        long sum = 0;
        for (int i = 0; i < n; i++) sum += s.GetUCode(ids[i & MASK]);
        return sum;
    }

    static long ucode(Baseline s, int n) {
        long sum = 0;
        for (int i = 0; i < n; i++) sum += s.GetUCode(ids[i & MASK]);
        return sum;
    }

    static long phonic(OCRServer s, int n) {
        long sum = 0;
        for (int i = 0; i < n; i++) sum += s.GetPhonic(ids[i & MASK]).length();
        return sum;
    }

    static long phonic(Baseline s, int n) {
        long sum = 0;
        for (int i = 0; i < n; i++) sum += s.GetPhonic(ids[i & MASK]).length();
        return sum;
    }

    static long modifier(OCRServer s, int n) {
        long sum = 0;
        for (int i = 0; i < n; i++) {
            int[] a = s.GetLetModifierUCodeArray(ids[i & MASK], types[i & MASK]);
            sum += a[0] + a[a.length - 1];
        }
        return sum;
    }

    static long modifier(Baseline s, int n) {
        long sum = 0;
        for (int i = 0; i < n; i++) {
            int[] a = s.GetLetModifierUCodeArray(ids[i & MASK], types[i & MASK]);
            sum += a[0] + a[a.length - 1];
        }
        return sum;
    }

    static long newString(Baseline s, int n) {
        long sum = 0;
        for (int i = 0; i < n; i++) sum += s.NewPhonic(ids[i & MASK]).length();
        return sum;
    }

    static long javaLookup(int n) {
        long sum = 0;
        for (int i = 0; i < n; i++) sum += javaCodes[ids[i & MASK]];
        return sum;
    }

    /** Calls per timed batch: a few milliseconds each. */
    static final int[] BATCH = {400_000, 400_000, 100_000, 4_000_000, 100_000};

    /** Runs one batch of method m on the nolt side (or the baseline) and returns ns per call. */
    static double time(int m, boolean nolt, OCRServer server, Baseline baseline) {
        int n = BATCH[m];
        long start = System.nanoTime();
        long sum = switch (m) {
            case 0 -> nolt ? ucode(server, n) : ucode(baseline, n);
            case 1 -> nolt ? phonic(server, n) : phonic(baseline, n);
            case 2 -> nolt ? modifier(server, n) : modifier(baseline, n);
            case 3 -> javaLookup(n);
            default -> newString(baseline, n);
        };
        long elapsed = System.nanoTime() - start;
        sink += sum;
        return (double) elapsed / n;
    }

    static double quantile(double[] sorted, double q) {
        double at = q * (sorted.length - 1);
        int lo = (int) Math.floor(at);
        int hi = (int) Math.ceil(at);
        return sorted[lo] + (sorted[hi] - sorted[lo]) * (at - lo);
    }

    /** One JVM: warm-up, then interleaved rounds; prints a RESULT line per method. */
    static void single(int rounds) {
        Random random = new Random(170);
        for (int i = 0; i < IDS; i++) {
            ids[i] = random.nextInt(170);
            types[i] = random.nextInt(14);
        }
        OCRServer server = new OCRServer();
        Baseline baseline = new Baseline();
        for (int cid = 0; cid < 170; cid++) javaCodes[cid] = server.GetUCode(cid);

        // Warm-up: every loop well past the JIT's thresholds.
        for (int w = 0; w < 15; w++) {
            for (int m = 0; m < METHODS.length; m++) {
                time(m, true, server, baseline);
                time(m, false, server, baseline);
            }
        }
        double[][][] samples = new double[METHODS.length][2][rounds];
        for (int r = 0; r < rounds; r++) {
            for (int k = 0; k < METHODS.length; k++) {
                int m = (k + r) % METHODS.length; // rotate the order of methods
                boolean noltFirst = (r & 1) == 0; // and of the two sides
                samples[m][noltFirst ? 0 : 1][r] = time(m, noltFirst, server, baseline);
                samples[m][noltFirst ? 1 : 0][r] = time(m, !noltFirst, server, baseline);
            }
        }
        for (int m = 0; m < METHODS.length; m++) {
            double[] nolt = samples[m][0].clone();
            double[] base = samples[m][1].clone();
            double[] ratio = new double[rounds];
            for (int r = 0; r < rounds; r++) ratio[r] = samples[m][0][r] / samples[m][1][r];
            Arrays.sort(nolt);
            Arrays.sort(base);
            Arrays.sort(ratio);
            System.out.printf("RESULT %d %.3f %.3f %.3f %.3f %.3f %.3f %.4f%n", m, quantile(nolt, 0.5),
                    quantile(nolt, 0.25), quantile(nolt, 0.75), quantile(base, 0.5), quantile(base, 0.25),
                    quantile(base, 0.75), quantile(ratio, 0.5));
        }
        System.err.println("checksum " + sink);
    }

    /** One process's figures for one method. */
    record Result(double nolt, double noltLo, double noltHi, double base, double baseLo, double baseHi,
            double ratio) {}

    static List<Result[]> runProcesses(int processes, int rounds) throws Exception {
        List<Result[]> runs = new ArrayList<>();
        String java = Path.of(System.getProperty("java.home"), "bin", "java").toString();
        for (int p = 0; p < processes; p++) {
            Process child = new ProcessBuilder(java, "--enable-native-access=ALL-UNNAMED", "-XX:+UseSerialGC",
                    "-Xms1g", "-Xmn768m", "-XX:+AlwaysPreTouch",
                    "-Djava.library.path=" + System.getProperty("java.library.path"),
                    "-cp", System.getProperty("java.class.path"), "bench.LookupBenchmark",
                    "--single", "--rounds", String.valueOf(rounds))
                    .redirectError(ProcessBuilder.Redirect.DISCARD).start();
            Result[] results = new Result[METHODS.length];
            try (BufferedReader out = new BufferedReader(
                    new InputStreamReader(child.getInputStream(), StandardCharsets.UTF_8))) {
                for (String line; (line = out.readLine()) != null; ) {
                    if (!line.startsWith("RESULT ")) continue;
                    String[] f = line.split(" ");
                    double[] v = Arrays.stream(f, 2, 9).mapToDouble(Double::parseDouble).toArray();
                    results[Integer.parseInt(f[1])] = new Result(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
                }
            }
            if (child.waitFor() != 0 || Arrays.asList(results).contains(null)) {
                throw new IllegalStateException("benchmark process " + (p + 1) + " failed");
            }
            runs.add(results);
        }
        return runs;
    }

    static double median(double[] values) {
        double[] sorted = values.clone();
        Arrays.sort(sorted);
        return quantile(sorted, 0.5);
    }

    public static void main(String[] args) throws Exception {
        int processes = 5;
        int rounds = 31;
        boolean single = false;
        for (int i = 0; i < args.length; i++) {
            switch (args[i]) {
                case "--single" -> single = true;
                case "--processes" -> processes = Integer.parseInt(args[++i]);
                case "--rounds" -> rounds = Integer.parseInt(args[++i]);
                default -> throw new IllegalArgumentException("unknown option " + args[i]);
            }
        }
        if (single) {
            single(rounds);
            return;
        }
        System.out.printf("%d JVM processes of %d interleaved rounds each; %s %s, %d cores%n", processes, rounds,
                System.getProperty("java.vm.name"), System.getProperty("java.version"),
                Runtime.getRuntime().availableProcessors());
        List<Result[]> runs = runProcesses(processes, rounds);

        // A process caught in one of the machine's busy spells shows it in the baselines, the bare
        // JNI work: leave out those whose baselines are far slower than the typical process.
        double[] typical = new double[3];
        for (int m = 0; m < 3; m++) {
            final int method = m;
            typical[m] = median(runs.stream().mapToDouble(r -> r[method].base()).toArray());
        }
        List<Result[]> kept = new ArrayList<>();
        for (int p = 0; p < runs.size(); p++) {
            String slow = null;
            for (int m = 0; m < 3; m++) {
                if (runs.get(p)[m].base() > 1.2 * typical[m]) {
                    slow = String.format("baseline %s %.1f ns against %.1f ns typical", METHODS[m],
                            runs.get(p)[m].base(), typical[m]);
                }
            }
            System.out.printf("process %d: ratios %.3f %.3f %.3f%s%n", p + 1, runs.get(p)[0].ratio(),
                    runs.get(p)[1].ratio(), runs.get(p)[2].ratio(), slow == null ? "" : "  LEFT OUT: " + slow);
            if (slow == null) kept.add(runs.get(p));
        }
        if (kept.isEmpty()) kept = runs;

        System.out.println();
        System.out.println("| method | nolt01 ns/call (IQR) | baseline ns/call (IQR) | ratio (range over processes) |");
        System.out.println("|---|---:|---:|---:|");
        for (int m = 0; m < METHODS.length; m++) {
            final int method = m;
            double nolt = median(kept.stream().mapToDouble(r -> r[method].nolt()).toArray());
            double lo = median(kept.stream().mapToDouble(r -> r[method].noltLo()).toArray());
            double hi = median(kept.stream().mapToDouble(r -> r[method].noltHi()).toArray());
            if (m >= MEASURED) {
                System.out.printf("| %s (reference) | %.2f (%.2f–%.2f) | | |%n", METHODS[m], nolt, lo, hi);
                continue;
            }
            double base = median(kept.stream().mapToDouble(r -> r[method].base()).toArray());
            double baseLo = median(kept.stream().mapToDouble(r -> r[method].baseLo()).toArray());
            double[] ratios = kept.stream().mapToDouble(r -> r[method].ratio()).toArray();
            double baseHi = median(kept.stream().mapToDouble(r -> r[method].baseHi()).toArray());
            System.out.printf("| %s | %.2f (%.2f–%.2f) | %.2f (%.2f–%.2f) | %.3f (%.3f–%.3f) |%n", METHODS[m], nolt, lo, hi,
                    base, baseLo, baseHi, median(ratios), Arrays.stream(ratios).min().orElse(0),
                    Arrays.stream(ratios).max().orElse(0));
        }
    }
}
