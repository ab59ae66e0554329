// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.Iterator;
import java.util.List;
import java.util.Map;
import java.util.ServiceLoader;
import org.osgi.framework.Bundle;
import org.osgi.framework.Constants;
import org.osgi.framework.launch.Framework;
import org.osgi.framework.launch.FrameworkFactory;

/**
 * A bare OSGi framework, whichever one the class path holds (Apache Felix, Eclipse Equinox),
 * found through the standard launch API: it installs the bundles named, and nothing else, starts
 * them, prints "framework NAME VERSION", then "bundle NAME VERSION STATE" for each, and stops.
 *
 * <p>java -cp framework.jar:tests.jar ocr.OsgiLauncher STORAGE BUNDLE...
 *
 * <p>With -Dlauncher.update=true it then updates the last bundle while it runs (Bundle.update(),
 * as a redeploy does: a new class loader for it, started again) and prints the states again. The
 * same bundle may be installed twice, from two files.
 */
public final class OsgiLauncher {
    private OsgiLauncher() {}

    public static void main(String[] args) throws Exception {
        Map<String, String> config = new HashMap<>();
        config.put(Constants.FRAMEWORK_STORAGE, args[0]);
        config.put(Constants.FRAMEWORK_STORAGE_CLEAN, Constants.FRAMEWORK_STORAGE_CLEAN_ONFIRSTINIT);
        config.put(Constants.FRAMEWORK_BSNVERSION, Constants.FRAMEWORK_BSNVERSION_MULTIPLE);
        Iterator<FrameworkFactory> factories = ServiceLoader.load(FrameworkFactory.class).iterator();
        if (!factories.hasNext()) {
            System.err.println("no OSGi framework on the class path");
            System.exit(2);
        }
        Framework framework = factories.next().newFramework(config);
        framework.start();
        System.out.println("framework " + framework.getSymbolicName() + " " + framework.getVersion());
        int exit = 0;
        try {
            List<Bundle> bundles = new ArrayList<>();
            for (int i = 1; i < args.length; i++) {
                bundles.add(framework.getBundleContext().installBundle(Path.of(args[i]).toUri().toString()));
            }
            for (Bundle bundle : bundles) {
                try {
                    bundle.start();
                } catch (Exception e) {
                    exit = failed("start", bundle, e);
                }
            }
            states(bundles);
            if (Boolean.getBoolean("launcher.update")) {
                Bundle last = bundles.get(bundles.size() - 1);
                try {
                    last.update();
                } catch (Exception e) {
                    exit = failed("update", last, e);
                }
                states(bundles);
            }
        } finally {
            framework.stop();
            framework.waitForStop(30000);
        }
        System.exit(exit);
    }

    // Says what could not be done to BUNDLE, and why; the exit status that makes.
    private static int failed(String what, Bundle bundle, Exception e) {
        System.err.println("cannot " + what + " " + bundle.getSymbolicName() + ": " + e);
        if (e.getCause() != null) e.getCause().printStackTrace();
        return 1;
    }

    private static void states(List<Bundle> bundles) {
        for (Bundle bundle : bundles) {
            System.out.println("bundle " + bundle.getSymbolicName() + " " + bundle.getVersion() + " "
                    + (bundle.getState() == Bundle.ACTIVE ? "ACTIVE" : "state " + bundle.getState()));
        }
    }
}
