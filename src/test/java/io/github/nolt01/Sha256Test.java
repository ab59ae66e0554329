// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package io.github.nolt01;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.security.MessageDigest;
import java.util.Random;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/** The loader's own SHA-256 against the JDK's. */
class Sha256Test {
    // Around the block boundaries, where the padding changes: 55 bytes fit one block with the
    // length, 56 do not.
    @ParameterizedTest(name = "SHA-256 of {0} bytes")
    @ValueSource(ints = {0, 1, 3, 55, 56, 63, 64, 65, 119, 120, 1000, 65537})
    void isTheJdksOwn(int length) throws Exception {
        byte[] data = new byte[length];
        new Random(length).nextBytes(data);
        assertEquals(Sha256.hexOf(MessageDigest.getInstance("SHA-256").digest(data)), Sha256.hex(data));
    }
}
