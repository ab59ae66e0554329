// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.file.AccessDeniedException;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.OpenOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.Arrays;
import java.util.HashSet;
import java.util.Set;

/**
 * A new copy of the jar's library put in a cache folder: written, checked against its SHA-256 and
 * moved into place. A class of its own, apart from Cache, since a start with a filled cache needs
 * none of it: the JVM then neither loads nor verifies it, nor the exceptions it catches.
 */
final class CacheCopy {
  private CacheCopy() {}

  /**
   * The real path of a new copy of LIBRARY, named FILE, at TARGET in the checked version folder
   * DIR: where THERE, in place of the file at TARGET, which is not byte for byte the jar's. SHA256
   * is the jar's list's for it, and JAR names the jar in the message of a copy that is not.
   */
  static Path write(
      Path dir, Path target, String file, byte[] library, String sha256, String jar, boolean there)
      throws IOException {
    String reason = Mounts.noexec(dir);
    if (reason != null) throw new IOException(reason);
    // A new file of this JVM's own, checked, then moved over the old one in
    // one step: another JVM sees the old file or the new, never a part.
    Path temporary;
    try {
      temporary = createOwnerOnly(dir, file);
    } catch (AccessDeniedException e) {
      throw new IOException("cannot write in " + dir + ": permission denied");
    }
    // Locked while it is written, checked and moved, so that another JVM's
    // start never takes it for a killed JVM's; written and read back through
    // this one channel, since closing any other one to the file would end
    // the lock.
    Set<OpenOption> options = new HashSet<>();
    options.add(StandardOpenOption.READ);
    options.add(StandardOpenOption.WRITE);
    options.add(LinkOption.NOFOLLOW_LINKS);
    try (FileChannel channel = FileChannel.open(temporary, options)) {
      if (!Platforms.isWindows()) channel.lock();
      for (ByteBuffer bytes = ByteBuffer.wrap(library); bytes.hasRemaining(); ) channel.write(bytes);
      String written = Sha256.hex(readBack(channel, library.length + 1));
      if (!sha256.equals(written)) {
        throw new UnsatisfiedLinkError(
            "the nolt01 jar "
                + jar
                + " is damaged: its "
                + file
                + " has the SHA-256 "
                + written
                + ", where the jar's list says "
                + sha256
                + "; download the jar again, or build it again");
      }
      Path placed = moveIntoPlace(temporary, target, sha256);
      // Moved (or, beside a copy there already, removed): its name is no
      // longer this call's, and may be another's by now, which takes a name
      // of the clock's that is free again.
      temporary = null;
      NoltLibrary.debug("copied the jar's " + file + " to " + placed + ", its SHA-256 checked"
          + (!there ? ""
              : placed.equals(target)
                  ? ", in place of the file there, which was not byte for byte the jar's"
                      + " (altered or truncated)"
                  : ", beside " + target + ", which is not byte for byte the jar's and is in use"));
      return placed;
    } finally {
      if (temporary != null) Files.deleteIfExists(temporary);
    }
  }

  // What CHANNEL's file holds from its start, at most MOST bytes.
  private static byte[] readBack(FileChannel channel, int most) throws IOException {
    ByteBuffer buffer = ByteBuffer.allocate(most);
    channel.position(0);
    while (buffer.hasRemaining() && channel.read(buffer) > 0) {
      // until the end of the file
    }
    return Arrays.copyOf(buffer.array(), buffer.position());
  }

  private static Path moveIntoPlace(Path temporary, Path target, String sha256) throws IOException {
    try {
      try {
        Files.move(
            temporary, target, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
      } catch (AtomicMoveNotSupportedException e) {
        Files.move(temporary, target, StandardCopyOption.REPLACE_EXISTING);
      }
      return target;
    } catch (FileSystemException e) {
      // Windows keeps a loaded DLL locked: the old one stays, and this copy
      // takes a new name beside it; a name that fails for any reason (taken,
      // locked, in the way) passes to the next.
      if (!Platforms.isWindows()) throw e;
      String name = target.getFileName().toString();
      String stem = name.substring(0, name.lastIndexOf('.'));
      for (int i = 1; i < 100; i++) {
        Path other = target.resolveSibling(stem + "-" + i + ".dll");
        try {
          if (FolderRules.isOwnFile(other) && sha256.equals(sha256Of(other))) {
            Files.deleteIfExists(temporary);
            return other;
          }
          Files.move(temporary, other);
          return other;
        } catch (FileSystemException next) {
          // try the next name
        }
      }
      throw e;
    }
  }

  // A new file NAME.<number>.tmp in DIR, owner-only: a name of the clock's,
  // made with CREATE_NEW, passing to the next when taken (by another thread
  // or JVM of the user's: the folder is the user's alone). Not
  // Files.createTempFile, whose random names cost the JVM's first
  // SecureRandom: its providers loaded and its seed drawn, about a quarter
  // of a start with an empty cache on Linux, and on Windows a listing of
  // every network adapter.
  private static Path createOwnerOnly(Path dir, String name) throws IOException {
    boolean posix = !Platforms.isWindows();
    for (int i = 0; ; i++) {
      Path file = dir.resolve(name + "." + Long.toString(System.nanoTime() & Long.MAX_VALUE) + ".tmp");
      try {
        if (!posix) return Files.createFile(file);
        Files.createFile(file, PosixFilePermissions.asFileAttribute(FolderRules.ownerOnly()));
      } catch (FileAlreadyExistsException e) {
        if (i == 100) throw e;
        continue;
      }
      // Whatever the umask: one that takes the owner's write bit would leave
      // a file that cannot be opened again to be written.
      Files.setPosixFilePermissions(file, FolderRules.ownerOnly());
      return file;
    }
  }

  /** The SHA-256 of FILE. */
  static String sha256Of(Path file) throws IOException {
    return Sha256.hex(Cache.read(file, 64 << 20));
  }
}
