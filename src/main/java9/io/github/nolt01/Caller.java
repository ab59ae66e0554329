// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.util.Iterator;
import java.util.function.Function;
import java.util.stream.Stream;

/**
 * The class loader of the class that called into NoltLibrary: the one whose class then calls
 * System.load, and so the one the JVM binds the library to. This is the Java 9 class of a
 * multi-release jar; Java 8 takes the one of the same name at the jar's root.
 *
 * <p>The walk is this class itself, read with a plain iterator: a lambda or a method reference
 * here has the JVM spin its classes and method handles on every start, about as long as the rest
 * of a start with a filled cache; and a class of its own beside this one is one more class for
 * every start to load from the jar and verify.
 */
final class Caller implements Function<Stream<StackWalker.StackFrame>, Class<?>> {
  private static final StackWalker WALKER =
      StackWalker.getInstance(StackWalker.Option.RETAIN_CLASS_REFERENCE);

  private Caller() {}

  /** The caller's class loader, null for the bootstrap loader's classes. */
  static ClassLoader loader() {
    Class<?> caller = WALKER.walk(new Caller());
    return caller == null ? null : caller.getClassLoader();
  }

  // The first class on the stack that is neither this one nor NoltLibrary.
  @Override
  public Class<?> apply(Stream<StackWalker.StackFrame> frames) {
    for (Iterator<StackWalker.StackFrame> i = frames.iterator(); i.hasNext(); ) {
      Class<?> c = i.next().getDeclaringClass();
      if (c != Caller.class && c != NoltLibrary.class) return c;
    }
    return null;
  }
}
