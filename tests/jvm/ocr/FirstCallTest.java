// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import static ocr.ChildJvm.FILL_LINE;
import static ocr.ChildJvm.assertClean;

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

    @Test
    void manyThreadsCallingFirstAtOnceFillOnceAndAllSeeFullTables() throws Exception {
        for (int round = 0; round < 5; round++) {
            assertClean(probe("threads", "64"), FILL_LINE);
        }
    }
}
