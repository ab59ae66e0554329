// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.atomic.AtomicInteger;
import org.junit.jupiter.api.extension.AnnotatedElementContext;
import org.junit.jupiter.api.extension.ExtensionContext;
import org.junit.jupiter.api.io.TempDirFactory;

/**
 * JUnit's temporary folders for the Windows JVM suite, in java.io.tmpdir under a name of the
 * JVM's pid and a count, without the random name of Files.createTempDirectory, whose first
 * SecureRandom crashes Temurin 21 and later for Windows under Wine.
 */
public final class NamedTempDirs implements TempDirFactory {
    private static final AtomicInteger COUNT = new AtomicInteger();

    @Override
    public Path createTempDirectory(AnnotatedElementContext element, ExtensionContext context) throws Exception {
        Path tmp = Path.of(System.getProperty("java.io.tmpdir"));
        while (true) {
            try {
                return Files.createDirectory(
                        tmp.resolve("nolt-test-" + ProcessHandle.current().pid() + "-" + COUNT.incrementAndGet()));
            } catch (FileAlreadyExistsException e) {
                // an earlier JVM's of the same pid: the next count
            }
        }
    }
}
