// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.io.IOException;
import java.io.InputStream;
import java.net.URL;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.CodeSource;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

/**
 * The libraries the jar carries and their list of SHA-256s; an instance is one library, read from
 * the jar with the SHA-256 the list gives for it (a class of its own would be one more for every
 * start to load from the jar).
 */
final class JarResources {
  final byte[] bytes;
  final String sha256;
  /** The jar it came from, for messages: its file, else its URL or class loader. */
  final String jar;

  private JarResources(byte[] bytes, String sha256, String jar) {
    this.bytes = bytes;
    this.sha256 = sha256;
    this.jar = jar;
  }

  static final String NATIVE = "io/github/nolt01/native/";
  /** The version, one line that the jar's build writes (a resource that Maven filters). */
  static final String VERSION = "io/github/nolt01/version";

  // The version and the list of SHA-256s, read in one opening of the jar
  // when NoltLibrary is initialised, for its VERSION and PLATFORMS; each null
  // where the jar has no such entry or cannot be read. An entry that does not
  // read costs only itself: the two are then read again one by one, so that a
  // damaged version still leaves the platforms, and the other way round.
  private static final byte[][] HEAD = head();

  private static byte[][] head() {
    String[] names = {VERSION, NATIVE + "SHA256SUMS"};
    try {
      return entries(names);
    } catch (UnsatisfiedLinkError e) {
      byte[][] out = new byte[names.length][];
      for (int i = 0; i < names.length; i++) {
        try {
          out[i] = entries(names[i])[0];
        } catch (UnsatisfiedLinkError again) {
          // this one unknown
        }
      }
      return out;
    }
  }

  // Entries NAMES of the jar, from its file where it is one, else through
  // the class loader.
  private static byte[][] entries(String... names) {
    Path jar = jarFile();
    return jar != null ? read(jar, names) : readThroughLoader(loadedFrom(), names);
  }

  /**
   * The jar's version, read as its libraries are, from the jar file where it is one; "unknown"
   * where the jar has no version entry (a repacking that dropped it) or it cannot be read.
   */
  static String version() {
    String version = HEAD[0] == null ? "" : new String(HEAD[0], StandardCharsets.UTF_8).trim();
    return version.isEmpty() ? "unknown" : version;
  }

  /**
   * The jar's library PLATFORM/FILE and the SHA-256 that the jar's list gives for it, read in one
   * opening of the jar.
   */
  static JarResources library(String resource) {
    Path jar = jarFile();
    String name = jar != null ? jar.toString() : loadedFrom();
    NoltLibrary.debug("reads " + resource + " and its SHA-256 from the jar " + name);
    String[] names = {NATIVE + "SHA256SUMS", NATIVE + resource};
    byte[][] read = jar != null ? read(jar, names) : readThroughLoader(name, names);
    if (read[0] == null) {
      // The no-natives jar, or a jar that lost its libraries.
      throw new UnsatisfiedLinkError(
          "this nolt01 jar, "
              + name
              + ", carries no native libraries (the no-natives jar, for applications that"
              + " ship the library themselves): name the library file with -D"
              + NoltLibrary.LIBRARY_PROPERTY
              + "=<file>, for instance the one in the release's archive for this platform");
    }
    // A platform the list leaves out was never packed: the jar was built with
    // the others only (a local build), which is not a damaged jar.
    String platform = resource.substring(0, resource.indexOf('/'));
    List<String> carried = platforms(read[0]);
    if (!carried.contains(platform)) {
      throw new UnsatisfiedLinkError(
          "this nolt01 jar is a local build with "
              + String.join(", ", carried)
              + " only: it has no library for "
              + platform
              + ". Take the released jar, which has every platform's, or name a library file"
              + " with -D"
              + NoltLibrary.LIBRARY_PROPERTY
              + "=<file>");
    }
    if (read[1] == null) {
      throw new UnsatisfiedLinkError(
          "the nolt01 jar " + name + " has no " + resource + ": it was repacked without it;"
              + " use the released jar as it is");
    }
    for (String line : new String(read[0], StandardCharsets.UTF_8).split("\n")) {
      // "<sha256>  <platform>/<file>", as sha256sum writes it
      int space = line.indexOf(' ');
      if (space == 64 && line.substring(space).trim().equals(resource)) {
        return new JarResources(read[1], line.substring(0, space), name);
      }
    }
    throw new UnsatisfiedLinkError(
        "the nolt01 jar " + name + " lists no SHA-256 for " + resource + ": it was repacked;"
            + " use the released jar as it is");
  }

  /**
   * The platforms whose libraries the jar's list names, in the platform table's order: every
   * platform in a released jar, the build's own in a local one, none in the no-natives jar or where
   * the jar cannot be read.
   */
  static List<String> platforms() {
    return Collections.unmodifiableList(platforms(HEAD[1]));
  }

  private static List<String> platforms(byte[] list) {
    List<String> carried = new ArrayList<>();
    if (list == null) return carried;
    List<String> named = new ArrayList<>();
    for (String line : new String(list, StandardCharsets.UTF_8).split("\n")) {
      // "<sha256>  <platform>/<file>"
      int slash = line.indexOf('/');
      if (slash > 66 && line.startsWith("  ", 64)) named.add(line.substring(66, slash));
    }
    for (String platform : Platforms.ALL) if (named.contains(platform)) carried.add(platform);
    return carried;
  }

  // Entries of the jar file JAR, each null where missing: much quicker than
  // through a jar: URL. A jar that opens but whose entry does not inflate is
  // damaged; one that no longer opens was replaced after the JVM read it.
  private static byte[][] read(Path jar, String... names) {
    ZipFile zip;
    try {
      zip = new ZipFile(jar.toFile());
    } catch (IOException e) {
      throw new UnsatisfiedLinkError(
          "cannot open the nolt01 jar " + jar + " (" + e + "): it was removed or replaced while"
              + " the JVM ran, or this user cannot read it; restart the application with the jar"
              + " in place");
    }
    byte[][] out = new byte[names.length][];
    int i = 0;
    try {
      for (; i < names.length; i++) {
        ZipEntry entry = zip.getEntry(names[i]);
        if (entry == null) continue;
        try (InputStream in = zip.getInputStream(entry)) {
          out[i] = readAll(in, entry.getSize());
        }
      }
    } catch (IOException e) {
      throw new UnsatisfiedLinkError(
          "the nolt01 jar " + jar + " is damaged: its entry " + names[i] + " cannot be read (" + e
              + "); download the jar again, or build it again");
    } finally {
      try {
        zip.close();
      } catch (IOException e) {
        // everything needed was read
      }
    }
    return out;
  }

  // The same through the class loader (a jar inside another, a module of a
  // runtime image, a bundle), for the jar named NAME.
  private static byte[][] readThroughLoader(String name, String... names) {
    byte[][] out = new byte[names.length][];
    for (int i = 0; i < names.length; i++) {
      try (InputStream in = JarResources.class.getResourceAsStream("/" + names[i])) {
        out[i] = in == null ? null : readAll(in, -1);
      } catch (IOException e) {
        throw new UnsatisfiedLinkError(
            "cannot read " + names[i] + " from the nolt01 jar " + name + " (" + e + "): the jar is"
                + " damaged, or was removed or replaced while the JVM ran; download or build it"
                + " again, and restart the application");
      }
    }
    return out;
  }

  // Where the jar's classes came from, for a jar that is not a file: its URL,
  // else the class loader.
  private static String loadedFrom() {
    try {
      CodeSource source = JarResources.class.getProtectionDomain().getCodeSource();
      URL location = source == null ? null : source.getLocation();
      if (location != null) return location.toString();
    } catch (RuntimeException e) {
      // a security manager's refusal: name the class loader instead
    }
    ClassLoader loader = JarResources.class.getClassLoader();
    return "loaded by " + (loader == null ? "the boot class loader" : loader.toString());
  }

  private static Path jarFile() {
    try {
      CodeSource source = JarResources.class.getProtectionDomain().getCodeSource();
      URL location = source == null ? null : source.getLocation();
      if (location == null || !"file".equals(location.getProtocol())) return null;
      Path path = Paths.get(location.toURI());
      return Files.isRegularFile(path) ? path : null;
    } catch (Exception e) {
      // a URISyntaxException or a security manager's refusal: not named, so that
      // verifying this class, on every start, loads no exception class for it
      return null;
    }
  }

  private static final int TRUSTED = 1 << 20;

  // All of IN, whose size the jar gives as SIZE (-1 where unknown): read
  // straight into one array of that size where it is known, not through a
  // buffer and a copy, since every start reads the library this way. A size
  // that the entry's bytes do not keep to costs a copy, never a byte; one
  // past TRUSTED, far more than any library of the jar, is not taken for the
  // first array: the jar's directory says it, not the bytes, and a jar that
  // gives an entry 2 GB would otherwise fail the start for want of heap.
  private static byte[] readAll(InputStream in, long size) throws IOException {
    byte[] out = new byte[size >= 0 && size <= TRUSTED ? (int) size : 8192];
    int n = 0;
    while (true) {
      if (n == out.length) {
        int next = in.read();
        if (next < 0) return out;
        out = Arrays.copyOf(out, Math.max(8192, (int) Math.min(Integer.MAX_VALUE - 8, 2L * n)));
        out[n++] = (byte) next;
      }
      int r = in.read(out, n, out.length - n);
      if (r < 0) return Arrays.copyOf(out, n);
      n += r;
    }
  }
}
