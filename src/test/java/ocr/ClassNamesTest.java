// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.Test;

/** Every class's code point against the name Unicode gives it, through the JDK's own tables. */
class ClassNamesTest {
    private final OCRServer server = new OCRServer();

    /** The code a class holds, read through the modifier array, which writes it for every class. */
    private int heldCode(int cid) {
        int[] codes = server.GetLetModifierUCodeArray(cid, 0);
        return LookupTest.SUBSCRIPTS.contains(cid) ? codes[1] : cid == 0 ? 0 : codes[0];
    }

    @Test
    void everyCodePointIsTheCharacterItsClassNames() {
        String[] names = TestData.classNames(LookupTest.CLASSES);
        int named = 0;
        for (int cid = 0; cid < LookupTest.CLASSES; cid++) {
            int code = heldCode(cid);
            if (names[cid] == null) {
                assertEquals(0, code, "class " + cid + " holds no code");
                continue;
            }
            named++;
            assertEquals(names[cid], Character.getName(code), "class " + cid);
            int answered = server.GetUCode(cid);
            if (answered != 0) assertEquals(code, answered, "GetUCode of class " + cid);
        }
        assertEquals(107, named);
    }
}
