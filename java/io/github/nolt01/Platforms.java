// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Locale;

/**
 * Which of the jar's libraries a JVM takes, from what the JVM reports of itself. A JVM reports its
 * own CPU and data model, not the kernel's: that is what the library must match.
 */
final class Platforms {
  private Platforms() {}

  static final List<String> ALL =
      Collections.unmodifiableList(
          Arrays.asList(
              "linux-x86_64",
              "linux-aarch64",
              "linux-armhf",
              "linux-ppc64le",
              "linux-s390x",
              "linux-x86",
              "linux-riscv64",
              "windows-x86",
              "windows-x64",
              "windows-aarch64",
              "macos-x86_64",
              "macos-aarch64"));

  /** The platform of a JVM that reports these properties, or null. */
  static String of(String osName, String osArch, String dataModel) {
    String os = os(osName);
    String arch = osArch.toLowerCase(Locale.ROOT);
    boolean bits32 = dataModel.equals("32");
    boolean bits64 = !bits32; // "64", or a JVM that does not say
    boolean x86 =
        arch.equals("x86") || (arch.length() == 4 && arch.startsWith("i") && arch.endsWith("86"));
    boolean x64 = arch.equals("amd64") || arch.equals("x86_64") || arch.equals("x86-64");
    boolean arm64 = arch.equals("aarch64") || arch.equals("arm64");
    if (os == null) return null;
    if (os.equals("windows")) {
      if (x86 || (x64 && bits32)) return "windows-x86";
      if (x64 && bits64) return "windows-x64";
      if (arm64 && bits64) return "windows-aarch64";
      return null;
    }
    if (os.equals("macos")) {
      if (x64 && bits64) return "macos-x86_64";
      if (arm64 && bits64) return "macos-aarch64";
      return null;
    }
    if (x64 && bits64) return "linux-x86_64";
    if (arm64 && bits64) return "linux-aarch64";
    if ((arch.equals("arm") || arch.startsWith("armv7") || arch.equals("armhf"))
        && !dataModel.equals("64"))
      return "linux-armhf";
    if ((arch.equals("ppc64le") || arch.equals("powerpc64le")) && bits64) return "linux-ppc64le";
    if (arch.equals("s390x") && bits64) return "linux-s390x";
    if (x86 && !dataModel.equals("64")) return "linux-x86";
    if (arch.equals("riscv64") && bits64) return "linux-riscv64";
    return null;
  }

  /** The library's file name on PLATFORM. */
  static String libraryFile(String platform) {
    if (platform.startsWith("windows")) return "nolt01.dll";
    return platform.startsWith("macos") ? "libnolt01.dylib" : "libnolt01.so";
  }

  /**
   * The operating system of a JVM whose os.name is OS_NAME: "linux", "macos", "windows", or null
   * for any other. Every rule that differs by system asks this one place.
   */
  static String os(String osName) {
    String os = osName.toLowerCase(Locale.ROOT);
    if (os.startsWith("windows")) return "windows";
    // Every macOS JVM reports "Mac OS X", macOS 11 and later included.
    if (os.startsWith("mac os x") || os.equals("darwin")) return "macos";
    return os.equals("linux") ? "linux" : null;
  }

  /** This JVM's operating system, as {@link #os(String)} says. */
  static String os() {
    return os(System.getProperty("os.name", ""));
  }

  static boolean isMac() {
    return "macos".equals(os());
  }

  static boolean isWindows() {
    return "windows".equals(os());
  }
}
