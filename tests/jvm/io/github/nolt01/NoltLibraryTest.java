// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package io.github.nolt01;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.function.Supplier;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * Which library a JVM gets, from what it reports of itself: os.name, os.arch and
 * sun.arch.data.model, as real JVMs report them (the JVM's own CPU counts, not the kernel's).
 */
class NoltLibraryTest {
    @ParameterizedTest(name = "{0} / {1} / {2} -> {3}")
    @CsvSource({
        "Linux, amd64, 64, linux-x86_64",
        "Linux, x86_64, 64, linux-x86_64",
        "Linux, aarch64, 64, linux-aarch64",
        // a 32-bit ARM JVM that names its port, or a CPU only armel runs
        "Linux, armhf, 32, linux-armhf",
        "Linux, armel, 32, linux-armel",
        "Linux, armv5tel, 32, linux-armel",
        "Linux, mips64el, 64, linux-mips64el",
        "Linux, ppc64le, 64, linux-ppc64le",
        "Linux, s390x, 64, linux-s390x",
        // a 32-bit x86 JVM, on a 32-bit or a 64-bit kernel alike
        "Linux, i386, 32, linux-x86",
        "Linux, i486, 32, linux-x86",
        "Linux, i586, 32, linux-x86",
        "Linux, i686, 32, linux-x86",
        "Linux, x86, 32, linux-x86",
        "Linux, riscv64, 64, linux-riscv64",
        "Windows XP, x86, 32, windows-x86",
        // a 32-bit JVM on 64-bit Windows reports its own x86
        "Windows 10, x86, 32, windows-x86",
        "Windows 11, amd64, 64, windows-x64",
        "Windows Server 2019, amd64, 64, windows-x64",
        "Windows Server 2003, amd64, 64, windows-x64",
        "Windows 11, aarch64, 64, windows-aarch64",
        "Mac OS X, x86_64, 64, macos-x86_64",
        // a JVM of either CPU on macOS 11 and later still says Mac OS X
        "Mac OS X, aarch64, 64, macos-aarch64",
        "Darwin, aarch64, 64, macos-aarch64",
    })
    void supported(String osName, String osArch, String dataModel, String platform) {
        assertEquals(platform, NoltLibrary.platform(osName, osArch, dataModel, NOT_ASKED));
        assertTrue(Platforms.ALL.contains(platform));
        assertEquals(platform.startsWith("windows") ? "nolt01.dll"
                        : platform.startsWith("macos") ? "libnolt01.dylib" : "libnolt01.so",
                Platforms.libraryFile(platform));
    }

    @ParameterizedTest(name = "{0} / {1} / {2}: none")
    @CsvSource({
        "Mac OS X, x86, 32",        // no 32-bit JVM on a macOS that runs the module
        "Mac OS X, ppc, 32",
        "Linux, i386, 64",          // no such JVM: an x86 data model is 32 bits
        "Linux, ppc64, 64",         // big-endian POWER
        "Linux, riscv32, 32",
        "Linux, aarch64, 32",       // ILP32
        "Linux, amd64, 32",         // x32
        "Linux, mips64, 64",        // big-endian MIPS
        "Linux, mipsel, 32",
        "Linux, arm, 64",
        "Windows 11, arm, 32",
        "FreeBSD, amd64, 64",
        "SunOS, sparcv9, 64",
        "AIX, ppc64, 64",
    })
    void unsupported(String osName, String osArch, String dataModel) {
        UnsatisfiedLinkError e = assertThrows(UnsatisfiedLinkError.class,
                () -> NoltLibrary.platform(osName, osArch, dataModel, NOT_ASKED));
        String m = e.getMessage();
        assertTrue(m.contains("os.name \"" + osName + "\"") && m.contains("os.arch \"" + osArch + "\""), m);
        for (String platform : NoltLibrary.PLATFORMS) assertTrue(m.contains(platform), m);
        assertTrue(m.contains("-D" + NoltLibrary.LIBRARY_PROPERTY + "="), m);
    }

    /** Where os.arch names one platform, the JVM's program is not read. */
    private static final Supplier<String> NOT_ASKED = () -> {
        throw new AssertionError("asked for the float ABI");
    };

    /**
     * A 32-bit ARM JVM reports os.arch "arm" (OpenJDK) or the CPU's name, and an empty
     * sun.arch.abi, with hard and soft float alike; an armel userland on an ARMv7 CPU says armv7l.
     * The float ABI flag in the e_flags of its program's ELF header decides (0x05000400 in Debian's
     * armhf java, 0x05000200 in its armel java); without one, the first of them, armhf.
     */
    @ParameterizedTest(name = "{0}, {1} 0x{2} -> {3}")
    @CsvSource({
        "arm, 40, 05000400, linux-armhf",
        "arm, 40, 05000200, linux-armel",
        "armv7l, 40, 05000400, linux-armhf",
        "armv7l, 40, 05000200, linux-armel",
        "armv6l, 40, 05000400, linux-armhf",
        "armv6l, 40, 05000200, linux-armel",
        "arm, 40, 05000000, linux-armhf",   // EABI 5, no float flag
        "arm, 40, 04000200, linux-armhf",   // not EABI 5: the flag means something else
        "arm, 3, 05000200, linux-armhf",    // not an ARM program (EM_386)
    })
    void armFloatAbiFromTheElfHeader(String osArch, int machine, String flags, String platform) {
        for (boolean little : new boolean[] {true, false}) {
            byte[] header = elfHeader(little, machine, Integer.parseUnsignedInt(flags, 16));
            int[] asked = {0};
            assertEquals(platform, NoltLibrary.platform("Linux", osArch, "32", () -> {
                asked[0]++;
                return Platforms.floatAbi(header);
            }));
            assertEquals(1, asked[0]);
        }
    }

    /** A hard-float ARM header with one byte changed, or cut short, says no float ABI. */
    @ParameterizedTest(name = "byte {0} = {1}: no float ABI")
    @CsvSource({
        "0, 0x7e",   // not ELF
        "3, 0x47",   // "G"
        "4, 2",      // ELFCLASS64
        "5, 3",      // no byte order
        "18, 62",    // EM_X86_64
        "-1, 51",    // cut short: 51 bytes
    })
    void noFloatAbiFromAnyOtherFile(int offset, int value) {
        byte[] header = elfHeader(true, 40, 0x05000400);
        assertEquals("hard", Platforms.floatAbi(header));
        if (offset < 0) header = Arrays.copyOf(header, value);
        else header[offset] = (byte) value;
        assertEquals(null, Platforms.floatAbi(header));
    }

    /** An ELF32 header with this byte order, e_machine and e_flags (the rest as a program's). */
    private static byte[] elfHeader(boolean little, int machine, int flags) {
        ByteBuffer b = ByteBuffer.allocate(52).order(little ? ByteOrder.LITTLE_ENDIAN : ByteOrder.BIG_ENDIAN);
        b.put(new byte[] {0x7f, 'E', 'L', 'F', 1, (byte) (little ? 1 : 2), 1});
        b.putShort(16, (short) 2).putShort(18, (short) machine).putInt(20, 1).putInt(36, flags)
                .putShort(40, (short) 52);
        return b.array();
    }

    @ParameterizedTest(name = "the mount table''s \"{0}\" is {1}")
    @CsvSource({"/mnt/with\\040space, /mnt/with space", "/plain, /plain", "/a\\134b, /a\\b"})
    void mountPointsAreUnescaped(String field, String path) {
        assertEquals(path, Mounts.unescape(field));
    }

    @ParameterizedTest(name = "copy {1} of {0} is {2}")
    @CsvSource({"libnolt01.so, 0, libnolt01.so", "libnolt01.so, 1, libnolt01-loader2.so",
                "nolt01.dll, 0, nolt01.dll", "nolt01.dll, 2, nolt01-loader3.dll"})
    void eachClassLoaderHasAFileName(String file, int copy, String name) {
        assertEquals(name, Cache.copyName(file, copy));
    }

    /**
     * A Mac's cache folder is the platform's place for caches, whatever XDG_CACHE_HOME says, for
     * every os.name that gets the macOS library; the home is the part that must be there.
     */
    @ParameterizedTest(name = "os.name {0}")
    @ValueSource(strings = {"Mac OS X", "Darwin"})
    void onMacOsTheCacheIsUnderLibraryCaches(String macOsName) {
        String osName = System.getProperty("os.name");
        String home = System.getProperty("user.home");
        try {
            System.setProperty("os.name", macOsName);
            System.setProperty("user.home", "/Users/ocr");
            assertEquals(Paths.get("/Users/ocr/Library/Caches/nolt01"), CacheFolders.usual().folder());
            assertEquals(Paths.get("/Users/ocr"), CacheFolders.usual().existing);
            System.setProperty("user.home", "relative");
            assertEquals(null, CacheFolders.usual(), "no absolute home, no folder");
        } finally {
            System.setProperty("os.name", osName);
            System.setProperty("user.home", home);
        }
    }
}
