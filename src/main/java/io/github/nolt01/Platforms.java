// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Locale;
import java.util.function.Supplier;

/**
 * Which of the jar's libraries a JVM takes, from what the JVM reports of itself. A JVM reports its
 * own CPU and data model, not the kernel's: that is what the library must match. Where a platform
 * that fits has an ABI that the JVM does not report, the ELF header of the JVM's own program tells
 * it: the float ABI of a 32-bit ARM JVM (which reports os.arch "arm" or the CPU's name, hard float
 * and soft float alike), and whether a big-endian POWER JVM is ELFv1 or ELFv2.
 */
final class Platforms {
  private Platforms() {}

  // Made by python3 tools/platforms.py write from platforms.json (edit that
  // one; the platforms test fails when these rows are stale): each row a platform, its library's
  // file name, and one way a JVM reports it: the system, the data model ("64":
  // any but 32, "32": any but 64, "": any), the ABI its library was built
  // for ("hard" or "soft" float on 32-bit ARM, "elfv1" on big-endian POWER,
  // "": any) and the os.arch values ("*" ends a prefix, "?" is any one
  // letter). Of the rows that fit, the first whose ABI is the JVM's wins; a
  // JVM whose ABI is unknown takes the first row that fits.
  private static final String[][] ROWS = {
    // <rows>
    {"linux-x86_64", "libnolt01.so", "linux", "64", "", "amd64", "x86_64", "x86-64"},
    {"linux-aarch64", "libnolt01.so", "linux", "64", "", "aarch64", "arm64"},
    {"linux-armhf", "libnolt01.so", "linux", "32", "hard", "arm", "armv6*", "armv7*", "armhf"},
    {"linux-armel", "libnolt01.so", "linux", "32", "soft", "arm", "armv5*", "armv6*", "armv7*", "armel"},
    {"linux-ppc64le", "libnolt01.so", "linux", "64", "", "ppc64le", "powerpc64le"},
    {"linux-s390x", "libnolt01.so", "linux", "64", "", "s390x"},
    {"linux-x86", "libnolt01.so", "linux", "32", "", "x86", "i?86"},
    {"linux-mips64el", "libnolt01.so", "linux", "64", "", "mips64el"},
    {"linux-riscv64", "libnolt01.so", "linux", "64", "", "riscv64"},
    {"linux-ppc64", "libnolt01.so", "linux", "64", "elfv1", "ppc64"},
    {"windows-x86", "nolt01.dll", "windows", "", "", "x86", "i?86"},
    {"windows-x86", "nolt01.dll", "windows", "32", "", "amd64", "x86_64", "x86-64"},
    {"windows-x64", "nolt01.dll", "windows", "64", "", "amd64", "x86_64", "x86-64"},
    {"windows-aarch64", "nolt01.dll", "windows", "64", "", "aarch64", "arm64"},
    {"macos-x86_64", "libnolt01.dylib", "macos", "64", "", "amd64", "x86_64", "x86-64"},
    {"macos-aarch64", "libnolt01.dylib", "macos", "64", "", "aarch64", "arm64"},
    // </rows>
  };

  static final List<String> ALL;

  static {
    List<String> names = new ArrayList<>();
    for (String[] row : ROWS) if (!names.contains(row[0])) names.add(row[0]);
    ALL = Collections.unmodifiableList(names);
  }

  /**
   * The platform of a JVM that reports these properties, or null. ABI gives the JVM's ABI, as
   * {@link #abi(byte[])} reads it, or null when unknown (this JVM's own, from {@link #abi()}, where
   * ABI is null); it is asked only when a row that fits names an ABI, and its answer is put in
   * READ[0]. A JVM of a known ABI that no fitting row serves gets null: the file could not load in it
   * (an ELFv1 library in an ELFv2 process), and an unknown ABI takes the first row that fits.
   */
  static String of(
      String osName, String osArch, String dataModel, Supplier<String> abi, String[] read) {
    String os = os(osName);
    if (os == null) return null;
    String arch = osArch.toLowerCase(Locale.ROOT);
    List<String[]> fitting = new ArrayList<>();
    boolean named = false;
    for (String[] row : ROWS) {
      if (!row[2].equals(os) || !fits(row[3], dataModel)) continue;
      for (int i = 5; i < row.length; i++) {
        if (matches(row[i], arch)) {
          fitting.add(row);
          named |= !row[4].isEmpty();
          break;
        }
      }
    }
    if (fitting.isEmpty()) return null;
    if (!named) return fitting.get(0)[0];
    String jvm = read[0] = abi != null ? abi.get() : abi();
    if (jvm == null) return fitting.get(0)[0];
    for (String[] row : fitting) if (row[4].isEmpty() || row[4].equals(jvm)) return row[0];
    return null;
  }

  // A JVM that does not say its data model counts as 64-bit.
  private static boolean fits(String bits, String dataModel) {
    if (bits.equals("64")) return !dataModel.equals("32");
    if (bits.equals("32")) return !dataModel.equals("64");
    return true;
  }

  private static boolean matches(String pattern, String arch) {
    if (pattern.endsWith("*")) {
      return arch.startsWith(pattern.substring(0, pattern.length() - 1));
    }
    if (pattern.length() != arch.length()) return false;
    for (int i = 0; i < pattern.length(); i++) {
      if (pattern.charAt(i) != '?' && pattern.charAt(i) != arch.charAt(i)) return false;
    }
    return true;
  }

  // The ELF header of a 32-bit ARM program, as JNA reads it: e_machine 40
  // (EM_ARM) and, in e_flags, ARM EABI version 5 with its float ABI flag:
  // 0x400 hard float (armhf), 0x200 soft float (armel).
  private static final int ELF32_HEADER = 52;
  private static final int EM_ARM = 40;
  private static final int EF_ARM_EABI_MASK = 0xFF000000;
  private static final int EF_ARM_EABI_VER5 = 0x05000000;
  private static final int EF_ARM_ABI_FLOAT_SOFT = 0x200;
  private static final int EF_ARM_ABI_FLOAT_HARD = 0x400;
  // And of a 64-bit big-endian POWER program: e_machine 21 (EM_PPC64), the ABI
  // version in e_flags' low two bits. The kernel runs a program as ELFv2 when
  // they are 2 and as ELFv1 otherwise (0, unspecified, is what toolchains
  // before the ELFv2 ABI wrote), and the process's loader then takes only
  // libraries of that ABI.
  private static final int ELF64_HEADER = 64;
  private static final int EM_PPC64 = 21;
  private static final int EF_PPC64_ABI = 3;
  private static final int EF_PPC64_ELFV2 = 2;

  /** This JVM's ABI, from the ELF header of its own program (/proc/self/exe), or null. */
  static String abi() {
    byte[] header = new byte[ELF64_HEADER];
    int n = 0;
    try (InputStream in = new FileInputStream("/proc/self/exe")) {
      while (n < header.length) {
        int read = in.read(header, n, header.length - n);
        if (read < 0) break;
        n += read;
      }
    } catch (IOException | RuntimeException e) {
      // RuntimeException, not SecurityException (a security manager's
      // refusal, the one a read may throw): verifying this class, on every
      // start, then loads no exception class for it.
      return null;
    }
    return abi(n == header.length ? header : Arrays.copyOf(header, n));
  }

  /**
   * The ABI an ELF header says, as the rows name it: "hard" or "soft" for a 32-bit ARM EABI 5
   * program, "elfv1" or "elfv2" for a big-endian 64-bit POWER one; null for any other file.
   */
  static String abi(byte[] header) {
    if (header.length < ELF32_HEADER || header[0] != 0x7f || header[1] != 'E' || header[2] != 'L'
        || header[3] != 'F') {
      return null;
    }
    boolean little = header[5] == 1;
    if (!little && header[5] != 2) return null;
    int machine = word(header, 18, 2, little);
    if (header[4] == 1 && machine == EM_ARM) {
      int flags = word(header, 36, 4, little);
      if ((flags & EF_ARM_EABI_MASK) != EF_ARM_EABI_VER5) return null;
      if ((flags & EF_ARM_ABI_FLOAT_HARD) != 0) return "hard";
      if ((flags & EF_ARM_ABI_FLOAT_SOFT) != 0) return "soft";
      return null;
    }
    if (header[4] == 2 && machine == EM_PPC64 && !little && header.length >= ELF64_HEADER) {
      int flags = word(header, 48, 4, little);
      return (flags & EF_PPC64_ABI) == EF_PPC64_ELFV2 ? "elfv2" : "elfv1";
    }
    return null;
  }

  private static int word(byte[] bytes, int at, int size, boolean little) {
    int value = 0;
    for (int i = 0; i < size; i++) {
      int b = bytes[little ? at + size - 1 - i : at + i] & 0xff;
      value = (value << 8) | b;
    }
    return value;
  }

  /** The library's file name on PLATFORM. */
  static String libraryFile(String platform) {
    for (String[] row : ROWS) if (row[0].equals(platform)) return row[1];
    throw new IllegalArgumentException(platform);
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
