// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.stream.IntStream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/** The three native methods in a real JVM, from the spot-case file and over whole ranges. */
class LookupTest {
    static final int CLASSES = 170;
    static final int SEPARATOR = 9;
    static final Set<Integer> SUBSCRIPTS =
            Set.of(114, 124, 126, 128, 129, 131, 133, 134, 136, 138, 139, 140, 141, 142, 147);

    private final OCRServer server = new OCRServer();

    static List<TestData.Case> phonicCases() {
        return TestData.cases("phonic");
    }

    static List<TestData.Case> ucodeCases() {
        return TestData.cases("ucode");
    }

    static List<TestData.Case> modifierCases() {
        return TestData.cases("modifier");
    }

    @ParameterizedTest
    @MethodSource("phonicCases")
    void phonicAnswersTheCase(TestData.Case c) {
        assertEquals(c.args().get(1), server.GetPhonic(c.intArg(0)), c::toString);
    }

    @ParameterizedTest
    @MethodSource("ucodeCases")
    void ucodeAnswersTheCase(TestData.Case c) {
        assertEquals(c.intArg(1), server.GetUCode(c.intArg(0)), c::toString);
    }

    @ParameterizedTest
    @MethodSource("modifierCases")
    void modifierArrayAnswersTheCase(TestData.Case c) {
        int[] expected = IntStream.range(2, 12).map(c::intArg).toArray();
        assertArrayEquals(expected, server.GetLetModifierUCodeArray(c.intArg(0), c.intArg(1)), c::toString);
    }

    /** Class ids and vowel-sign types well past the tables on both sides, and the int extremes. */
    static int[] sweep(int from, int to) {
        return IntStream.concat(IntStream.rangeClosed(from, to),
                IntStream.of(Integer.MIN_VALUE, Integer.MIN_VALUE + 1, Integer.MAX_VALUE)).toArray();
    }

    static boolean isClass(int cid) {
        return cid >= 0 && cid < CLASSES;
    }

    @Test
    void modifierArrayKeepsItsLayoutForEveryIdAndType() {
        OCRServer other = new OCRServer();
        for (int cid : sweep(-1000, 1200)) {
            int[] none = server.GetLetModifierUCodeArray(cid, 0);
            for (int type : sweep(-5, 20)) {
                String what = "class " + cid + " type " + type;
                // The receiver plays no part.
                int[] codes = ((type & 1) == 0 ? server : other).GetLetModifierUCodeArray(cid, type);
                assertEquals(10, codes.length, what);
                boolean subscript = SUBSCRIPTS.contains(cid);
                boolean vowelSign = type >= 2 && type <= 13;
                int before = (subscript ? 2 : 0) + (vowelSign ? 1 : 0) + (cid != 0 && !subscript ? 1 : 0);
                assertEquals(SEPARATOR, codes[before], what);
                for (int i = before + 2; i < 10; i++) assertEquals(0, codes[i], what);
                if (vowelSign) {
                    assertEquals(codes[subscript ? 2 : 0], codes[before + 1], what);
                } else {
                    assertEquals(0, codes[before + 1], what);
                    assertArrayEquals(none, codes, what);
                }
                if (!isClass(cid) && cid != 0) assertEquals(0, codes[before - 1], what);
            }
        }
    }

    @Test
    void subscriptsWriteTheViramaThenTheirConsonantOnce() {
        for (int cid = 0; cid < CLASSES; cid++) {
            int[] codes = server.GetLetModifierUCodeArray(cid, 2);
            if (SUBSCRIPTS.contains(cid)) {
                int consonant = server.GetUCode(cid - 100);
                assertArrayEquals(new int[] {3277, consonant, 3262, SEPARATOR, 3262, 0, 0, 0, 0, 0}, codes,
                        "subscript " + cid);
                assertEquals(0, server.GetUCode(cid), "GetUCode of subscript " + cid);
            } else if (cid != 0) {
                // Any other class writes its own code once, after the vowel sign.
                int own = server.GetLetModifierUCodeArray(cid, 0)[0];
                assertArrayEquals(new int[] {3262, own, SEPARATOR, 3262, 0, 0, 0, 0, 0, 0}, codes, "class " + cid);
                int code = server.GetUCode(cid);
                if (code != 0) assertEquals(code, own, "class " + cid);
            }
        }
    }

    @Test
    void vowelSignTypesSelectTheirSignsAndNeverTheVocalicR() {
        int[] signs = new int[12];
        for (int type = 2; type <= 13; type++) {
            int[] codes = server.GetLetModifierUCodeArray(0, type);
            assertEquals(codes[0], codes[2], "type " + type);
            signs[type - 2] = codes[0];
        }
        assertArrayEquals(new int[] {3262, 3263, 3264, 3265, 3266, 3270, 3271, 3272, 3274, 3275, 3276, 3277}, signs);
    }

    @Test
    void ucodeAnswersZeroOutsideItsRanges() {
        for (int cid : sweep(-1000, 1200)) {
            int code = server.GetUCode(cid);
            if (cid >= 104 && cid <= 149 || !isClass(cid)) assertEquals(0, code, "class " + cid);
            if (!isClass(cid)) assertEquals("", server.GetPhonic(cid), "class " + cid);
        }
    }

    @Test
    void everyLabelIsTheOneWrittenDownForItsClass() {
        String[] labels = TestData.labels(CLASSES);
        for (int cid = 0; cid < CLASSES; cid++) assertEquals(labels[cid], server.GetPhonic(cid), "class " + cid);
    }

    @Test
    void labelsFollowTheirClasses() {
        int labelled = 0;
        Map<String, Integer> uses = new HashMap<>();
        for (int cid = 1; cid < CLASSES; cid++) {
            String label = server.GetPhonic(cid);
            assertTrue(label.length() <= 5 && label.chars().allMatch(ch -> ch > 32 && ch < 127), "class " + cid);
            if (label.isEmpty()) continue;
            labelled++;
            uses.merge(label, 1, Integer::sum);
            int code = server.GetUCode(cid);
            if (code > 0 && code < 128) assertEquals(String.valueOf((char) code), label, "ASCII class " + cid);
            if (code >= 0x0CE6 && code <= 0x0CEF && cid != 53) {
                assertEquals(String.valueOf(code - 0x0CE6), label, "Kannada digit class " + cid);
            }
            if (SUBSCRIPTS.contains(cid)) assertEquals(server.GetPhonic(cid - 100), label, "subscript " + cid);
        }
        assertEquals(88, labelled);
        Set<String> shared = new HashSet<>();
        uses.forEach((label, n) -> {
            if (n > 1) shared.add(label);
        });
        assertEquals(Set.of("oo", "ooo", "ka", "Nna", "th", "ya", "ra", "la", "1", "2", "3", "4", "6", "7", "8"),
                shared, "labels that belong to two classes");
        uses.forEach((label, n) -> assertTrue(n <= 2, label));
    }
}
