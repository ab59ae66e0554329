// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import static ocr.ChildJvm.FILL_LINE;
import static ocr.ChildJvm.assertClean;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;

/** GetPhonic hands out one String per answer: the same object again, on a full heap and after unloads. */
class StringSlotsTest {
    @Test
    void eachAnswerIsOneStringHandedOutAgain() {
        OCRServer one = new OCRServer();
        OCRServer other = new OCRServer();
        for (int cid = 0; cid < LookupTest.CLASSES; cid++) {
            assertSame(one.GetPhonic(cid), other.GetPhonic(cid), "class " + cid);
        }
        // Every id without a class shares the empty label of 999.
        for (int cid : new int[] {-1, 170, 1000, Integer.MIN_VALUE, Integer.MAX_VALUE}) {
            assertSame(one.GetPhonic(999), other.GetPhonic(cid), "id " + cid);
        }
        assertEquals("", one.GetPhonic(999));
    }

    @Test
    void labelsAlreadyHandedOutComeBackOnAFullHeap() throws Exception {
        assertClean(ChildJvm.runWith(List.of("-Xmx32m", "-XX:+UseSerialGC"), "", "ocr.StringSlotsProbe", "heapfull"),
                FILL_LINE);
    }

    /** The library in a class loader of its own, unloaded and loaded again, three times in one JVM. */
    @Test
    void unloadingLetsTheStringsGoAndALaterLoadAnswersAgain() throws Exception {
        String serverJar = Arrays.stream(System.getProperty("nolt.classpath").split(":"))
                .filter(p -> p.endsWith("ocr_server.jar")).findFirst().orElseThrow();
        ChildJvm.Run run = ChildJvm.run("", "ocr.StringSlotsProbe", "unload", "3", serverJar);
        assertEquals("", run.err(), "child's standard error");
        assertEquals(0, run.exit(), "child's exit code");
        // A library that is really unmapped fills its tables again when loaded again.
        List<String> lines = Arrays.asList(run.out().split("\n", -1));
        assertTrue(run.out().endsWith("\n") && lines.size() >= 2, run.out());
        assertTrue(lines.subList(0, lines.size() - 1).stream().allMatch(FILL_LINE.strip()::equals), run.out());
    }
}
