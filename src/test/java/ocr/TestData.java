// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/** Reads the test data files whose paths the build passes as system properties. */
public final class TestData {
    private TestData() {}

    /** The per-user cache folder below the home, ~/.cache/nolt01: the tests name it here alone. */
    public static final Path USER_CACHE = Path.of(".cache", "nolt01");

    /** The folder below the home that holds it, ~/.cache. */
    public static final Path CACHE_HOME = USER_CACHE.getParent();

    /** The cache folder's own name, which XDG_CACHE_HOME and %LOCALAPPDATA% hold too. */
    public static final String CACHE_NAME = USER_CACHE.getFileName().toString();

    /** One line of the spot-case file: the lookup, its tokens, and where it stands. */
    record Case(String lookup, List<String> args, String where) {
        int intArg(int i) {
            return Integer.parseInt(args.get(i));
        }

        @Override
        public String toString() {
            return where + ": " + lookup + " " + String.join(" ", args);
        }
    }

    static List<Case> cases(String lookup) {
        List<Case> result = new ArrayList<>();
        String file = System.getProperty("nolt.cases");
        List<String> lines = lines(file);
        for (int i = 0; i < lines.size(); i++) {
            List<String> tokens = tokens(lines.get(i));
            if (!tokens.isEmpty() && tokens.get(0).equals(lookup)) {
                result.add(new Case(lookup, tokens.subList(1, tokens.size()), "cases.txt:" + (i + 1)));
            }
        }
        if (result.isEmpty()) throw new IllegalStateException("no " + lookup + " cases in " + file);
        return result;
    }

    /** Class id to Unicode name, from the class name file. */
    static String[] classNames(int classCount) {
        String[] names = new String[classCount];
        for (String line : lines(System.getProperty("nolt.names"))) {
            if (line.isBlank() || line.startsWith("#")) continue;
            int space = line.indexOf(' ');
            names[Integer.parseInt(line.substring(0, space))] = line.substring(space + 1);
        }
        return names;
    }

    /** Class id to the label GetPhonic answers, from the label file; every class has a line. */
    static String[] labels(int classCount) {
        String[] labels = new String[classCount];
        for (String line : lines(System.getProperty("nolt.labels"))) {
            List<String> tokens = tokens(line);
            if (tokens.isEmpty()) continue;
            labels[Integer.parseInt(tokens.get(0))] = tokens.get(1);
        }
        for (int cid = 0; cid < classCount; cid++) {
            if (labels[cid] == null) throw new IllegalStateException("no label line for class " + cid);
        }
        return labels;
    }

    private static List<String> lines(String file) {
        if (file == null) throw new IllegalStateException("test data path not set");
        try {
            return Files.readAllLines(Path.of(file), StandardCharsets.UTF_8);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    /** Words and double-quoted texts (quotes removed), up to a # outside quotes. */
    static List<String> tokens(String line) {
        return SpotCases.words(line);
    }
}
