// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

/**
 * The native methods that nolt01 serves. The OCR application declares them in its own class of this
 * name; this copy stands in for it in the tests, the example and the benchmark.
 */
public class OCRServer {
    static {
        System.loadLibrary("nolt01");
    }

    /** The romanised label of class {@code cid}: "###" for 0, "" for a class without one. */
    public native String GetPhonic(int cid);

    /** The code point of class {@code cid}, 1 for class 0, 0 for none. */
    public native int GetUCode(int cid);

    /**
     * Ten codes: a modifier class with a vowel-sign type (2 to 13), then the separator 9, then the
     * vowel sign again (0 when none), then zeros.
     */
    public native int[] GetLetModifierUCodeArray(int modifierClass, int vowelSignType);
}
