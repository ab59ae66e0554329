// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.io.IOException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * A new, empty file of this JVM's own in java.io.tmpdir, whose owner is the user the JVM runs as:
 * no property can change that. It is made with CREATE_NEW, which takes no entry that is there
 * already (nor a link), under a name of this start's choosing; the caller removes it.
 *
 * <p>Not {@code Files.createTempFile}: its name comes from SecureRandom, whose first use costs a
 * start its seed (on Windows the DRBG's, which lists every network adapter, and under Wine crashes
 * Temurin 21 and later), for every start, filled cache or not. An unguessable name buys nothing
 * here: whoever took a name first only makes this pass on to the next one.
 */
final class OwnerProbe {
  private OwnerProbe() {}

  // Each taken name is one that someone made in the moments since its clock
  // reading: this many in a row is someone making them on purpose.
  private static final int ATTEMPTS = 100;

  // Tells apart the names this JVM tries within one clock tick.
  private static final AtomicInteger COUNT = new AtomicInteger();

  static Path make() throws IOException {
    Path dir = Paths.get(System.getProperty("java.io.tmpdir", ""));
    for (int i = 0; i < ATTEMPTS; i++) {
      Path probe =
          dir.resolve(
              "nolt01-owner-"
                  + Long.toString(System.nanoTime() & Long.MAX_VALUE, 36)
                  + "-"
                  + COUNT.incrementAndGet()
                  + ".tmp");
      try {
        return Files.createFile(probe);
      } catch (FileAlreadyExistsException e) {
        // someone's, maybe another user's: the next name
      }
    }
    throw new IOException(
        "cannot make a file of this JVM's own in " + dir + " to learn its user: "
            + ATTEMPTS + " names in a row were taken");
  }
}
