// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import java.util.Arrays;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.atomic.AtomicReference;

/**
 * Run in a child JVM so that its first native call is really the first: writes nothing to standard
 * output itself (that belongs to the library), reports failures on standard error and in its exit code.
 */
public final class FirstCallProbe {

    public static void main(String[] args) throws Exception {
        String failure;
        switch (args[0]) {
            case "load" -> failure = load();
            case "ucode" -> failure = first(() -> check("GetUCode(14)", 3221, new OCRServer().GetUCode(14)));
            case "modifier" -> failure = first(() -> checkArray(new OCRServer().GetLetModifierUCodeArray(140, 2)));
            case "phonic999" -> failure = first(() -> check("GetPhonic(999)", "", new OCRServer().GetPhonic(999)));
            case "threads" -> failure = threads(Integer.parseInt(args[1]));
            case "thenJavaLine" -> failure = thenJavaLine();
            default -> failure = "unknown mode " + args[0];
        }
        if (failure != null) {
            System.err.println("FAILED: " + failure);
            System.exit(1);
        }
    }

    private static String load() throws ClassNotFoundException {
        Class.forName("ocr.OCRServer"); // loads the library, calls nothing
        return null;
    }

    /**
     * The first call, then a line of Java's own, which goes out at once; then it waits to be
     * killed, so that no exit flushes what the C library may still hold.
     */
    private static String thenJavaLine() throws InterruptedException {
        String failure = check("GetUCode(14)", 3221, new OCRServer().GetUCode(14));
        if (failure != null) return failure;
        System.out.println(JAVA_LINE);
        System.out.flush();
        Thread.sleep(Long.MAX_VALUE);
        return "woke up";
    }

    static final String JAVA_LINE = "java-after";

    /** The given first call, then one of each kind, which must find the tables filled. */
    private static String first(java.util.function.Supplier<String> firstCall) {
        String failure = firstCall.get();
        if (failure != null) return failure;
        return answers(new OCRServer()).equals(EXPECTED) ? null : "later answers differ";
    }

    private static String check(String what, Object expected, Object actual) {
        return expected.equals(actual) ? null : what + " answered " + actual + ", expected " + expected;
    }

    private static String checkArray(int[] codes) {
        int[] expected = {3277, 3248, 3262, 9, 3262, 0, 0, 0, 0, 0};
        return Arrays.equals(expected, codes) ? null : "GetLetModifierUCodeArray(140, 2) answered " + Arrays.toString(codes);
    }

    /** A few answers of each lookup that are wrong if any part of the tables is still empty. */
    private static final String EXPECTED =
            "ah|kgnya|8|[1, 3205, 3251, 3302, 3310, 39]|[3277, 3251, 3277, 9, 3277, 0, 0, 0, 0, 0]";

    private static String answers(OCRServer s) {
        int[] codes = {s.GetUCode(0), s.GetUCode(1), s.GetUCode(47), s.GetUCode(150), s.GetUCode(158), s.GetUCode(103)};
        return s.GetPhonic(1) + "|" + s.GetPhonic(18) + "|" + s.GetPhonic(158) + "|" + Arrays.toString(codes) + "|"
                + Arrays.toString(s.GetLetModifierUCodeArray(147, 13));
    }

    /**
     * Many threads released at once, each starting with a different lookup and then reading every
     * class: each must see the full tables, the same as the others.
     */
    private static String threads(int count) throws Exception {
        Class.forName("ocr.OCRServer");
        CyclicBarrier start = new CyclicBarrier(count);
        AtomicReference<String> failure = new AtomicReference<>();
        String[] everything = new String[count];
        Thread[] threads = new Thread[count];
        for (int t = 0; t < count; t++) {
            final int me = t;
            threads[t] = new Thread(() -> {
                OCRServer s = new OCRServer();
                try {
                    start.await();
                } catch (Exception e) {
                    failure.compareAndSet(null, e.toString());
                    return;
                }
                String mine;
                switch (me % 3) {
                    case 0 -> mine = check("GetPhonic(1)", "ah", s.GetPhonic(1));
                    case 1 -> mine = check("GetUCode(14)", 3221, s.GetUCode(14));
                    default -> mine = checkArray(s.GetLetModifierUCodeArray(140, 2));
                }
                if (mine == null && !answers(s).equals(EXPECTED)) mine = "answers differ: " + answers(s);
                if (mine != null) failure.compareAndSet(null, "thread " + me + ": " + mine);
                StringBuilder all = new StringBuilder();
                for (int cid = 0; cid < 170; cid++) {
                    all.append(s.GetPhonic(cid)).append(',').append(s.GetUCode(cid)).append(',')
                            .append(Arrays.toString(s.GetLetModifierUCodeArray(cid, 2))).append(';');
                }
                everything[me] = all.toString();
            });
            threads[t].start();
        }
        for (Thread thread : threads) thread.join();
        if (failure.get() != null) return failure.get();
        for (int t = 1; t < count; t++) {
            if (!everything[0].equals(everything[t])) return "thread " + t + " read other tables than thread 0";
        }
        return null;
    }
}
