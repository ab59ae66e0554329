// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
package io.github.nolt01;

import java.io.IOException;
import java.nio.file.AccessDeniedException;
import java.nio.file.DirectoryNotEmptyException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemException;
import java.nio.file.FileSystemLoopException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.NotDirectoryException;
import java.nio.file.NotLinkException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.WeakHashMap;
import java.util.function.Supplier;

/**
 * Finds the nolt01 native library for this JVM and hands its path to the application, which loads
 * it from its own class:
 *
 * <pre>{@code
 * package ocr;
 *
 * public class OCRServer {
 *     static { System.load(io.github.nolt01.NoltLibrary.path().toString()); }
 *
 *     public native String GetPhonic(int cid);
 *     public native int GetUCode(int cid);
 *     public native int[] GetLetModifierUCodeArray(int cid, int vowelSignType);
 * }
 * }</pre>
 *
 * <p>A JVM binds a native library to the class loader of the class that calls {@code System.load},
 * and the native methods are those of {@code ocr.OCRServer}: so this class never loads the library
 * itself.
 *
 * <p>What the three methods answer, for any {@code int} (the classes are 0 to 169):
 *
 * <ul>
 *   <li>{@code GetPhonic(cid)}: the label, for instance "ka" for 14; "###" for 0; "" for a class
 *       without a label, for 999 and for any id outside 0..169. The same String object for the
 *       same answer every time.
 *   <li>{@code GetUCode(cid)}: the code point, for instance 3221 (U+0C95) for 14; 1 for class 0; 0
 *       for the subscript range 104..149, for classes without a code, for 999 and for any id
 *       outside 0..169.
 *   <li>{@code GetLetModifierUCodeArray(cid, vowelSignType)}: ten ints, in this order: for a
 *       subscript class the virama 3277 and its consonant; the vowel sign that the type selects
 *       (2..13; any other type selects none); for any other class but 0 its own code; the
 *       separator 9; the vowel sign again (0 when none); then zeros. The vowel sign comes before a
 *       class's own code: (14, 2) gives 3262, 3221, 9, 3262 and six zeros; (140, 2) gives 3277,
 *       3248, 3262, 9, 3262 and five zeros.
 * </ul>
 *
 * <p>The first call of any of the three fills the library's tables and prints one line, "KChars
 * initilized.", on standard output. Every method may be called from any thread.
 *
 * <p>The folder the file goes to: {@value #CACHE_PROPERTY} when set, else the per-user cache folder
 * ({@code $XDG_CACHE_HOME/nolt01} or {@code ~/.cache/nolt01} on Linux, {@code
 * ~/Library/Caches/nolt01} on macOS, {@code %LOCALAPPDATA%\nolt01} on Windows). When that cannot be
 * used (no home, a folder that others can write), a per-user folder {@code nolt01-UID} under
 * {@code java.io.tmpdir} ({@code nolt01-USER} on Windows) is next, and {@link #path()} says so
 * once on standard error: {@code "nolt01: cannot use the cache folder (FOLDER: WHY); using
 * FALLBACK"}. When what is at that name is not a folder this user may use (someone else took
 * the name, say), the file goes to a new folder made for this JVM alone, removed when it exits (or,
 * when the JVM is killed, by a later one that needs such a folder), and the same line says so.
 *
 * <p>A released jar carries every supported platform's library with its SHA-256. The file for this
 * JVM is chosen from {@code os.name}, {@code os.arch} and {@code sun.arch.data.model} (never from
 * the kernel, so a 32-bit JVM on 64-bit Windows gets the 32-bit DLL), and on 32-bit ARM and
 * big-endian POWER Linux from the ABI in the ELF header of the JVM's own program (the float ABI;
 * ELFv1, as the ppc64 file is, or ELFv2, which it cannot serve), copied once into a per-user
 * cache folder under a name that holds the version and the file's SHA-256 (each copy is checked
 * against that SHA-256 before it is put in place), compared byte for byte with the jar's copy every
 * time, and only then handed out. Only folders that no other user can change are used, and the
 * path handed out is the real path of the file that was checked. A file that the system property
 * {@value #LIBRARY_PROPERTY} names is used as it is instead.
 */
public final class NoltLibrary {
  /**
   * The version of nolt01 whose libraries this jar carries, read from the jar when this class is
   * initialised ("unknown" where a repacking dropped it).
   */
  public static final String VERSION = JarResources.version();

  /**
   * The system property that names a library file to use as it is, instead of the jar's: {@value}.
   * When it names no readable file, {@link #path()} fails and names it.
   */
  public static final String LIBRARY_PROPERTY = "nolt01.library";

  /**
   * The system property that names the cache folder to copy the library into, instead of the
   * per-user default: {@value}. When that folder cannot be used, {@link #path()} fails and says why.
   */
  public static final String CACHE_PROPERTY = "nolt01.cache";

  /**
   * The system property that makes {@link #path()} say what it does, a line each on standard error,
   * when it is {@code true}: {@value}. The lines name the JVM's platform, the jar the library was
   * read from, each folder tried and why it was refused, whether the file was found checked or
   * copied (and whether the copy replaced a damaged one), and the path handed out; each starts
   * "nolt01: ". Without it, {@link #path()} says nothing but its one fallback line.
   */
  public static final String DEBUG_PROPERTY = "nolt01.debug";

  /**
   * The platforms whose libraries this jar carries, as the names of their resource folders: every
   * supported platform in a released jar, this machine's alone in a local build, none in the
   * no-natives jar.
   */
  public static final List<String> PLATFORMS = JarResources.platforms();

  // One more than the highest number handed out in this JVM, by any copy of
  // this class: the numbers below it may have been loaded, and the JVM
  // unloads a collected class loader's library only some time after, so one
  // of them is given again only once its file is no longer mapped.
  private static final String COPIES = "io.github.nolt01.NoltLibrary.copies";

  // The file handed to each class loader that asked this copy. Weak keys: a
  // class loader dropped (an application undeployed) is not kept alive.
  private static final Map<ClassLoader, Path> handedOut = new WeakHashMap<>();

  // The claim of each class loader's number (JvmWide), held as long as that
  // class loader lives and no longer: once it is collected, its number may
  // go to a later class loader.
  private static final Map<ClassLoader, String> claims = new WeakHashMap<>();

  // The claim of the number that find() is copying a file for: set and read
  // under the lock of path(), by one find() at a time.
  private static String claiming;

  private NoltLibrary() {}

  /**
   * The path of the nolt01 library for the class that calls this, checked and ready for its
   * {@code System.load}. A JVM binds a library file to the class loader of the class that calls
   * {@code System.load}, and loads one file into one class loader only: so each class loader
   * whose classes call this method gets a file of its own, and the same file again on every later
   * call, at once. Two applications that share this jar (two bundles in an OSGi framework, two web
   * applications of a server with the jar in a shared folder) or an application redeployed in
   * the same JVM thus each load a file of their own. The first file in a JVM has the library's
   * plain name, the next ones {@code -loader2}, {@code -loader3} and so on before the extension;
   * the first call for a class loader copies its file from the jar into the cache where it is not
   * there yet. A class loader that is dropped is not kept alive by this, and once it is collected
   * and the JVM has unloaded its file, a later class loader may be given that file.
   *
   * <p>A file that {@value #LIBRARY_PROPERTY} names is one file, which can go to one class loader
   * only: when a second class loader asks while the first one is still alive, this fails and says
   * so.
   *
   * @return the absolute real path of the library file
   * @throws UnsatisfiedLinkError when this platform has no library in the jar, when the file that
   *     {@value #LIBRARY_PROPERTY} names cannot be read or was handed to another class loader,
   *     when the folder that {@value #CACHE_PROPERTY} names cannot be used, when the jar's library
   *     is damaged, or when no cache folder can be used; the message says which, and what to set
   */
  public static Path path() {
    return path(Caller.loader());
  }

  private static synchronized Path path(ClassLoader loader) {
    Path path = handedOut.get(loader);
    if (path == null) {
      try {
        path = find();
      } finally {
        // A claim not kept for a class loader goes with the next collection.
        if (path == null) claiming = null;
      }
      if (handedOut.containsValue(path)) {
        // Only a named file can come out twice.
        throw new UnsatisfiedLinkError(
            "-D" + LIBRARY_PROPERTY + " names " + path + ", which another class loader has"
                + " already been given, and a JVM loads one library file into one class loader only."
                + " Load it from one class that all of them share, or leave -D"
                + LIBRARY_PROPERTY + " out, so that each class loader gets a copy of its own from"
                + " the jar");
      }
      handedOut.put(loader, path);
      if (claiming != null) claims.put(loader, claiming);
      claiming = null;
      debug("hands out " + path);
    }
    return path;
  }

  /**
   * The name of this JVM's platform, one of {@link #PLATFORMS}.
   *
   * @return the platform name, for example {@code linux-x86_64}
   * @throws UnsatisfiedLinkError when the jar has no library for this JVM's platform
   */
  public static String platform() {
    return platform(
        System.getProperty("os.name", ""),
        System.getProperty("os.arch", ""),
        System.getProperty("sun.arch.data.model", ""),
        null);
  }

  // The platform for these properties, with the ABI asked of ABI (of the
  // JVM's own program when null) where the platform table needs it.
  static String platform(String osName, String osArch, String dataModel, Supplier<String> abi) {
    // The JVM's ABI, where it was read: a JVM refused for it is told so. An
    // array, not a class of ours to hold it: each class is one more for
    // every start to load from the jar.
    String[] read = new String[1];
    String platform = Platforms.of(osName, osArch, dataModel, abi, read);
    if (platform == null) {
      throw new UnsatisfiedLinkError(
          "nolt01 "
              + VERSION
              + " has no library for this JVM: os.name \""
              + osName
              + "\", os.arch \""
              + osArch
              + "\", data model \""
              + dataModel
              + (read[0] != null ? "\", ABI \"" + read[0] : "")
              + "\". It has libraries for "
              + String.join(", ", PLATFORMS)
              + ". To use a library file of your own, name it with -D"
              + LIBRARY_PROPERTY
              + "=<file>");
    }
    return platform;
  }

  private static Path find() {
    lastRefusal = null;
    String named = System.getProperty(LIBRARY_PROPERTY);
    if (named != null) {
      if (named.isEmpty()) {
        throw new UnsatisfiedLinkError(
            "-D" + LIBRARY_PROPERTY + " is empty: name a library file, or leave it out to use the jar's");
      }
      Path file = Paths.get(named).toAbsolutePath();
      if (!Files.isRegularFile(file) || !Files.isReadable(file)) {
        throw new UnsatisfiedLinkError(
            "-D" + LIBRARY_PROPERTY + " names " + file + ", which is not a readable file");
      }
      debug("-D" + LIBRARY_PROPERTY + " names " + file + ": used as it is, nothing copied");
      return file;
    }
    String platform = platform();
    debug("os.name \"" + System.getProperty("os.name", "") + "\", os.arch \""
        + System.getProperty("os.arch", "") + "\", data model \""
        + System.getProperty("sun.arch.data.model", "") + "\": platform " + platform);
    String libraryFile = Platforms.libraryFile(platform);
    JarResources jar = JarResources.library(platform + "/" + libraryFile);
    String file = Cache.copyName(libraryFile, nextCopy(libraryFile));

    String cache = System.getProperty(CACHE_PROPERTY);
    if (cache != null) {
      if (cache.isEmpty()) {
        throw new UnsatisfiedLinkError(
            "-D" + CACHE_PROPERTY + " is empty: name a folder, or leave it out to use the default");
      }
      try {
        debug("trying " + cache + ", which -D" + CACHE_PROPERTY + " names");
        return Cache.library(CacheFolder.named(Paths.get(cache)), file, jar.bytes, jar.sha256, jar.jar);
      } catch (IOException | RuntimeException e) {
        debug("refused " + cache + ": " + ioProblem(e));
        UnsatisfiedLinkError error = new UnsatisfiedLinkError(
            "-D" + CACHE_PROPERTY + " names " + cache + ", which cannot hold the library: "
                + ioProblem(e));
        error.initCause(e);
        throw error;
      }
    }
    List<String> tried = new ArrayList<>();
    CacheFolder usual = CacheFolder.usual();
    if (usual != null) {
      Path library = tryPlace(usual, "the per-user cache folder", file, jar, tried);
      if (library != null) return library;
    } else {
      tried.add("no per-user cache folder: user.home is not set, or not an absolute path");
      debug(tried.get(0));
    }
    return Fallbacks.library(file, jar, tried);
  }

  // The last folder's refusal, the cause of the error when no folder is
  // left: set and read under the lock of path(), by one find() at a time.
  static Exception lastRefusal;

  // The library in PLACE, WHAT the folder is said to be; or null, with why it
  // was refused added to TRIED.
  static Path tryPlace(
      CacheFolder place, String what, String file, JarResources jar, List<String> tried) {
    debug("trying " + place + ", " + what);
    try {
      return Cache.library(place, file, jar.bytes, jar.sha256, jar.jar);
    } catch (IOException | RuntimeException e) {
      refused(place.toString(), e, tried);
      return null;
    }
  }

  static void refused(String folder, Exception e, List<String> tried) {
    debug("refused " + folder + ": " + ioProblem(e));
    tried.add(folder + ": " + ioProblem(e));
    lastRefusal = e;
  }

  /** One line on standard error, with {@value #DEBUG_PROPERTY} set to true. */
  static void debug(String line) {
    if (Boolean.getBoolean(DEBUG_PROPERTY)) System.err.println("nolt01: " + line);
  }

  // The number of the file for a class loader that has none yet, among all
  // the files handed out in this JVM: 0 for the first, which takes the
  // library's plain name, and the lowest free one after that. Never one that
  // a live class loader holds (each claimed among what every copy of this
  // class shares, JvmWide, under its lock, and held as long as that class
  // loader lives), nor one handed out before whose file the JVM still has
  // mapped: it unloads a collected class loader's library some time after,
  // and until then the same file loaded again fails with "already loaded in
  // another classloader". Where no mapping can be read (not Linux), never one
  // handed out before in this JVM at all. A JVM that redeploys one
  // application again and again thus takes turns with two files.
  private static int nextCopy(String library) {
    synchronized (JvmWide.LOCK) {
      int handed = count(System.getProperty(COPIES));
      boolean maps = handed > 0 && "linux".equals(Platforms.os());
      // Read once, at the first number that needs it.
      byte[] mapped = null;
      for (int n = maps ? 0 : handed; ; n++) {
        String claim = JvmWide.take("io.github.nolt01 copy " + n);
        if (claim == null) continue;
        if (n < handed) {
          if (mapped == null) mapped = Cache.mappings();
          // unreadable: taken for mapped, so another number
          if (mapped == null || Cache.mapped(mapped, Cache.copyName(library, n))) continue;
        }
        if (n >= handed) System.setProperty(COPIES, Integer.toString(n + 1));
        claiming = claim;
        return n;
      }
    }
  }

  // The count that TEXT, a system property that any code may set, holds: 0
  // for anything but up to nine ASCII digits. By hand, not Integer.parseInt:
  // a catch clause for its NumberFormatException would have the verifier
  // load that class, which the JDK's class-data archive lacks, on every start.
  static int count(String text) {
    if (text == null || text.isEmpty() || text.length() > 9) return 0;
    int n = 0;
    for (int i = 0; i < text.length(); i++) {
      char c = text.charAt(i);
      if (c < '0' || c > '9') return 0;
      n = 10 * n + (c - '0');
    }
    return n;
  }

  /**
   * Why E, which a folder failed with, failed, in words: the JDK's exceptions for a file say only
   * the file, their class the rest.
   */
  static String ioProblem(Exception e) {
    if (e instanceof FileSystemException && ((FileSystemException) e).getReason() == null) {
      FileSystemException f = (FileSystemException) e;
      String file = f.getFile() == null ? "" : f.getFile() + (f.getOtherFile() == null ? "" : " -> " + f.getOtherFile()) + ": ";
      return file + fileProblem(f);
    }
    String message = e.getMessage();
    return message == null || message.isEmpty() ? e.getClass().getName() : message;
  }

  private static String fileProblem(FileSystemException e) {
    if (e instanceof AccessDeniedException) return "permission denied";
    if (e instanceof NoSuchFileException) return "no such file or folder";
    if (e instanceof FileAlreadyExistsException) return "something is there already";
    if (e instanceof NotDirectoryException) return "not a folder";
    if (e instanceof DirectoryNotEmptyException) return "a folder that is not empty";
    if (e instanceof FileSystemLoopException) return "too many symbolic links";
    if (e instanceof NotLinkException) return "not a symbolic link";
    return "failed (" + e.getClass().getName() + ")";
  }
}
