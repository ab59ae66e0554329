// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import java.lang.ref.WeakReference;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * Run in a child JVM: the Strings GetPhonic hands out, once the heap is full, and across unloads of
 * the library. Writes nothing to standard output itself (that belongs to the library); reports
 * failures on standard error and in its exit code.
 */
public final class StringSlotsProbe {

    public static void main(String[] args) throws Exception {
        String failure = switch (args[0]) {
            case "heapfull" -> heapFull();
            case "unload" -> unload(Integer.parseInt(args[1]), Path.of(args[2]));
            default -> "unknown mode " + args[0];
        };
        if (failure != null) {
            System.err.println("FAILED: " + failure);
            System.exit(1);
        }
    }

    /**
     * Every label handed out once, then the heap filled until nothing more fits: the same Strings
     * come back, and nothing throws. Nothing in the checks allocates while the heap is full.
     */
    private static String heapFull() {
        OCRServer s = new OCRServer();
        String[] before = new String[171];
        for (int cid = 0; cid <= 170; cid++) before[cid] = s.GetPhonic(cid == 170 ? 999 : cid);

        List<Object> hog = new ArrayList<>();
        for (int size = 1 << 20; size > 0; size >>= 2) {
            try {
                while (true) hog.add(new long[size]);
            } catch (OutOfMemoryError full) {
                // smaller pieces next, down to single longs
            }
        }
        int wrong = 0;
        int firstWrong = -1;
        Throwable thrown = null;
        try {
            for (int round = 0; round < 100; round++) {
                for (int cid = 0; cid <= 170; cid++) {
                    if (s.GetPhonic(cid == 170 ? 999 : cid) != before[cid]) {
                        wrong++;
                        if (firstWrong < 0) firstWrong = cid;
                    }
                }
            }
        } catch (Throwable t) {
            thrown = t;
        }
        int pieces = hog.size();
        hog = null;
        if (pieces == 0) return "the heap was never full";
        if (thrown != null) return "GetPhonic threw on a full heap: " + thrown;
        if (wrong > 0) return wrong + " labels came back as other Strings on a full heap, first class " + firstWrong;
        if (!"kgnya".equals(s.GetPhonic(18)) || !"###".equals(s.GetPhonic(0))) return "wrong labels after the heap was full";
        return null;
    }

    /** What one class loader's copy of the library answered, and what shows it was let go. */
    private record Round(String answers, WeakReference<ClassLoader> loader, WeakReference<String> label) {}

    /**
     * The library loaded in a class loader of its own, every lookup called, the loader dropped
     * until the library is unloaded; several times. Every round answers the same, and a String
     * handed out before an unload can be collected after it: a global reference left behind would
     * keep it alive.
     */
    private static String unload(int rounds, Path serverJar) throws Exception {
        String first = null;
        for (int round = 1; round <= rounds; round++) {
            Round r = useLibrary(serverJar.toUri().toURL());
            if (r == null) return "round " + round + ": the library of the last round was never unloaded";
            if (!r.answers().startsWith("###,1,[3262, 9, 3262, 0, 0, 0, 0, 0, 0, 0];ah,3205,")) {
                return "round " + round + " answered " + r.answers().substring(0, 80);
            }
            if (first == null) first = r.answers();
            if (!first.equals(r.answers())) return "round " + round + " answered other than round 1";
            if (!collected(r.loader())) return "round " + round + ": the class loader was never collected";
            if (!collected(r.label())) {
                return "round " + round + ": a String handed out stays alive after the unload (a leaked global reference)";
            }
        }
        return null;
    }

    /** A bounded wait, with collections, for a referent to go. */
    private static boolean collected(WeakReference<?> ref) throws InterruptedException {
        for (int i = 0; i < 600 && ref.get() != null; i++) {
            System.gc();
            Thread.sleep(50);
        }
        return ref.get() == null;
    }

    /** Why the library last failed to load in a new class loader. */
    private static Throwable lastLoadError;

    private static Round useLibrary(URL serverJar) throws Exception {
        // The last round's library may still be on its way out: it is loaded
        // again only once its old class loader has let it go.
        for (int attempt = 0; attempt < 200; attempt++) {
            URLClassLoader loader = new URLClassLoader(new URL[] {serverJar}, ClassLoader.getPlatformClassLoader());
            try {
                Class<?> c = Class.forName("ocr.OCRServer", true, loader);
                return call(c, loader);
            } catch (UnsatisfiedLinkError e) {
                lastLoadError = e;
                loader.close();
                System.gc();
                Thread.sleep(50);
            }
        }
        System.err.println("last load error: " + lastLoadError);
        return null;
    }

    private static Round call(Class<?> c, URLClassLoader loader) throws Exception {
        Object server = c.getConstructor().newInstance();
        Method phonic = c.getMethod("GetPhonic", int.class);
        Method ucode = c.getMethod("GetUCode", int.class);
        Method modifier = c.getMethod("GetLetModifierUCodeArray", int.class, int.class);
        StringBuilder all = new StringBuilder();
        for (int cid = 0; cid < 170; cid++) {
            all.append(phonic.invoke(server, cid)).append(',').append(ucode.invoke(server, cid)).append(',')
                    .append(Arrays.toString((int[]) modifier.invoke(server, cid, 2))).append(';');
        }
        all.append('[').append(phonic.invoke(server, 999)).append(phonic.invoke(server, -1)).append(']');
        String label = (String) phonic.invoke(server, 18);
        if (label != phonic.invoke(server, 18)) throw new AssertionError("two Strings for class 18");
        Round r = new Round(all.toString(), new WeakReference<>(loader), new WeakReference<>(label));
        loader.close();
        return r;
    }
}
