// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import java.lang.ref.Reference;
import java.lang.ref.WeakReference;
import java.lang.reflect.InvocationTargetException;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Path;
import java.util.concurrent.CyclicBarrier;

/**
 * An application redeployed TIMES times in one JVM, one after another, as a server redeploys a web
 * application that carries the jar: each time a class loader of its own with the jar and the
 * application, whose main loads the library and answers the spot cases, then every reference to
 * it dropped and collections until it is gone (or a bound). With SHARED, the jar is in one class
 * loader that the applications' class loaders share instead (a server's shared folder). With
 * BESIDE more than 0, that many other applications live all along beside the redeploys, each
 * loaded at once with the first (a barrier), and each runs its main again at the end: their files
 * must stay theirs.
 *
 * <p>Prints "redeploy K collected" or "redeploy K not collected" for each; an application that
 * fails is said on standard error, and the exit code is 1. With -Dredeploys.wait=true it then
 * prints "waiting" and waits for the end of its standard input before it exits.
 *
 * <p>java -cp tests.jar ocr.Redeploys JAR APP CASES TIMES own|shared|late [BESIDE]
 */
public final class Redeploys {
    private Redeploys() {}

    /** How many collections an undeployed class loader is given to go. */
    private static final int COLLECTIONS = 50;

    public static void main(String[] args) throws Exception {
        URL jar = Path.of(args[0]).toUri().toURL();
        URL app = Path.of(args[1]).toUri().toURL();
        String cases = args[2];
        int times = Integer.parseInt(args[3]);
        boolean late = args[4].equals("late");
        boolean shared = late || args[4].equals("shared");
        int beside = args.length > 5 ? Integer.parseInt(args[5]) : 0;
        ClassLoader parent = ClassLoader.getPlatformClassLoader();
        ClassLoader common = shared ? new URLClassLoader(new URL[] {jar}, parent) : null;
        URL[] urls = shared ? new URL[] {app} : new URL[] {jar, app};
        ClassLoader[] others = new ClassLoader[beside];
        CyclicBarrier start = new CyclicBarrier(beside + 1);
        Thread[] threads = new Thread[beside];
        Throwable[] failed = new Throwable[beside];
        for (int i = 0; i < beside; i++) {
            others[i] = new URLClassLoader(urls, shared ? common : parent);
            int slot = i;
            threads[i] = new Thread(() -> {
                try {
                    start.await();
                    run(others[slot], cases);
                } catch (Throwable e) {
                    failed[slot] = e;
                }
            });
            threads[i].start();
        }
        int exit = 0;
        for (int k = 1; k <= times; k++) {
            URLClassLoader loader = new URLClassLoader(urls, shared ? common : parent);
            WeakReference<ClassLoader> gone = new WeakReference<>(loader);
            Unloaded pin = null;
            try {
                if (k == 1) start.await();
                run(loader, cases);
                if (late) {
                    // What the application left goes first, while its loader is still held here:
                    // on JDK 25 some of it still reached the loader at the first collection after
                    // the redeploy, which then queued the pin for the blocked finalizer while the
                    // loader was held, and so kept it for good (12 runs in 90 of ten redeploys, six
                    // JVMs at once; none in 180 with these collections first; JDK 17 never).
                    for (int g = 0; g < 3; g++) {
                        System.gc();
                        Thread.sleep(10);
                    }
                    pin = new Unloaded(loader);
                }
            } catch (Throwable e) {
                System.err.println("redeploy " + k + " failed: " + cause(e));
                exit = 1;
            }
            // The loader and what pins it go at once: a collection that found the pin gone while
            // the loader was still held here would queue the pin for finalization, and the
            // blocked finalizer would then keep the loader for good.
            loader = null;
            Reference.reachabilityFence(pin);
            pin = null;
            int collections = 0;
            while (gone.get() != null && collections++ < COLLECTIONS) {
                System.gc();
                Thread.sleep(10);
            }
            System.out.println("redeploy " + k + (gone.get() == null ? " collected" : " not collected"));
        }
        for (int i = 0; i < beside; i++) {
            threads[i].join();
            try {
                if (failed[i] == null) run(others[i], cases);
            } catch (Throwable e) {
                failed[i] = e;
            }
            if (failed[i] != null) {
                System.err.println("application " + (i + 1) + " beside failed: " + cause(failed[i]));
                exit = 1;
            }
        }
        if (Boolean.getBoolean("redeploys.wait")) {
            // Until standard input ends: the test looks at what the live JVM holds meanwhile.
            System.out.println("waiting");
            System.out.flush();
            while (System.in.read() >= 0) {
                // until the end
            }
        }
        System.exit(exit);
    }

    // Holds LOADER until it is finalized, which the first one never lets happen.
    private static final class Unloaded {
        private final ClassLoader loader;

        Unloaded(ClassLoader loader) {
            this.loader = loader;
        }

        @Override
        @SuppressWarnings({"deprecation", "removal"})
        protected void finalize() throws InterruptedException {
            if (loader != null) Thread.sleep(Long.MAX_VALUE);
        }
    }

    private static void run(ClassLoader loader, String cases) throws Exception {
        loader.loadClass("ocr.OCRServer").getMethod("main", String[].class).invoke(null, (Object) new String[] {cases});
    }

    private static Throwable cause(Throwable e) {
        while ((e instanceof InvocationTargetException || e instanceof ExceptionInInitializerError)
                && e.getCause() != null) {
            e = e.getCause();
        }
        return e;
    }
}
