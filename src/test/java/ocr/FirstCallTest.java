// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import static ocr.ChildJvm.FILL_LINE;
import static ocr.ChildJvm.assertClean;
import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/** The fill and its one line, seen from a fresh JVM whose standard output is captured whole. */
class FirstCallTest {
    static ChildJvm.Run probe(String... args) throws Exception {
        return ChildJvm.run("", "ocr.FirstCallProbe", args);
    }

    @Test
    void loadingTheLibraryWithoutACallPrintsNothing() throws Exception {
        assertClean(probe("load"), "");
    }

    /** Whichever lookup comes first fills the tables before answering, and prints the line once. */
    @ParameterizedTest
    @ValueSource(strings = {"ucode", "modifier", "phonic999"})
    void theFirstCallOfAnyKindFillsTheTablesOnce(String firstCall) throws Exception {
        assertClean(probe(firstCall), FILL_LINE);
    }

    /**
     * Standard output is a pipe here, as a server's log is a pipe or a file: the C library would
     * hold the line in its buffer until exit, after the Java line, and lose it in a kill.
     */
    @Test
    void theLineReachesAPipeBeforeTheJavaOutputThatFollowsAndSurvivesAKill() throws Exception {
        String javaLine = FirstCallProbe.JAVA_LINE + System.lineSeparator();
        ChildJvm.Run run = ChildJvm.runKilledAt(javaLine, "ocr.FirstCallProbe", "thenJavaLine");
        assertEquals("", run.err(), "child's standard error");
        assertEquals(FILL_LINE + javaLine, run.out(), "child's standard output, up to the kill");
    }

    @Test
    void manyThreadsCallingFirstAtOnceFillOnceAndAllSeeFullTables() throws Exception {
        for (int round = 0; round < 5; round++) {
            assertClean(probe("threads", "64"), FILL_LINE);
        }
    }
}
