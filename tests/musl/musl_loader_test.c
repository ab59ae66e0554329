/* Loads the Linux module with musl's dynamic linker, as a JVM on Alpine
 * Linux does, resolves the three entry points and calls each with the spot
 * cases of tests/data/cases.txt through a small fake JNIEnv. Written in C:
 * glibc's C++ runtime does not run under musl.
 *
 *   musl_loader_test MODULE CASES_FILE
 *
 * Failures go to standard error and the exit code; standard output belongs
 * to the module (its fill line). */
#include <dlfcn.h>
#include <jni.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define ARRAY_LENGTH 10
#define CANARY 0x5A5A5A5A

typedef jstring(JNICALL *PhonicFn)(JNIEnv *, jobject, jint);
typedef jint(JNICALL *UCodeFn)(JNIEnv *, jobject, jint);
typedef jintArray(JNICALL *ModifierFn)(JNIEnv *, jobject, jint, jint);

/* What the module handed to the fake VM. */
static struct {
  char string[64];
  int strings, arrays, regions, forbidden;
  jint region[ARRAY_LENGTH + 2]; /* canary, the array, canary */
} vm;

static void JNICALL trap(void) { vm.forbidden = 1; }

static jstring JNICALL newStringUTF(JNIEnv *env, const char *utf) {
  (void)env;
  ++vm.strings;
  snprintf(vm.string, sizeof vm.string, "%s", utf);
  return (jstring)vm.string;
}

static jintArray JNICALL newIntArray(JNIEnv *env, jsize length) {
  (void)env;
  ++vm.arrays;
  return length == ARRAY_LENGTH ? (jintArray)vm.region : NULL;
}

static void JNICALL setIntArrayRegion(JNIEnv *env, jintArray array, jsize start, jsize length,
                                      const jint *values) {
  (void)env;
  ++vm.regions;
  if (array != (jintArray)vm.region || start != 0 || length != ARRAY_LENGTH) {
    vm.forbidden = 1;
    return;
  }
  memcpy(vm.region + 1, values, sizeof(jint) * ARRAY_LENGTH);
}

static struct JNINativeInterface_ functions;
static JNIEnv env = &functions;

static void resetVm(void) {
  memset(&vm, 0, sizeof vm);
  for (int i = 0; i < ARRAY_LENGTH + 2; ++i) vm.region[i] = CANARY;
}

/* The words of a line up to a # outside quotes; a quoted text is one word. */
static int tokens(char *line, char *words[], int most) {
  int n = 0;
  char *p = line;
  while (*p != '\0' && n < most) {
    if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
      ++p;
    } else if (*p == '#') {
      break;
    } else if (*p == '"') {
      char *end = strchr(p + 1, '"');
      if (end == NULL) return -1;
      *end = '\0';
      words[n++] = p + 1;
      p = end + 1;
    } else {
      words[n++] = p;
      p += strcspn(p, " \t\r\n");
      if (*p != '\0') *p++ = '\0';
    }
  }
  return n;
}

static void *resolve(void *module, const char *name) {
  void *f = dlsym(module, name);
  if (f == NULL) {
    fprintf(stderr, "FAILED: %s does not resolve: %s\n", name, dlerror());
    exit(1);
  }
  return f;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s MODULE CASES_FILE\n", argv[0]);
    return 2;
  }
  void **slots = (void **)&functions;
  for (size_t i = 0; i < sizeof functions / sizeof(void *); ++i) slots[i] = (void *)&trap;
  functions.NewStringUTF = &newStringUTF;
  functions.NewIntArray = &newIntArray;
  functions.SetIntArrayRegion = &setIntArrayRegion;

  void *module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (module == NULL) {
    fprintf(stderr, "FAILED: musl's loader could not load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  PhonicFn phonic = (PhonicFn)resolve(module, "Java_ocr_OCRServer_GetPhonic");
  UCodeFn ucode = (UCodeFn)resolve(module, "Java_ocr_OCRServer_GetUCode");
  ModifierFn modifier = (ModifierFn)resolve(module, "Java_ocr_OCRServer_GetLetModifierUCodeArray");

  FILE *in = fopen(argv[2], "r");
  if (in == NULL) {
    fprintf(stderr, "FAILED: cannot read %s\n", argv[2]);
    return 1;
  }
  char line[512];
  int number = 0, failures = 0, seen[3] = {0, 0, 0};
  while (fgets(line, sizeof line, in) != NULL) {
    ++number;
    char *w[16];
    int n = tokens(line, w, 16);
    if (n == 0) continue;
    resetVm();
    int ok;
    if (strcmp(w[0], "phonic") == 0 && n == 3) {
      ++seen[0];
      jstring s = phonic(&env, NULL, atoi(w[1]));
      ok = s != NULL && vm.strings == 1 && strcmp(vm.string, w[2]) == 0;
      if (!ok) fprintf(stderr, "line %d: GetPhonic(%s) gave \"%s\"\n", number, w[1], vm.string);
    } else if (strcmp(w[0], "ucode") == 0 && n == 3) {
      ++seen[1];
      jint code = ucode(&env, NULL, atoi(w[1]));
      ok = code == atoi(w[2]);
      if (!ok) fprintf(stderr, "line %d: GetUCode(%s) gave %ld\n", number, w[1], (long)code);
    } else if (strcmp(w[0], "modifier") == 0 && n == 3 + ARRAY_LENGTH) {
      ++seen[2];
      jintArray a = modifier(&env, NULL, atoi(w[1]), atoi(w[2]));
      ok = a != NULL && vm.arrays == 1 && vm.regions == 1 && vm.region[0] == CANARY &&
           vm.region[ARRAY_LENGTH + 1] == CANARY;
      for (int i = 0; ok && i < ARRAY_LENGTH; ++i) ok = vm.region[1 + i] == atoi(w[3 + i]);
      if (!ok) {
        fprintf(stderr, "line %d: GetLetModifierUCodeArray(%s, %s) gave", number, w[1], w[2]);
        for (int i = 0; i < ARRAY_LENGTH; ++i) fprintf(stderr, " %ld", (long)vm.region[1 + i]);
        fprintf(stderr, "\n");
      }
    } else {
      fprintf(stderr, "line %d: not a case\n", number);
      ok = 0;
    }
    if (vm.forbidden) {
      fprintf(stderr, "line %d: the module called a JNI function it must not use\n", number);
      ok = 0;
    }
    failures += !ok;
  }
  fclose(in);
  if (seen[0] == 0 || seen[1] == 0 || seen[2] == 0) {
    fprintf(stderr, "FAILED: %s lacks cases of some lookup\n", argv[2]);
    return 1;
  }
  fflush(stdout);
  if (failures != 0) {
    fprintf(stderr, "FAILED: %d of %d cases\n", failures, seen[0] + seen[1] + seen[2]);
    return 1;
  }
  fprintf(stderr, "musl: %d cases answered right\n", seen[0] + seen[1] + seen[2]);
  return 0;
}
