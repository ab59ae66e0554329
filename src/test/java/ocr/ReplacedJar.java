// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import java.lang.reflect.InvocationTargetException;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;

/**
 * A jar replaced while the JVM runs, as an update of an application's files in place does it:
 * loads NoltLibrary from JAR, moves a file that is no jar (or the file OTHER) over JAR (the class
 * loader keeps reading the old one, which it holds open), asks for the path and prints it, or the
 * message it fails with.
 *
 * <p>java -cp tests.jar ocr.ReplacedJar JAR [OTHER]
 */
public final class ReplacedJar {
    private ReplacedJar() {}

    public static void main(String[] args) throws Exception {
        Path jar = Path.of(args[0]);
        try (URLClassLoader loader = new URLClassLoader(new URL[] {jar.toUri().toURL()},
                ClassLoader.getPlatformClassLoader())) {
            // Initialised, as a start is before it asks: the class has read the jar once.
            Class<?> library = Class.forName("io.github.nolt01.NoltLibrary", true, loader);
            Path other = args.length > 1 ? Path.of(args[1])
                    : Files.writeString(jar.resolveSibling(jar.getFileName() + ".new"), "not a jar\n");
            Files.move(other, jar, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
            try {
                System.out.println(library.getMethod("path").invoke(null));
            } catch (InvocationTargetException e) {
                System.out.println(e.getCause().getMessage());
            }
        }
    }
}
