// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import org.osgi.framework.BundleActivator;
import org.osgi.framework.BundleContext;

/**
 * The application bundle's start: its own ocr.OCRServer (tests/jar/app), loaded by this bundle's
 * class loader, loads the library through NoltLibrary.path() from the nolt01 bundle and answers
 * the spot cases that the system property app.cases names.
 */
public final class Activator implements BundleActivator {
    @Override
    public void start(BundleContext context) throws Exception {
        OCRServer.main(new String[] {System.getProperty("app.cases")});
    }

    @Override
    public void stop(BundleContext context) {}
}
