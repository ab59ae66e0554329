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

    /** Where no platform that fits has an ABI to tell, the JVM's program is not read. */
    private static final Supplier<String> NOT_ASKED = () -> {
        throw new AssertionError("asked for the ABI");
    };

    /**
     * Where a platform that fits has an ABI the JVM does not report, the e_flags of its program's ELF
     * header decide. A 32-bit ARM JVM reports os.arch "arm" (OpenJDK) or the CPU's name, and an empty
     * sun.arch.abi, with hard and soft float alike; an armel userland on an ARMv7 CPU says armv7l:
     * the float ABI flag decides (0x05000400 in Debian's armhf java, 0x05000200 in its armel java),
     * and without one the first of them, armhf. A big-endian POWER JVM reports ppc64 under ELFv1 and
     * ELFv2 alike: the ELFv1 file goes to an ELFv1 program (flag 1, or 0 from a toolchain older than
     * ELFv2, which the kernel runs as ELFv1) and to one whose ABI is unknown, never to an ELFv2 one
     * (flag 2), whose loader would refuse it. A known ABI that no fitting row has gets none.
     */
    @ParameterizedTest(name = "{0}, ELFCLASS{1} e_machine {2}, e_flags 0x{3} -> {4}")
    @CsvSource({
        "arm, 32, 40, 05000400, linux-armhf",
        "arm, 32, 40, 05000200, linux-armel",
        "armv7l, 32, 40, 05000400, linux-armhf",
        "armv7l, 32, 40, 05000200, linux-armel",
        "armv6l, 32, 40, 05000400, linux-armhf",
        "armv6l, 32, 40, 05000200, linux-armel",
        "arm, 32, 40, 05000000, linux-armhf",      // EABI 5, no float flag: unknown
        "arm, 32, 40, 04000200, linux-armhf",      // not EABI 5: the flag means something else
        "arm, 32, 3, 05000200, linux-armhf",       // not an ARM program (EM_386)
        // a 32-bit ARM JVM that names its port, or a CPU only armel runs
        "armhf, 32, 40, 05000400, linux-armhf",
        "armel, 32, 40, 05000200, linux-armel",
        "armv5tel, 32, 40, 05000200, linux-armel",
        "armv5tel, 32, 40, 00000000, linux-armel", // unknown
        "armel, 32, 40, 05000400, none",           // a hard-float process takes no soft-float file
        "armhf, 32, 40, 05000200, none",
        "ppc64, 64, 21, 00000001, linux-ppc64",    // ELFv1
        "ppc64, 64, 21, 00000000, linux-ppc64",    // unspecified: run as ELFv1
        "ppc64, 64, 21, 00000002, none",           // ELFv2
        "ppc64, 64, 22, 00000002, linux-ppc64",    // not a POWER program (EM_S390): unknown
    })
    void abiFromTheElfHeader(String osArch, int elfClass, int machine, String flags, String platform) {
        // The ARM header is read in either byte order; a big-endian POWER program is big-endian.
        for (boolean little : elfClass == 32 ? new boolean[] {true, false} : new boolean[] {false}) {
            byte[] header = elfHeader(elfClass, little, machine, Integer.parseUnsignedInt(flags, 16));
            int[] asked = {0};
            Supplier<String> abi = () -> {
                asked[0]++;
                return Platforms.abi(header);
            };
            String dataModel = Integer.toString(elfClass);
            if (platform.equals("none")) {
                UnsatisfiedLinkError e = assertThrows(UnsatisfiedLinkError.class,
                        () -> NoltLibrary.platform("Linux", osArch, dataModel, abi));
                assertTrue(e.getMessage().contains("ABI \"" + Platforms.abi(header) + "\""), e.getMessage());
            } else {
                assertEquals(platform, NoltLibrary.platform("Linux", osArch, dataModel, abi));
            }
            assertEquals(1, asked[0]);
        }
    }

    /** A JVM whose program cannot be read takes the first platform that fits. */
    @ParameterizedTest(name = "{0}, {1}-bit, no ABI -> {2}")
    @CsvSource({"arm, 32, linux-armhf", "armel, 32, linux-armel", "ppc64, 64, linux-ppc64"})
    void unknownAbi(String osArch, String dataModel, String platform) {
        assertEquals(platform, NoltLibrary.platform("Linux", osArch, dataModel, () -> null));
    }

    /** A hard-float ARM header, or an ELFv2 POWER one, with one byte changed or cut short says no ABI. */
    @ParameterizedTest(name = "ELFCLASS{0}, byte {1} = {2}: no ABI")
    @CsvSource({
        "32, 0, 0x7e",   // not ELF
        "32, 3, 0x47",   // "G"
        "32, 4, 2",      // ELFCLASS64
        "32, 5, 3",      // no byte order
        "32, 18, 62",    // EM_X86_64
        "32, -1, 51",    // cut short: 51 bytes
        "64, 0, 0x7e",
        "64, 4, 1",      // ELFCLASS32
        "64, 5, 1",      // little-endian: ppc64le, which has one ABI
        "64, 5, 3",
        "64, 19, 43",    // EM_SPARCV9
        "64, -1, 63",    // cut short: 63 bytes
    })
    void noAbiFromAnyOtherFile(int elfClass, int offset, int value) {
        byte[] header = elfClass == 32 ? elfHeader(32, true, 40, 0x05000400) : elfHeader(64, false, 21, 2);
        assertEquals(elfClass == 32 ? "hard" : "elfv2", Platforms.abi(header));
        if (offset < 0) header = Arrays.copyOf(header, value);
        else header[offset] = (byte) value;
        assertEquals(null, Platforms.abi(header));
    }

    /** An ELF header of this class, byte order, e_machine and e_flags (the rest as a program's). */
    private static byte[] elfHeader(int elfClass, boolean little, int machine, int flags) {
        int size = elfClass == 32 ? 52 : 64;
        ByteBuffer b = ByteBuffer.allocate(size).order(little ? ByteOrder.LITTLE_ENDIAN : ByteOrder.BIG_ENDIAN);
        b.put(new byte[] {0x7f, 'E', 'L', 'F', (byte) (elfClass / 32), (byte) (little ? 1 : 2), 1});
        b.putShort(16, (short) 2).putShort(18, (short) machine).putInt(20, 1)
                .putInt(elfClass == 32 ? 36 : 48, flags).putShort(elfClass == 32 ? 40 : 52, (short) size);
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
     * The count of copies handed out in the JVM, which a system property holds and any code may
     * set: plain ASCII digits give their number, anything else none (never an exception), so that
     * the next number is then looked for from the first.
     */
    @ParameterizedTest(name = "\"{0}\" counts {1}")
    @CsvSource(nullValues = "null", value = {"0, 0", "7, 7", "123456789, 123456789", "null, 0", "'', 0",
                "x, 0", "-1, 0", "+2, 0", "1e3, 0", "' 3', 0", "'3 ', 0", "1234567890, 0",
                "99999999999999999999, 0", "\u0663, 0"})
    void theCountOfCopiesTakesPlainDigitsOnly(String text, int count) {
        assertEquals(count, NoltLibrary.count(text));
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
            assertEquals(Paths.get("/Users/ocr/Library/Caches/nolt01"), CacheFolder.usual().folder());
            assertEquals(Paths.get("/Users/ocr"), CacheFolder.usual().existing);
            System.setProperty("user.home", "relative");
            assertEquals(null, CacheFolder.usual(), "no absolute home, no folder");
        } finally {
            System.setProperty("os.name", osName);
            System.setProperty("user.home", home);
        }
    }
}
