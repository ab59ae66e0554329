// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package bench;

import com.sun.jna.Library;
import com.sun.jna.Native;

/** JNA: Native.load of the C library, which first loads JNA's own jnidispatch, and getpid(). */
public final class JnaStart {
    private JnaStart() {}

    /** The one function called. */
    public interface C extends Library {
        int getpid();
    }

    public static void main(String[] args) throws Exception {
        long start = System.nanoTime();
        int pid = Native.load("c", C.class).getpid();
        long nanos = System.nanoTime() - start;
        Started.report(Integer.toString(pid), nanos);
    }
}
