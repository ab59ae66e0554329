// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package bench;

import ocr.OCRServer;

/** nolt01: ocr.OCRServer's class initializer loads the library (by path, or from the jar). */
public final class NoltStart {
    private NoltStart() {}

    public static void main(String[] args) throws Exception {
        long start = System.nanoTime();
        int code = new OCRServer().GetUCode(14);
        long nanos = System.nanoTime() - start;
        Started.report(Integer.toString(code), nanos);
    }
}
