// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Scanner;
import java.util.Set;
import ocr.OCRServer;

/**
 * Turns a line of recognised glyphs into Kannada text with nolt01.
 *
 * <pre>
 *   java KannadaText 14 33 133 26        (or the line on standard input)
 *   java KannadaText --chart FILE        (writes the Markdown chart of every class)
 * </pre>
 *
 * A line is tokens separated by spaces. A token is a class id ({@code 14}), or a class id, a colon
 * and a vowel-sign type for a modifier ({@code 140:2}; types 2 to 13 select a vowel sign). A class
 * with a code point adds it; a subscript class, or a token with a type, adds the codes that
 * GetLetModifierUCodeArray places before its separator 9.
 */
public final class KannadaText {
    /** The classes that stand for a consonant written below another, as virama and consonant. */
    static final Set<Integer> SUBSCRIPTS =
            Set.of(114, 124, 126, 128, 129, 131, 133, 134, 136, 138, 139, 140, 141, 142, 147);
    static final int SEPARATOR = 9;

    /** A bad token or line, reported as a message rather than a stack trace. */
    static final class InputError extends Exception {
        private static final long serialVersionUID = 1L;

        InputError(String message) {
            super(message);
        }
    }

    private final OCRServer server = new OCRServer();

    /** The code points one token adds to the text. */
    List<Integer> codesOf(int cid, Integer type) {
        List<Integer> codes = new ArrayList<>();
        if (type == null && !SUBSCRIPTS.contains(cid)) {
            int code = server.GetUCode(cid);
            if (code > 1) codes.add(code); // 0 is none, 1 the marker of class 0
            return codes;
        }
        for (int code : server.GetLetModifierUCodeArray(cid, type == null ? 0 : type)) {
            if (code == SEPARATOR) break;
            if (code != 0) codes.add(code);
        }
        return codes;
    }

    static int number(String text, String token, String what) throws InputError {
        if (text.isEmpty()) throw new InputError("token \"" + token + "\": " + what + " is missing");
        try {
            return Integer.parseInt(text);
        } catch (NumberFormatException e) {
            String why = text.matches("[+-]?[0-9]+") ? "is outside the range of int (" + Integer.MIN_VALUE + " to "
                    + Integer.MAX_VALUE + ")" : "is not a whole number";
            throw new InputError("token \"" + token + "\": " + what + " \"" + text + "\" " + why);
        }
    }

    /** One token of a line: a class id and, for a modifier, a vowel-sign type. */
    record Token(String text, int cid, Integer type) {}

    /** The tokens of a line, all checked before any is converted. */
    static List<Token> parse(String line) throws InputError {
        String trimmed = line.strip();
        if (trimmed.isEmpty()) throw new InputError("the line is empty: give class ids such as 14 33 133 26");
        List<Token> tokens = new ArrayList<>();
        for (String token : trimmed.split("\\s+")) {
            int colon = token.indexOf(':');
            int cid = number(colon < 0 ? token : token.substring(0, colon), token, "the class id");
            Integer type = colon < 0 ? null : number(token.substring(colon + 1), token, "the vowel-sign type");
            tokens.add(new Token(token, cid, type));
        }
        return tokens;
    }

    /** Prints a row for each token and returns the text of the whole line. */
    String convert(String line, PrintStream out) throws InputError {
        StringBuilder text = new StringBuilder();
        for (Token token : parse(line)) {
            StringBuilder points = new StringBuilder();
            for (int code : codesOf(token.cid(), token.type())) {
                points.append(points.length() == 0 ? "" : " ").append(hex(code));
                text.appendCodePoint(code);
            }
            out.printf("%-8s %-6s %s%n", token.text(), server.GetPhonic(token.cid()),
                    points.length() == 0 ? "-" : points);
        }
        return text.toString();
    }

    static String hex(int code) {
        return String.format("U+%04X", code);
    }

    static boolean combining(int code) {
        int type = Character.getType(code);
        return type == Character.NON_SPACING_MARK || type == Character.COMBINING_SPACING_MARK
                || type == Character.ENCLOSING_MARK;
    }

    /** A Markdown table cell: pipes escaped, empty cells kept visible. */
    static String cell(String text) {
        return text.isEmpty() ? "" : text.replace("\\", "\\\\").replace("|", "\\|").replace("*", "\\*");
    }

    /** The chart of every class, from the library's own answers. */
    String chart() {
        StringBuilder md = new StringBuilder();
        md.append("# The classes of nolt01\n\n")
                .append("Every class id with the library's answers: the label (`GetPhonic`), the code point ")
                .append("(`GetUCode`) with its character and Unicode name, and the codes the class writes as a ")
                .append("modifier (`GetLetModifierUCodeArray(cid, 0)` before its separator 9). A combining sign ")
                .append("is shown on a dotted circle. Generated by the example program ")
                .append("(`KannadaText --chart docs/classes.md`); a test checks it against the library.\n\n")
                .append("| class | label | GetUCode | character | Unicode name | as a modifier |\n")
                .append("|---:|---|---|---|---|---|\n");
        for (int cid = 0; cid < 170; cid++) {
            String label = server.GetPhonic(cid);
            int code = server.GetUCode(cid);
            String answer;
            String character = "";
            String name = "";
            if (code == 0) {
                answer = "0";
            } else if (cid == 0) {
                answer = "1 (marker)";
            } else {
                answer = hex(code);
                character = (combining(code) ? "\u25CC" : "") + new String(Character.toChars(code));
                name = Character.getName(code);
            }
            List<String> modifier = new ArrayList<>();
            for (int c : server.GetLetModifierUCodeArray(cid, 0)) {
                if (c == SEPARATOR) break;
                modifier.add(c == 0 ? "0" : hex(c));
            }
            md.append("| ").append(cid).append(" | ").append(label.isEmpty() ? "" : "`" + cell(label) + "`")
                    .append(" | ").append(answer).append(" | ").append(cell(character)).append(" | ")
                    .append(name).append(" | ").append(String.join(" ", modifier)).append(" |\n");
        }
        return md.toString();
    }

    public static void main(String[] args) {
        PrintStream out = new PrintStream(new FileOutputStream(FileDescriptor.out), true, StandardCharsets.UTF_8);
        try {
            KannadaText example = new KannadaText();
            if (args.length > 0 && args[0].equals("--chart")) {
                if (args.length != 2) throw new InputError("--chart takes one file name");
                Files.writeString(Path.of(args[1]), example.chart(), StandardCharsets.UTF_8);
                return;
            }
            String line;
            if (args.length > 0) {
                line = String.join(" ", args);
            } else {
                Scanner in = new Scanner(System.in, StandardCharsets.UTF_8);
                line = in.hasNextLine() ? in.nextLine() : "";
            }
            String text = example.convert(line, out);
            out.println("text: " + text);
        } catch (InputError e) {
            System.err.println("KannadaText: " + e.getMessage());
            System.exit(2);
        } catch (IOException e) {
            System.err.println("KannadaText: cannot write the chart: " + e.getMessage());
            System.exit(1);
        }
    }
}
