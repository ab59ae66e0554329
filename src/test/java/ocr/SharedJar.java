// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import java.lang.ref.WeakReference;
import java.lang.reflect.InvocationTargetException;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.TreeSet;
import java.util.concurrent.CyclicBarrier;

/**
 * Web applications of one server with the jar in its shared folder: one copy of the jar in a class
 * loader that APPS applications share, each application in a class loader of its own below it,
 * with its own ocr.OCRServer (tests/jar/app) and a copy of this class. All APPS start at once (a
 * barrier). Each first asks for the library's path from THREADS threads at once (through its own
 * copy of this class), then runs the application's main, which loads the library and answers the
 * spot cases, then asks again. Then the first application is undeployed and deployed again: every
 * reference to its class loader dropped, collections until that loader is gone (or a bound), and
 * a new class loader that does the same.
 *
 * <p>It prints "app K: PATH..." for each application, every path its class loader was handed, and
 * "app 1 collected" or "app 1 not collected"; an application that fails is said on standard error,
 * and the exit code is 1.
 *
 * <p>java -cp tests.jar ocr.SharedJar JAR APP TESTS CASES APPS THREADS
 */
public final class SharedJar {
    private SharedJar() {}

    /** How many collections the undeployed class loader is given to go. */
    private static final int COLLECTIONS = 50;

    public static void main(String[] args) throws Exception {
        URL[] jar = {Path.of(args[0]).toUri().toURL()};
        URL[] app = {Path.of(args[1]).toUri().toURL(), Path.of(args[2]).toUri().toURL()};
        String cases = args[3];
        int apps = Integer.parseInt(args[4]);
        int threads = Integer.parseInt(args[5]);
        // The platform class loader as the shared one's parent: nothing of this class path is seen.
        ClassLoader shared = new URLClassLoader(jar, ClassLoader.getPlatformClassLoader());
        String[] report = new String[apps + 1];
        List<String> failed = new ArrayList<>();
        CyclicBarrier start = new CyclicBarrier(apps);
        List<Thread> running = new ArrayList<>();
        WeakReference<ClassLoader> first = null;
        for (int k = 0; k < apps; k++) {
            URLClassLoader loader = new URLClassLoader(app, shared);
            if (k == 0) first = new WeakReference<>(loader);
            int slot = k;
            Thread thread = new Thread(() -> report[slot] = deploy(loader, cases, threads, start, failed, slot + 1));
            thread.start();
            running.add(thread);
        }
        for (Thread thread : running) thread.join();
        running.clear();
        if (failed.isEmpty()) {
            // Undeployed: nothing here refers to the first class loader any more.
            int collections = 0;
            while (first.get() != null && collections++ < COLLECTIONS) {
                System.gc();
                Thread.sleep(20);
            }
            report[apps] = first.get() == null ? "app 1 collected" : "app 1 not collected";
            report[apps] += "\napp " + (apps + 1) + ": "
                    + deploy(new URLClassLoader(app, shared), cases, threads, null, failed, apps + 1);
        }
        System.out.flush();
        for (int k = 0; k <= apps; k++) {
            if (report[k] != null) System.out.println((k < apps ? "app " + (k + 1) + ": " : "") + report[k]);
        }
        for (String f : failed) System.err.println(f);
        System.exit(failed.isEmpty() ? 0 : 1);
    }

    // Application K in LOADER: asks, runs, asks again; the paths handed out, or null when it
    // failed, with why added to FAILED.
    private static String deploy(ClassLoader loader, String cases, int threads, CyclicBarrier start,
                                 List<String> failed, int k) {
        try {
            if (start != null) start.await();
            Class<?> mine = loader.loadClass(SharedJar.class.getName());
            TreeSet<String> paths = new TreeSet<>(ask(mine, threads));
            loader.loadClass("ocr.OCRServer").getMethod("main", String[].class)
                    .invoke(null, (Object) new String[] {cases});
            paths.addAll(ask(mine, 1));
            return String.join(" ", paths);
        } catch (Throwable e) {
            Throwable cause = e;
            while ((cause instanceof InvocationTargetException || cause instanceof ExceptionInInitializerError)
                    && cause.getCause() != null) {
                cause = cause.getCause();
            }
            synchronized (failed) {
                failed.add("app " + k + " failed: " + cause);
            }
            return null;
        }
    }

    @SuppressWarnings("unchecked")
    private static List<String> ask(Class<?> mine, int threads) throws Exception {
        return (List<String>) mine.getMethod("ask", int.class).invoke(null, threads);
    }

    /**
     * In the application's class loader: the paths that THREADS threads asking at once get from
     * NoltLibrary.path().
     */
    public static List<String> ask(int threads) throws Exception {
        CyclicBarrier start = new CyclicBarrier(threads);
        List<String> paths = new ArrayList<>();
        List<Throwable> failed = new ArrayList<>();
        List<Thread> running = new ArrayList<>();
        for (int t = 0; t < threads; t++) {
            Thread thread = new Thread(() -> {
                try {
                    start.await();
                    String path = io.github.nolt01.NoltLibrary.path().toString();
                    synchronized (paths) {
                        paths.add(path);
                    }
                } catch (Throwable e) {
                    synchronized (failed) {
                        failed.add(e);
                    }
                }
            });
            thread.start();
            running.add(thread);
        }
        for (Thread thread : running) thread.join();
        if (!failed.isEmpty()) {
            if (failed.get(0) instanceof Error error) throw error;
            throw (Exception) failed.get(0);
        }
        return paths;
    }
}
