// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.ServiceLoader;
import org.osgi.framework.Bundle;
import org.osgi.framework.Constants;
import org.osgi.framework.launch.Framework;
import org.osgi.framework.launch.FrameworkFactory;

/**
 * A bare OSGi framework (Apache Felix, from Debian's package): it installs the bundles named, and
 * nothing else, starts them, prints "bundle NAME VERSION STATE" for each and stops.
 *
 * <p>java -cp felix.jar:tests.jar ocr.FelixLauncher STORAGE BUNDLE...
 *
 * <p>With -Dlauncher.update=true it then updates the last bundle while it runs (Bundle.update(),
 * as a redeploy does: a new class loader for it, started again) and prints the states again. The
 * same bundle may be installed twice, from two files.
 *
 * <p>Felix 4.6 knows the Java of its day only: told nothing, it gives JDK 17 no execution
 * environment, so this says what a current framework says of it itself (JavaSE 1.0 to this JVM's
 * version), as a launcher of such an old framework on a new JVM must.
 */
public final class FelixLauncher {
    private FelixLauncher() {}

    public static void main(String[] args) throws Exception {
        int feature = Runtime.version().feature();
        StringBuilder versions = new StringBuilder("1.0,1.1,1.2,1.3,1.4,1.5,1.6,1.7,1.8");
        for (int v = 9; v <= feature; v++) versions.append(',').append(v);
        Map<String, String> config = new HashMap<>();
        config.put(Constants.FRAMEWORK_STORAGE, args[0]);
        config.put(Constants.FRAMEWORK_STORAGE_CLEAN, Constants.FRAMEWORK_STORAGE_CLEAN_ONFIRSTINIT);
        config.put(Constants.FRAMEWORK_SYSTEMCAPABILITIES_EXTRA,
                "osgi.ee; osgi.ee=\"JavaSE\"; version:List<Version>=\"" + versions + "\"");
        config.put(Constants.FRAMEWORK_BSNVERSION, Constants.FRAMEWORK_BSNVERSION_MULTIPLE);
        Framework framework = ServiceLoader.load(FrameworkFactory.class).iterator().next().newFramework(config);
        framework.start();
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
                    System.err.println("cannot start " + bundle.getSymbolicName() + ": " + e);
                    if (e.getCause() != null) e.getCause().printStackTrace();
                    exit = 1;
                }
            }
            states(bundles);
            if (Boolean.getBoolean("launcher.update")) {
                Bundle last = bundles.get(bundles.size() - 1);
                try {
                    last.update();
                } catch (Exception e) {
                    System.err.println("cannot update " + last.getSymbolicName() + ": " + e);
                    if (e.getCause() != null) e.getCause().printStackTrace();
                    exit = 1;
                }
                states(bundles);
            }
        } finally {
            framework.stop();
            framework.waitForStop(30000);
        }
        System.exit(exit);
    }

    private static void states(List<Bundle> bundles) {
        for (Bundle bundle : bundles) {
            System.out.println("bundle " + bundle.getSymbolicName() + " " + bundle.getVersion() + " "
                    + (bundle.getState() == Bundle.ACTIVE ? "ACTIVE" : "state " + bundle.getState()));
        }
    }
}
