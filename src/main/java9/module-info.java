// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

/**
 * nolt01's jar as a module: {@link io.github.nolt01.NoltLibrary} hands an application the path of
 * the native library for its JVM. The libraries are resources of the module, so a runtime image
 * made by jlink carries them too.
 */
module io.github.nolt01 {
  exports io.github.nolt01;
}
