// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

package ocr;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.google.gson.GsonBuilder;
import com.google.gson.Strictness;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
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
        // Strict, as native-image reads it: objects are Maps, arrays Lists.
        return new GsonBuilder().setStrictness(Strictness.STRICT).create().fromJson(
                new String(jar.getInputStream(jar.getEntry(FOLDER + name)).readAllBytes(), StandardCharsets.UTF_8),
                Object.class);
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
}
