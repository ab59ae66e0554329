// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

/**
 * The class loader of the class that called into NoltLibrary: the one whose class then calls
 * System.load, and so the one the JVM binds the library to. This is the Java 9 class of a
 * multi-release jar; Java 8 takes the one of the same name at the jar's root.
 */
final class Caller {
  private static final StackWalker WALKER =
      StackWalker.getInstance(StackWalker.Option.RETAIN_CLASS_REFERENCE);

  private Caller() {}

  /** The caller's class loader, null for the bootstrap loader's classes. */
  static ClassLoader loader() {
    Class<?> caller =
        WALKER.walk(
            frames ->
                frames
                    .<Class<?>>map(StackWalker.StackFrame::getDeclaringClass)
                    .filter(c -> c != Caller.class && c != NoltLibrary.class)
                    .findFirst()
                    .orElse(null));
    return caller == null ? null : caller.getClassLoader();
  }
}
