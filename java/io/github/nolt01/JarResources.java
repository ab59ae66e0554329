// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.URISyntaxException;
import java.net.URL;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.CodeSource;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

/** The libraries the jar carries and their list of SHA-256s. */
final class JarResources {
  private JarResources() {}

  static final String NATIVE = "io/github/nolt01/native/";

  /** The SHA-256 that the jar's list gives for PLATFORM/FILE. */
  static String expectedSha256(String resource) {
    try {
      byte[] list = read(NATIVE + "SHA256SUMS");
      if (list == null) throw new UnsatisfiedLinkError("the nolt01 jar has no list of its libraries");
      for (String line : new String(list, StandardCharsets.UTF_8).split("\n")) {
        // "<sha256>  <platform>/<file>", as sha256sum writes it
        int space = line.indexOf(' ');
        if (space == 64 && line.substring(space).trim().equals(resource)) {
          return line.substring(0, space);
        }
      }
    } catch (IOException e) {
      throw new UnsatisfiedLinkError("cannot read the nolt01 jar's list of libraries: " + e);
    }
    throw new UnsatisfiedLinkError("the nolt01 jar's list names no " + resource);
  }

  /** The bytes of the jar's PLATFORM/FILE. */
  static byte[] library(String resource) throws IOException {
    byte[] bytes = read(NATIVE + resource);
    if (bytes == null) throw new UnsatisfiedLinkError("the nolt01 jar has no " + resource);
    return bytes;
  }

  // A resource of the jar, or null: read from the jar file itself where the
  // class came from one (much quicker than a jar: URL), else through the
  // class loader (a jar inside another, say).
  private static byte[] read(String name) throws IOException {
    Path jar = jarFile();
    if (jar != null) {
      try (ZipFile zip = new ZipFile(jar.toFile())) {
        ZipEntry entry = zip.getEntry(name);
        if (entry == null) return null;
        try (InputStream in = zip.getInputStream(entry)) {
          return readAll(in);
        }
      }
    }
    try (InputStream in = JarResources.class.getResourceAsStream("/" + name)) {
      return in == null ? null : readAll(in);
    }
  }

  private static Path jarFile() {
    try {
      CodeSource source = JarResources.class.getProtectionDomain().getCodeSource();
      URL location = source == null ? null : source.getLocation();
      if (location == null || !"file".equals(location.getProtocol())) return null;
      Path path = Paths.get(location.toURI());
      return Files.isRegularFile(path) ? path : null;
    } catch (URISyntaxException | RuntimeException e) {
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
