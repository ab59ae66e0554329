// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import java.util.ArrayList;
import java.util.List;

/**
 * The one reader of the words of tests/data/cases.txt (and of the label file, which is written
 * alike) in Java: the JVM suite's TestData and the test application, in every jar it is packed in,
 * read a line through it. Java 8, as the application is built for it too.
 */
public final class SpotCases {
    private SpotCases() {}

    /**
     * The words of LINE: words and double-quoted texts (quotes removed), up to a # outside quotes.
     *
     * @throws IllegalArgumentException where a quote is not closed
     */
    public static List<String> words(String line) {
        List<String> words = new ArrayList<>();
        int i = 0;
        while (i < line.length()) {
            char c = line.charAt(i);
            if (Character.isWhitespace(c)) {
                i++;
            } else if (c == '#') {
                break;
            } else if (c == '"') {
                int end = line.indexOf('"', i + 1);
                if (end < 0) throw new IllegalArgumentException("unclosed quote: " + line);
                words.add(line.substring(i + 1, end));
                i = end + 1;
            } else {
                int end = i;
                while (end < line.length() && !Character.isWhitespace(line.charAt(end))) end++;
                words.add(line.substring(i, end));
                i = end;
            }
        }
        return words;
    }
}
