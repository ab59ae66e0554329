// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package bench;

import org.sqlite.SQLiteConfig;
import org.sqlite.core.NativeDB;

/**
 * sqlite-jdbc: NativeDB.load() runs its loader (SQLiteJDBCLoader), as opening a connection does,
 * and sqlite3_libversion() answers; no database is opened, so the JDBC layer stays out.
 */
public final class SqliteStart {
    private SqliteStart() {}

    public static void main(String[] args) throws Exception {
        long start = System.nanoTime();
        NativeDB.load();
        String version = new NativeDB(null, ":memory:", new SQLiteConfig()).libversion();
        long nanos = System.nanoTime() - start;
        Started.report(version, nanos);
    }
}
