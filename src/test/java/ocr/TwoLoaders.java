// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CyclicBarrier;

/**
 * Web applications in one server, as far as the library is concerned: each of COPIES class loaders
 * has its own copy of the jar and of the application, and runs the application's main. All COPIES
 * start at once (a barrier), and again for each of ROUNDS rounds, so that two class loaders asking
 * for their file at the same moment are the rule, not the luck of a fast machine. Each round's
 * class loaders are dropped and collected before the next.
 *
 * <p>java -cp tests.jar ocr.TwoLoaders JAR APP CASES COPIES [ROUNDS]
 */
public final class TwoLoaders {
    private TwoLoaders() {}

    public static void main(String[] args) throws Exception {
        URL[] urls = {Path.of(args[0]).toUri().toURL(), Path.of(args[1]).toUri().toURL()};
        int copies = Integer.parseInt(args[3]);
        int rounds = args.length > 4 ? Integer.parseInt(args[4]) : 1;
        List<Throwable> failed = new ArrayList<>();
        for (int round = 0; round < rounds; round++) {
            CyclicBarrier start = new CyclicBarrier(copies);
            List<Thread> threads = new ArrayList<>();
            for (int i = 0; i < copies; i++) {
                // The platform class loader as parent: nothing of this class path is shared.
                URLClassLoader loader = new URLClassLoader(urls, ClassLoader.getPlatformClassLoader());
                Thread thread = new Thread(() -> {
                    try {
                        start.await();
                        loader.loadClass("ocr.OCRServer").getMethod("main", String[].class)
                                .invoke(null, (Object) new String[] {args[2]});
                    } catch (Throwable e) {
                        synchronized (failed) {
                            failed.add(e.getCause() != null ? e.getCause() : e);
                        }
                    }
                });
                thread.start();
                threads.add(thread);
            }
            for (Thread thread : threads) thread.join();
            // This round's class loaders are dropped: a collection, so that the next round's
            // race among numbers given again, while the JVM unloads this round's files.
            threads.clear();
            System.gc();
        }
        System.out.flush();
        for (Throwable e : failed) e.printStackTrace();
        if (!failed.isEmpty()) System.exit(1);
    }
}
