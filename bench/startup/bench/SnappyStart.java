// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package bench;

import org.xerial.snappy.Snappy;

/** snappy-java: Snappy's class initializer runs its loader (SnappyLoader). */
public final class SnappyStart {
    private SnappyStart() {}

    public static void main(String[] args) throws Exception {
        long start = System.nanoTime();
        int bound = Snappy.maxCompressedLength(100);
        long nanos = System.nanoTime() - start;
        Started.report(Integer.toString(bound), nanos);
    }
}
