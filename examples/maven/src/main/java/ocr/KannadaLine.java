// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import java.io.PrintStream;
import java.nio.charset.StandardCharsets;

/**
 * Turns class ids into Kannada text: a class with a code point adds it, a subscript class adds the
 * codes its letter-modifier sequence places before the separator 9.
 *
 * <p>java -cp ... ocr.KannadaLine 14 33 133 26 prints "ಕನ್ನಡ" (Kannada)
 */
public final class KannadaLine {
    private KannadaLine() {}

    public static void main(String[] args) throws Exception {
        OCRServer ocr = new OCRServer();
        StringBuilder text = new StringBuilder();
        for (String arg : args) {
            int cid = Integer.parseInt(arg);
            int code = ocr.GetUCode(cid);
            if (code > 1) {
                text.appendCodePoint(code);
                continue;
            }
            for (int c : ocr.GetLetModifierUCodeArray(cid, 0)) {
                if (c == 9) break;
                if (c != 0) text.appendCodePoint(c);
            }
        }
        PrintStream out = new PrintStream(System.out, true, StandardCharsets.UTF_8.name());
        out.println(text);
    }
}
