// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package io.github.nolt01;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.security.MessageDigest;
import java.util.Random;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * Which library a JVM gets, from what it reports of itself: os.name, os.arch and
 * sun.arch.data.model, as real JVMs report them (the JVM's own CPU counts, not the kernel's); and
 * the jar's own SHA-256 against the JDK's.
 */
class NoltLibraryTest {
    @ParameterizedTest(name = "{0} / {1} / {2} -> {3}")
    @CsvSource({
        "Linux, amd64, 64, linux-x86_64",
        "Linux, x86_64, 64, linux-x86_64",
        "Linux, aarch64, 64, linux-aarch64",
        // a 32-bit ARM JVM, on a 32-bit or an aarch64 kernel alike
        "Linux, arm, 32, linux-armhf",
        "Linux, ppc64le, 64, linux-ppc64le",
        "Linux, s390x, 64, linux-s390x",
        "Windows XP, x86, 32, windows-x86",
        // a 32-bit JVM on 64-bit Windows reports its own x86
        "Windows 10, x86, 32, windows-x86",
        "Windows 11, amd64, 64, windows-x64",
        "Windows Server 2019, amd64, 64, windows-x64",
        "Windows Server 2003, amd64, 64, windows-x64",
    })
    void supported(String osName, String osArch, String dataModel, String platform) {
        assertEquals(platform, NoltLibrary.platform(osName, osArch, dataModel));
        assertTrue(NoltLibrary.PLATFORMS.contains(platform));
        assertEquals(platform.startsWith("windows") ? "nolt01.dll" : "libnolt01.so",
                NoltLibrary.libraryFile(platform));
    }

    @ParameterizedTest(name = "{0} / {1} / {2}: none")
    @CsvSource({
        "Mac OS X, aarch64, 64",
        "Mac OS X, x86_64, 64",
        "Linux, i386, 32",          // no 32-bit x86 Linux library
        "Linux, x86, 32",
        "Linux, ppc64, 64",         // big-endian POWER
        "Linux, riscv64, 64",
        "Linux, aarch64, 32",       // ILP32
        "Linux, amd64, 32",         // x32
        "Windows 11, aarch64, 64",
        "FreeBSD, amd64, 64",
        "SunOS, sparcv9, 64",
        "AIX, ppc64, 64",
    })
    void unsupported(String osName, String osArch, String dataModel) {
        UnsatisfiedLinkError e = assertThrows(UnsatisfiedLinkError.class,
                () -> NoltLibrary.platform(osName, osArch, dataModel));
        String m = e.getMessage();
        assertTrue(m.contains("os.name \"" + osName + "\"") && m.contains("os.arch \"" + osArch + "\""), m);
        for (String platform : NoltLibrary.PLATFORMS) assertTrue(m.contains(platform), m);
        assertTrue(m.contains("-D" + NoltLibrary.LIBRARY_PROPERTY + "="), m);
    }

    @ParameterizedTest(name = "the mount table''s \"{0}\" is {1}")
    @CsvSource({"/mnt/with\\040space, /mnt/with space", "/plain, /plain", "/a\\134b, /a\\b"})
    void mountPointsAreUnescaped(String field, String path) {
        assertEquals(path, NoltLibrary.unescape(field));
    }

    // Around the block boundaries, where the padding changes: 55 bytes fit one block with the
    // length, 56 do not.
    @ParameterizedTest(name = "SHA-256 of {0} bytes")
    @ValueSource(ints = {0, 1, 3, 55, 56, 63, 64, 65, 119, 120, 1000, 65537})
    void sha256IsTheJdksOwn(int length) throws Exception {
        byte[] data = new byte[length];
        new Random(length).nextBytes(data);
        assertEquals(NoltLibrary.hex(MessageDigest.getInstance("SHA-256").digest(data)),
                NoltLibrary.hex(NoltLibrary.sha256(data)));
    }
}
