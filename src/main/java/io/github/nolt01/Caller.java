// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

/**
 * The class loader of the class that called into NoltLibrary: the one whose class then calls
 * System.load, and so the one the JVM binds the library to. Java 8 has no StackWalker, so this
 * reads the class context of a SecurityManager that is never installed; Java 9 and later take the
 * class of the same name under META-INF/versions/9/, which walks the stack.
 */
final class Caller {
  private Caller() {}

  /** The caller's class loader, null for the bootstrap loader's classes. */
  static ClassLoader loader() {
    for (Class<?> c : new Stack().classes()) {
      if (c != Stack.class && c != Caller.class && c != NoltLibrary.class) return c.getClassLoader();
    }
    return null;
  }

  static final class Stack extends SecurityManager {
    Class<?>[] classes() {
      return getClassContext();
    }
  }
}
