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
 * loads NoltLibrary from JAR, moves a file that is no jar over JAR (the class loader keeps reading
 * the old one, which it holds open), asks for the path and prints the message it fails with.
 *
 * <p>java -cp tests.jar ocr.ReplacedJar JAR
 */
public final class ReplacedJar {
    private ReplacedJar() {}

    public static void main(String[] args) throws Exception {
        Path jar = Path.of(args[0]);
        try (URLClassLoader loader = new URLClassLoader(new URL[] {jar.toUri().toURL()},
                ClassLoader.getPlatformClassLoader())) {
            Class<?> library = loader.loadClass("io.github.nolt01.NoltLibrary");
            Path other = Files.writeString(jar.resolveSibling(jar.getFileName() + ".new"), "not a jar\n");
            Files.move(other, jar, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
            try {
                library.getMethod("path").invoke(null);
                System.out.println("no error");
            } catch (InvocationTargetException e) {
                System.out.println(e.getCause().getMessage());
            }
        }
    }
}
