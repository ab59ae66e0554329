// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.List;

/**
 * Two ordinary users for the tests of who may write what: the victim, whose JVM loads the
 * library, and the attacker. They are bare numeric ids with no account (setpriv starts a program
 * as either), so the tests add nothing to the machine's users. Root alone can play them.
 */
final class OtherUsers {
    private OtherUsers() {}

    static final int VICTIM = 48201;
    static final int ATTACKER = 48202;

    /** Skips the test where it cannot play other users; under CI that is a failure. */
    static void require() {
        boolean root = "root".equals(System.getProperty("user.name"));
        boolean setpriv = Files.isExecutable(Paths.get("/usr/bin/setpriv"));
        if (root && !setpriv && "true".equals(System.getenv("CI"))) {
            throw new AssertionError("the tests of other users need setpriv (util-linux) under CI");
        }
        assumeTrue(root && setpriv, "SKIPPED: playing other users needs root and setpriv");
    }

    /** The command prefix that runs the rest as UID, with no other groups. */
    static List<String> as(int uid) {
        return List.of("setpriv", "--reuid=" + uid, "--regid=" + uid, "--clear-groups");
    }

    /** Gives PATH (itself, never a link's target) to UID. */
    static Path give(Path path, int uid) throws IOException {
        Files.setAttribute(path, "unix:uid", uid, LinkOption.NOFOLLOW_LINKS);
        Files.setAttribute(path, "unix:gid", uid, LinkOption.NOFOLLOW_LINKS);
        return path;
    }

    /** A folder of UID's with MODE (e.g. "rwx------"), made with its parents where missing. */
    static Path folder(Path path, int uid, String mode) throws IOException {
        Files.createDirectories(path);
        Files.setPosixFilePermissions(path, PosixFilePermissions.fromString(mode));
        return give(path, uid);
    }

    /** A symbolic link of UID's at LINK, pointing at TARGET. */
    static Path link(Path link, Path target, int uid) throws IOException {
        return give(Files.createSymbolicLink(link, target), uid);
    }
}
