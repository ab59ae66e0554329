// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.URL;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.CodeSource;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

/** The libraries the jar carries and their list of SHA-256s. */
final class JarResources {
  private JarResources() {}

  static final String NATIVE = "io/github/nolt01/native/";
  /** The version, one line that the jar's build writes (a resource that Maven filters). */
  static final String VERSION = "io/github/nolt01/version";

  /**
   * The jar's version, read as its libraries are, from the jar file where it is one; "unknown"
   * where the jar has no version entry (a repacking that dropped it) or it cannot be read.
   */
  static String version() {
    byte[] read;
    try {
      Path jar = jarFile();
      read = (jar != null ? read(jar, VERSION) : readThroughLoader(loadedFrom(), VERSION))[0];
    } catch (UnsatisfiedLinkError e) {
      read = null;
    }
    String version = read == null ? "" : new String(read, StandardCharsets.UTF_8).trim();
    return version.isEmpty() ? "unknown" : version;
  }

  /**
   * The jar's library PLATFORM/FILE and the SHA-256 that the jar's list gives for it, read in one
   * opening of the jar.
   */
  static final class Library {
    final byte[] bytes;
    final String sha256;
    /** The jar it came from, for messages: its file, else its URL or class loader. */
    final String jar;

    Library(byte[] bytes, String sha256, String jar) {
      this.bytes = bytes;
      this.sha256 = sha256;
      this.jar = jar;
    }
  }

  static Library library(String resource) {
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
        return new Library(read[1], line.substring(0, space), name);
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
    try {
      Path jar = jarFile();
      String[] names = {NATIVE + "SHA256SUMS"};
      byte[][] read = jar != null ? read(jar, names) : readThroughLoader(loadedFrom(), names);
      return Collections.unmodifiableList(platforms(read[0]));
    } catch (UnsatisfiedLinkError e) {
      return Collections.emptyList();
    }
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
          out[i] = readAll(in);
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
        out[i] = in == null ? null : readAll(in);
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

  private static byte[] readAll(InputStream in) throws IOException {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    byte[] buffer = new byte[65536];
    for (int n; (n = in.read(buffer)) > 0; ) out.write(buffer, 0, n);
    return out.toByteArray();
  }
}
