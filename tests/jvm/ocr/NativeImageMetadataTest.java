// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;
import java.util.jar.JarFile;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;

/**
 * The jar's GraalVM native-image metadata, read as native-image reads it: JSON in the shape of
 * GraalVM's published schemas (resource-config v1.0.0 with Java regular expressions,
 * reachability-metadata v1.0.0 with globs), whose resources take in exactly the jar's native
 * libraries and their list, and nothing else. No GraalVM runs here.
 */
class NativeImageMetadataTest {
    static final String FOLDER = "META-INF/native-image/io.github.nolt01/nolt01/";

    /** The jar's entries, and the native ones among them: every library and SHA256SUMS. */
    static Set<String> entries(JarFile jar) {
        return jar.stream().map(e -> e.getName()).filter(n -> !n.endsWith("/")).collect(Collectors.toCollection(TreeSet::new));
    }

    static Set<String> natives(Set<String> entries) {
        return entries.stream().filter(n -> n.startsWith("io/github/nolt01/native/"))
                .collect(Collectors.toCollection(TreeSet::new));
    }

    static Object read(JarFile jar, String name) throws Exception {
        assertTrue(jar.getEntry(FOLDER + name) != null, "the jar has " + FOLDER + name);
        return new Json(new String(jar.getInputStream(jar.getEntry(FOLDER + name)).readAllBytes(),
                StandardCharsets.UTF_8)).value();
    }

    @SuppressWarnings("unchecked")
    static Map<String, Object> object(Object o, Set<String> allowed, Set<String> required) {
        assertTrue(o instanceof Map, "an object: " + o);
        Map<String, Object> m = (Map<String, Object>) o;
        assertTrue(allowed.containsAll(m.keySet()), "keys " + m.keySet() + " within " + allowed);
        assertTrue(m.keySet().containsAll(required), "keys " + m.keySet() + " hold " + required);
        return m;
    }

    @SuppressWarnings("unchecked")
    static List<Object> array(Object o) {
        assertTrue(o instanceof List, "an array: " + o);
        return (List<Object>) o;
    }

    @Test
    void theResourceConfigTakesInExactlyTheLibrariesAndTheirList() throws Exception {
        try (JarFile jar = new JarFile(JarTest.JAR.toFile())) {
            Map<String, Object> config = object(read(jar, "resource-config.json"),
                    Set.of("resources", "bundles"), Set.of("resources", "bundles"));
            assertEquals(List.of(), array(config.get("bundles")));
            Map<String, Object> resources = object(config.get("resources"), Set.of("includes", "excludes"),
                    Set.of("includes"));
            List<Pattern> patterns = new ArrayList<>();
            for (Object include : array(resources.get("includes"))) {
                Object pattern = object(include, Set.of("pattern", "condition"), Set.of("pattern")).get("pattern");
                assertTrue(pattern instanceof String, "a pattern is a string: " + pattern);
                patterns.add(Pattern.compile((String) pattern));
            }
            Set<String> entries = entries(jar);
            Set<String> taken = entries.stream().filter(n -> patterns.stream().anyMatch(p -> p.matcher(n).matches()))
                    .collect(Collectors.toCollection(TreeSet::new));
            assertEquals(natives(entries), taken);
            assertTrue(taken.contains("io/github/nolt01/native/SHA256SUMS"), taken.toString());
            assertEquals(2, taken.size(), "the build's jar carries one library and its list: " + taken);
        }
    }

    @Test
    void theReachabilityMetadataTakesInExactlyTheLibrariesAndTheirList() throws Exception {
        try (JarFile jar = new JarFile(JarTest.JAR.toFile())) {
            Map<String, Object> metadata = object(read(jar, "reachability-metadata.json"),
                    Set.of("comment", "reflection", "jni", "serialization", "resources", "bundles"), Set.of());
            List<Pattern> globs = new ArrayList<>();
            for (Object resource : array(metadata.get("resources"))) {
                Object glob = object(resource, Set.of("reason", "condition", "module", "glob"), Set.of("glob"))
                        .get("glob");
                assertTrue(glob instanceof String, "a glob is a string: " + glob);
                globs.add(glob((String) glob));
            }
            Set<String> entries = entries(jar);
            Set<String> taken = entries.stream().filter(n -> globs.stream().anyMatch(p -> p.matcher(n).matches()))
                    .collect(Collectors.toCollection(TreeSet::new));
            assertEquals(natives(entries), taken);
        }
    }

    @Test
    void theNoNativesJarHasNoMetadataToTakeIn() throws Exception {
        try (JarFile jar = new JarFile(System.getProperty("nolt.jarNoNatives"))) {
            assertFalse(entries(jar).stream().anyMatch(n -> n.startsWith("META-INF/native-image/")),
                    entries(jar).toString());
        }
    }

    /** A glob as GraalVM's metadata documents it: "*" within one folder's name, "**" across folders. */
    static Pattern glob(String glob) {
        StringBuilder regex = new StringBuilder();
        for (int i = 0; i < glob.length(); i++) {
            char c = glob.charAt(i);
            if (glob.startsWith("**", i)) {
                regex.append(".*");
                i++;
            } else if (c == '*') {
                regex.append("[^/]*");
            } else {
                regex.append(Pattern.quote(String.valueOf(c)));
            }
        }
        return Pattern.compile(regex.toString());
    }

    @Test
    void globsAreReadAsDocumented() {
        assertTrue(glob("a/**").matcher("a/b/c.so").matches());
        assertTrue(glob("a/*/c.so").matcher("a/b/c.so").matches());
        assertFalse(glob("a/*").matcher("a/b/c.so").matches());
        assertFalse(glob("a.so").matcher("axso").matches());
    }

    /** Just enough JSON: objects, arrays, strings with escapes, numbers, true, false, null. */
    static final class Json {
        private final String s;
        private int i;

        Json(String s) {
            this.s = s;
        }

        Object value() {
            Object v = any();
            space();
            if (i != s.length()) throw new IllegalArgumentException("text after the value at " + i);
            return v;
        }

        private Object any() {
            space();
            if (i >= s.length()) throw new IllegalArgumentException("no value at the end");
            char c = s.charAt(i);
            if (c == '{') {
                Map<String, Object> m = new LinkedHashMap<>();
                i++;
                space();
                if (peek('}')) return m;
                do {
                    space();
                    String key = string();
                    space();
                    expect(':');
                    if (m.put(key, any()) != null) throw new IllegalArgumentException("key " + key + " twice");
                    space();
                } while (peek(','));
                expect('}');
                return m;
            }
            if (c == '[') {
                List<Object> l = new ArrayList<>();
                i++;
                space();
                if (peek(']')) return l;
                do {
                    l.add(any());
                    space();
                } while (peek(','));
                expect(']');
                return l;
            }
            if (c == '"') return string();
            for (String word : List.of("true", "false", "null")) {
                if (s.startsWith(word, i)) {
                    i += word.length();
                    return word.equals("null") ? null : Boolean.valueOf(word);
                }
            }
            int start = i;
            while (i < s.length() && "+-0123456789.eE".indexOf(s.charAt(i)) >= 0) i++;
            if (start == i) throw new IllegalArgumentException("no value at " + i);
            return Double.valueOf(s.substring(start, i));
        }

        private String string() {
            expect('"');
            StringBuilder out = new StringBuilder();
            while (s.charAt(i) != '"') {
                char c = s.charAt(i++);
                if (c < 0x20) throw new IllegalArgumentException("a control character in a string at " + i);
                if (c != '\\') {
                    out.append(c);
                    continue;
                }
                char e = s.charAt(i++);
                switch (e) {
                    case '"', '\\', '/' -> out.append(e);
                    case 'b' -> out.append('\b');
                    case 'f' -> out.append('\f');
                    case 'n' -> out.append('\n');
                    case 'r' -> out.append('\r');
                    case 't' -> out.append('\t');
                    case 'u' -> {
                        out.append((char) Integer.parseInt(s.substring(i, i + 4), 16));
                        i += 4;
                    }
                    default -> throw new IllegalArgumentException("no escape \\" + e + " in JSON, at " + i);
                }
            }
            i++;
            return out.toString();
        }

        private void space() {
            while (i < s.length() && " \t\r\n".indexOf(s.charAt(i)) >= 0) i++;
        }

        private boolean peek(char c) {
            if (i < s.length() && s.charAt(i) == c) {
                i++;
                return true;
            }
            return false;
        }

        private void expect(char c) {
            if (!peek(c)) throw new IllegalArgumentException("expected " + c + " at " + i);
        }
    }
}
