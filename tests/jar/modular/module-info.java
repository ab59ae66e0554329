// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

/** The test application (tests/jar/app) as a module of its own, for the module path and jlink. */
module nolt.app {
  requires io.github.nolt01;
}
