// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package bench;

/** Native methods with the signatures of ocr.OCRServer that do only the unavoidable JNI work. */
public class Baseline {
    static {
        System.loadLibrary("nolt01_baseline");
    }

    /** Returns its argument. */
    public native int GetUCode(int cid);

    /** Returns one string of a fixed 5-character text, made once and kept in a global reference. */
    public native String GetPhonic(int cid);

    /** Returns a new string of a fixed 5-character text on every call: for scale only. */
    public native String NewPhonic(int cid);

    /** Returns a new int[10] filled by one SetIntArrayRegion. */
    public native int[] GetLetModifierUCodeArray(int modifierClass, int vowelSignType);
}
