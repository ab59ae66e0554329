// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import io.github.nolt01.NoltLibrary;

/** The application's own class with the native methods: it loads the library from the jar. */
public class OCRServer {
    static { System.load(NoltLibrary.path().toString()); }

    public native String GetPhonic(int cid);
    public native int GetUCode(int cid);
    public native int[] GetLetModifierUCodeArray(int cid, int vowelSignType);
}
