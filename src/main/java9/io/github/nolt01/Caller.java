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
 * <p>The walk is a class of its own, read with a plain iterator: a lambda or a method reference
 * here has the JVM spin its classes and method handles on every start, about as long as the rest
 * of a start with a filled cache.
 */
final class Caller {
  private static final StackWalker WALKER =
      StackWalker.getInstance(StackWalker.Option.RETAIN_CLASS_REFERENCE);

  private Caller() {}

  /** The caller's class loader, null for the bootstrap loader's classes. */
  static ClassLoader loader() {
    Class<?> caller = WALKER.walk(new Stack());
    return caller == null ? null : caller.getClassLoader();
  }

  // The first class on the stack that is neither this one nor NoltLibrary.
  // Named as the Java 8 class's reader of the stack, which this replaces: a
  // multi-release jar's classes for Java 9 each stand in for one of Java 8's.
  // Not private, so that javac makes no accessor class beside it either.
  static final class Stack implements Function<Stream<StackWalker.StackFrame>, Class<?>> {
    @Override
    public Class<?> apply(Stream<StackWalker.StackFrame> frames) {
      for (Iterator<StackWalker.StackFrame> i = frames.iterator(); i.hasNext(); ) {
        Class<?> c = i.next().getDeclaringClass();
        if (c != Caller.class && c != Stack.class && c != NoltLibrary.class) return c;
      }
      return null;
    }
  }
}
