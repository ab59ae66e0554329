// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The example program, run as a user runs it, and the chart it generates. */
class ExampleTest {
    static final String FILL_LINE = ChildJvm.FILL_LINE.strip();

    /** Standard output without the library's fill line, which must be there once. */
    static List<String> rows(ChildJvm.Run run) {
        List<String> lines = Arrays.asList(run.out().split("\n"));
        assertEquals(1, lines.stream().filter(FILL_LINE::equals).count(), run.out());
        return lines.stream().filter(l -> !l.equals(FILL_LINE)).collect(Collectors.toList());
    }

    @Test
    void printsEachTokenAndTheText() throws Exception {
        ChildJvm.Run run = ChildJvm.run("", "KannadaText", "14", "33", "133", "26");
        assertEquals("", run.err());
        assertEquals(0, run.exit());
        assertEquals(List.of(
                "14       ka     U+0C95",
                "33       na     U+0CA8",
                "133             U+0CCD U+0CA8",
                "26       DDA    U+0CA1",
                "text: \u0C95\u0CA8\u0CCD\u0CA8\u0CA1"), rows(run));
    }

    @ParameterizedTest
    @CsvSource(delimiter = '|', value = {
        "14 33 133 26 | ಕನ್ನಡ",
        "14 140:2     | ಕ್ರಾ",
        "0 86 155 999 | ''",           // no code point: nothing added
        "124:13       | \u0CCD\u0C9F\u0CCD", // subscript TTA with the virama as vowel sign
        "52:7         | \u0CC6\u0CD5"})      // a modifier's vowel sign comes first
    void givesTheText(String line, String text) throws Exception {
        List<String> fromArgs = rows(ChildJvm.run("", "KannadaText", line.split(" ")));
        assertEquals("text: " + text, fromArgs.get(fromArgs.size() - 1));
        List<String> fromStdin = rows(ChildJvm.run(line + "\n", "KannadaText"));
        assertEquals(fromArgs, fromStdin, "the line on standard input");
    }

    @ParameterizedTest
    @CsvSource(delimiter = '|', value = {
        "14 x 26      | token \"x\": the class id \"x\" is not a whole number",
        "14 :2        | token \":2\": the class id is missing",
        "14:          | token \"14:\": the vowel-sign type is missing",
        "140:aa       | token \"140:aa\": the vowel-sign type \"aa\" is not a whole number",
        "99999999999  | token \"99999999999\": the class id \"99999999999\" is outside the range of int (-2147483648 to 2147483647)",
        "14:-99999999999 | token \"14:-99999999999\": the vowel-sign type \"-99999999999\" is outside the range of int",
        "'   '        | the line is empty"})
    void rejectsBadInputWithAMessage(String line, String message) throws Exception {
        ChildJvm.Run run = ChildJvm.run(line + "\n", "KannadaText");
        assertEquals(2, run.exit(), run.err());
        assertTrue(run.err().startsWith("KannadaText: " + message), run.err());
        assertFalse(run.err().contains("Exception") || run.err().contains("\tat "), run.err());
        assertEquals("", run.out(), "nothing converted");
    }

    /**
     * A temporary file rather than JUnit's temporary folder: a 32-bit JVM under qemu-user cannot
     * list a folder whose entries carry 64-bit offsets, so it could not clean the folder up.
     */
    @Test
    void theCommittedChartIsWhatTheLibraryAnswers() throws Exception {
        Path chart = Files.createTempFile("classes", ".md");
        try {
            ChildJvm.Run run = ChildJvm.run("", "KannadaText", "--chart", chart.toString());
            assertEquals("", run.err());
            assertEquals(0, run.exit());
            String committed = Files.readString(Path.of(System.getProperty("nolt.chart")), StandardCharsets.UTF_8);
            assertEquals(committed, Files.readString(chart, StandardCharsets.UTF_8),
                    "docs/classes.md differs from the library's answers: rebuild it with the example_chart target");
        } finally {
            Files.delete(chart);
        }
    }
}
