// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import io.github.nolt01.NoltLibrary;

/**
 * A whole program that makes one call, for the startup benchmark: it loads the library from the
 * path that -Dbench.library names, or else from the jar, and prints GetUCode(14).
 */
public class OCRServer {
    static {
        String path = System.getProperty("bench.library");
        System.load(path != null ? path : NoltLibrary.path().toString());
    }

    public native String GetPhonic(int cid);
    public native int GetUCode(int cid);
    public native int[] GetLetModifierUCodeArray(int cid, int vowelSignType);

    public static void main(String[] args) {
        System.out.println(new OCRServer().GetUCode(14));
    }
}
