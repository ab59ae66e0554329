// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.util.ArrayList;
import java.util.List;

/**
 * What every copy of the loader in a JVM shares: one per class loader that loaded the jar (two
 * web applications, two OSGi bundles, a redeploy), each with statics of its own. The JVM's pool of
 * interned strings is the one thing that all of them share and that no program can reset: a
 * string literal is the same object in every class loader's classes, and {@code intern()} of a
 * string of one's own gives it back only where no equal string was in the pool. The system
 * properties, which a program may replace whole with {@code System.setProperties}, hold only what
 * helps the copies find each other's work quickly (the count of numbers handed out, the name of
 * the JVM's own folder, the fallback line said), never what keeps one copy off another's.
 */
final class JvmWide {
  private JvmWide() {}

  /**
   * The lock that every copy takes for what they share (the copies' numbers, the folders of the
   * JVM's own): a literal, so the same object in every copy.
   */
  static final Object LOCK = "io.github.nolt01 loader's JVM-wide lock";

  // What this copy claimed: kept as long as the copy lives, which is as long
  // as any class loader that it handed a file to (each sees the jar's
  // classes, so holds the copy's class loader).
  private static final List<String> CLAIMED = new ArrayList<>();

  /**
   * Claims NAME for this copy, under LOCK: true where no copy of the loader in this JVM claimed it
   * before (and still lives); false where one did, this one included.
   */
  static boolean claim(String name) {
    String mine = take(name);
    if (mine == null) return false;
    CLAIMED.add(mine);
    return true;
  }

  /**
   * Claims NAME as CLAIM does, under LOCK, for as long as the caller holds the string it gives
   * (null where another holds NAME). A claim that no one holds any more is free again once the
   * JVM's next collection has taken it out of the pool.
   */
  static String take(String name) {
    // A string of this copy's own, which the pool holds only if it was put there.
    String mine = new String(name.toCharArray());
    return mine.intern() == mine ? mine : null;
  }

  /** Gives up what CLAIM took (a folder given up), under LOCK. */
  static void release(String name) {
    CLAIMED.remove(name);
  }

  /**
   * Whether a copy of the loader in this JVM claimed NAME, under LOCK. Looking puts NAME in the
   * pool for a while where no one claimed it, held by no one: harmless for names never claimed
   * again (a folder's, whose random name is never made twice), but not for a name that a later
   * CLAIM must get.
   */
  static boolean claimed(String name) {
    String probe = new String(name.toCharArray());
    return probe.intern() != probe;
  }
}
