// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Path;

/**
 * Two web applications in one server, as far as the library is concerned: each of COPIES class
 * loaders has its own copy of the jar and of the application, and runs the application's main.
 *
 * <p>java -cp tests.jar ocr.TwoLoaders JAR APP CASES COPIES
 */
public final class TwoLoaders {
    private TwoLoaders() {}

    public static void main(String[] args) throws Exception {
        URL[] urls = {Path.of(args[0]).toUri().toURL(), Path.of(args[1]).toUri().toURL()};
        for (int i = 0; i < Integer.parseInt(args[3]); i++) {
            // The platform class loader as parent: nothing of this class path is shared.
            URLClassLoader loader = new URLClassLoader(urls, ClassLoader.getPlatformClassLoader());
            loader.loadClass("ocr.OCRServer").getMethod("main", String[].class)
                    .invoke(null, (Object) new String[] {args[2]});
            System.out.flush();
        }
    }
}
