// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package bench;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.LinkedHashSet;
import java.util.Set;

/**
 * What each start program prints once its first native answer is in: the answer, the nanoseconds
 * from the start of main to it, and the file that the library was mapped from ("mapped DEVICE
 * INODE PATH", from /proc/self/maps, for each mapping whose path holds -Dbench.mapped), which
 * tells which copy was loaded. Called after the clock is read, so none of it is timed.
 */
final class Started {
    private Started() {}

    static void report(String answer, long nanos) throws IOException {
        System.out.println(answer);
        System.out.println("nanos " + nanos);
        String name = System.getProperty("bench.mapped", "");
        Set<String> seen = new LinkedHashSet<>();
        for (String line : Files.readAllLines(Paths.get("/proc/self/maps"))) {
            // address perms offset dev inode path
            String[] f = line.trim().split("\\s+", 6);
            if (f.length == 6 && !name.isEmpty() && f[5].contains(name)) {
                seen.add("mapped " + f[3] + " " + f[4] + " " + f[5]);
            }
        }
        for (String s : seen) System.out.println(s);
    }
}
