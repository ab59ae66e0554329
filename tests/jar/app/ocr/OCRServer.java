// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import io.github.nolt01.NoltLibrary;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * An application as a user writes it: its own ocr.OCRServer, which loads the library from the jar
 * with one line. Its main checks the spot cases from every one of THREADS threads, which all ask
 * for the library's path at the same moment, and prints "N spot cases right" or what was wrong.
 *
 * <p>java -cp nolt01.jar:app.jar ocr.OCRServer CASES [THREADS]
 *
 * <p>With -Dapp.showPath=true it first prints "library PATH", the file it loaded.
 */
public class OCRServer {
    static { System.load(NoltLibrary.path().toString()); }

    public native String GetPhonic(int cid);
    public native int GetUCode(int cid);
    public native int[] GetLetModifierUCodeArray(int cid, int vowelSignType);

    public static void main(String[] args) throws Exception {
        if (Boolean.getBoolean("app.showPath")) System.out.println("library " + NoltLibrary.path());
        List<String[]> cases = read(args[0]);
        int threads = args.length > 1 ? Integer.parseInt(args[1]) : 1;
        List<String> wrong = new ArrayList<>();
        List<Thread> started = new ArrayList<>();
        for (int t = 0; t < threads; t++) {
            Thread thread = new Thread(() -> {
                NoltLibrary.path();
                List<String> mine = check(new OCRServer(), cases);
                synchronized (wrong) { wrong.addAll(mine); }
            });
            thread.start();
            started.add(thread);
        }
        for (Thread thread : started) thread.join();
        if (!wrong.isEmpty()) {
            System.err.println(String.join("\n", wrong));
            System.exit(1);
        }
        System.out.println(cases.size() + " spot cases right");
    }

    private static List<String> check(OCRServer server, List<String[]> cases) {
        List<String> wrong = new ArrayList<>();
        for (String[] c : cases) {
            int cid = Integer.parseInt(c[1]);
            String expected;
            String got;
            if (c[0].equals("phonic")) {
                expected = c[2];
                got = server.GetPhonic(cid);
            } else if (c[0].equals("ucode")) {
                expected = c[2];
                got = Integer.toString(server.GetUCode(cid));
            } else {
                expected = String.join(",", Arrays.copyOfRange(c, 3, c.length));
                got = Arrays.toString(server.GetLetModifierUCodeArray(cid, Integer.parseInt(c[2])))
                        .replaceAll("[\\[\\] ]", "");
            }
            if (!expected.equals(got)) wrong.add(String.join(" ", c) + ": got " + got);
        }
        return wrong;
    }

    // cases.txt: "lookup args...", a quoted label, and # comments outside quotes.
    private static List<String[]> read(String file) throws Exception {
        List<String[]> cases = new ArrayList<>();
        for (String line : Files.readAllLines(Paths.get(file), StandardCharsets.UTF_8)) {
            List<String> words = SpotCases.words(line);
            if (!words.isEmpty()) cases.add(words.toArray(new String[0]));
        }
        return cases;
    }
}
