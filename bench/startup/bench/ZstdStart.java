// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package bench;

import com.github.luben.zstd.Zstd;

/** zstd-jni: Zstd's class initializer runs its loader (util.Native.load). */
public final class ZstdStart {
    private ZstdStart() {}

    public static void main(String[] args) throws Exception {
        long start = System.nanoTime();
        long bound = Zstd.compressBound(100);
        long nanos = System.nanoTime() - start;
        Started.report(Long.toString(bound), nanos);
    }
}
