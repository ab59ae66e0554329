// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.ByteBuffer;
import java.nio.channels.SeekableByteChannel;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.Set;

/**
 * The library's place in a cache folder: FOLDER/VERSION-SHA256PREFIX/FILE, written once by
 * whichever JVM gets there first, checked against its SHA-256 by every JVM, and replaced only in one
 * atomic step.
 */
final class Cache {
  private Cache() {}

  static final Set<PosixFilePermission> OWNER_ONLY = PosixFilePermissions.fromString("rwx------");

  /** Where a copy of the library comes from: the jar's bytes, read only when a file must be written. */
  interface Source {
    byte[] bytes() throws IOException;
  }

  /**
   * The real path of the library named FILE in FOLDER, with the SHA-256 SHA256, written from SOURCE
   * unless a plain file of ours with that SHA-256 is already there.
   */
  static Path library(Path folder, boolean profile, String file, String sha256, Source source)
      throws IOException {
    Path base = FolderRules.ownFolder(folder, profile);
    Path dir = FolderRules.ownChild(base, NoltLibrary.VERSION + "-" + sha256.substring(0, 16));
    Path target = dir.resolve(file);
    if (FolderRules.isOwnFile(target) && sha256.equals(sha256Of(target))) return target;
    String reason = Mounts.noexec(dir);
    if (reason != null) throw new IOException(reason);
    // A new file of this JVM's own, checked, then moved over the old one in
    // one step: another JVM sees the old file or the new, never a part.
    Path temporary = createOwnerOnly(dir, file);
    try {
      byte[] library = source.bytes();
      try (OutputStream out = Files.newOutputStream(temporary, LinkOption.NOFOLLOW_LINKS)) {
        out.write(library);
      }
      String written = sha256Of(temporary);
      if (!sha256.equals(written)) {
        throw new UnsatisfiedLinkError(
            "the nolt01 jar's "
                + file
                + " is damaged: its SHA-256 is "
                + written
                + ", the jar's list says "
                + sha256);
      }
      return moveIntoPlace(temporary, target, sha256);
    } finally {
      Files.deleteIfExists(temporary);
    }
  }

  /** The name of the copy for the N-th class loader of a JVM (0 the first): each needs its own file. */
  static String copyName(String file, int n) {
    if (n == 0) return file;
    int dot = file.lastIndexOf('.');
    return file.substring(0, dot) + "-loader" + (n + 1) + file.substring(dot);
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
          if (FolderRules.isOwnFile(other) && sha256.equals(sha256Of(other))) return other;
          Files.move(temporary, other);
          return other;
        } catch (FileSystemException next) {
          // try the next name
        }
      }
      throw e;
    }
  }

  private static Path createOwnerOnly(Path dir, String name) throws IOException {
    if (!Platforms.isWindows()) {
      return Files.createTempFile(
          dir, name + ".", ".tmp", PosixFilePermissions.asFileAttribute(OWNER_ONLY));
    }
    return Files.createTempFile(dir, name + ".", ".tmp");
  }

  /** The SHA-256 of FILE, read without following a link. */
  static String sha256Of(Path file) throws IOException {
    try (SeekableByteChannel in =
        Files.newByteChannel(file, StandardOpenOption.READ, LinkOption.NOFOLLOW_LINKS)) {
      long size = in.size();
      if (size > 64 << 20) throw new IOException(file + " is far too large for the library");
      ByteBuffer buffer = ByteBuffer.allocate((int) size);
      while (buffer.hasRemaining() && in.read(buffer) > 0) {}
      if (buffer.hasRemaining()) throw new NoSuchFileException(file + " shrank while read");
      return Sha256.hex(buffer.array());
    }
  }
}
