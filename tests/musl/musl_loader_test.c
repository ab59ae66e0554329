// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0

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

/* The loader's name in messages: musl's, or that of another build of this
 * program (tests/armv6). */
#ifndef LOADER
#define LOADER "musl"
#endif

#define ARRAY_LENGTH 10
#define CANARY 0x5A5A5A5A

typedef jstring(JNICALL *PhonicFn)(JNIEnv *, jobject, jint);
typedef jint(JNICALL *UCodeFn)(JNIEnv *, jobject, jint);
typedef jintArray(JNICALL *ModifierFn)(JNIEnv *, jobject, jint, jint);
typedef void(JNICALL *UnloadFn)(JavaVM *, void *);

/* What the module handed to the fake VM. A String is a slot of `texts`; a
 * reference to it is a pointer to its slot's entry in `locals` or
 * `globals`. */
#define MAX_STRINGS 256
static struct {
  char texts[MAX_STRINGS][16];
  char locals[MAX_STRINGS], globals[MAX_STRINGS]; /* 1 while the reference lives */
  int count, arrays, regions, forbidden;
  jint region[ARRAY_LENGTH + 2]; /* canary, the array, canary */
} vm;

static void JNICALL trap(void) { vm.forbidden = 1; }

/* The text of a live reference, or NULL. */
static const char *text(jstring s) {
  char *p = (char *)s;
  if (p >= vm.locals && p < vm.locals + MAX_STRINGS && *p) return vm.texts[p - vm.locals];
  if (p >= vm.globals && p < vm.globals + MAX_STRINGS && *p) return vm.texts[p - vm.globals];
  return NULL;
}

static jstring JNICALL newStringUTF(JNIEnv *env, const char *utf) {
  (void)env;
  if (vm.count == MAX_STRINGS) return NULL;
  snprintf(vm.texts[vm.count], sizeof vm.texts[0], "%s", utf);
  vm.locals[vm.count] = 1;
  return (jstring)&vm.locals[vm.count++];
}

static jobject JNICALL newGlobalRef(JNIEnv *env, jobject obj) {
  (void)env;
  char *p = (char *)obj;
  if (p < vm.locals || p >= vm.locals + MAX_STRINGS || !*p) {
    vm.forbidden = 1;
    return NULL;
  }
  vm.globals[p - vm.locals] = 1;
  return (jobject)&vm.globals[p - vm.locals];
}

static void JNICALL deleteRef(JNIEnv *env, jobject obj) {
  (void)env;
  char *p = (char *)obj;
  int known = (p >= vm.locals && p < vm.locals + MAX_STRINGS) ||
              (p >= vm.globals && p < vm.globals + MAX_STRINGS);
  if (!known || !*p) {
    vm.forbidden = 1; /* a reference deleted twice, or not one of ours */
    return;
  }
  *p = 0;
}

static jint JNICALL getEnv(JavaVM *javaVm, void **penv, jint version);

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
static struct JNIInvokeInterface_ invoke;
static JavaVM javaVm = &invoke;

static jint JNICALL getEnv(JavaVM *javaVm, void **penv, jint version) {
  (void)javaVm;
  (void)version;
  *penv = &env;
  return JNI_OK;
}

/* Clears the calls' record; the Strings and their references stay. */
static void resetCalls(void) {
  vm.arrays = vm.regions = vm.forbidden = 0;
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

/* A whole word as a decimal jint: a case with anything else in a number is
 * an error of the file, not a case of id 0 or of its leading digits. By hand,
 * with no division, for the ARMv6 build's C library of its own. */
static int number(const char *word, int *value) {
  int negative = *word == '-';
  const char *p = word + negative;
  unsigned long v = 0, last = negative ? 8 : 7; /* the last digit of 2^31 or 2^31 - 1 */
  if (*p == '\0') return 0;
  for (; *p != '\0'; ++p) {
    unsigned long d = (unsigned long)(*p - '0');
    if (*p < '0' || *p > '9' || v > 214748364UL || (v == 214748364UL && d > last)) return 0;
    v = v * 10 + d;
  }
  *value = v == 0 ? 0 : negative ? -(int)(v - 1) - 1 : (int)v;
  return 1;
}

/* The numbers of a case's words from `first` on, into `values`. */
static int numbers(char *words[], int first, int count, int values[]) {
  for (int i = 0; i < count; ++i)
    if (!number(words[first + i], &values[i])) return 0;
  return 1;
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
  functions.NewGlobalRef = &newGlobalRef;
  functions.DeleteLocalRef = &deleteRef;
  functions.DeleteGlobalRef = &deleteRef;
  functions.NewIntArray = &newIntArray;
  functions.SetIntArrayRegion = &setIntArrayRegion;

  void *module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (module == NULL) {
    fprintf(stderr, "FAILED: " LOADER "'s loader could not load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  PhonicFn phonic = (PhonicFn)resolve(module, "Java_ocr_OCRServer_GetPhonic");
  UCodeFn ucode = (UCodeFn)resolve(module, "Java_ocr_OCRServer_GetUCode");
  ModifierFn modifier = (ModifierFn)resolve(module, "Java_ocr_OCRServer_GetLetModifierUCodeArray");
  UnloadFn unload = (UnloadFn)resolve(module, "JNI_OnUnload");
  void **vmSlots = (void **)&invoke;
  for (size_t i = 0; i < sizeof invoke / sizeof(void *); ++i) vmSlots[i] = (void *)&trap;
  invoke.GetEnv = &getEnv;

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
    if (n < 0) {
      fprintf(stderr, "line %d: a quote left open\n", number);
      ++failures;
      continue;
    }
    resetCalls();
    int ok, v[2 + ARRAY_LENGTH];
    if (strcmp(w[0], "phonic") == 0 && n == 3 && numbers(w, 1, 1, v)) {
      ++seen[0];
      const char *got = text(phonic(&env, NULL, v[0]));
      ok = got != NULL && strcmp(got, w[2]) == 0;
      if (!ok)
        fprintf(stderr, "line %d: GetPhonic(%s) gave \"%s\"\n", number, w[1], got ? got : "(null)");
    } else if (strcmp(w[0], "ucode") == 0 && n == 3 && numbers(w, 1, 2, v)) {
      ++seen[1];
      jint code = ucode(&env, NULL, v[0]);
      ok = code == v[1];
      if (!ok) fprintf(stderr, "line %d: GetUCode(%s) gave %ld\n", number, w[1], (long)code);
    } else if (strcmp(w[0], "modifier") == 0 && n == 3 + ARRAY_LENGTH &&
               numbers(w, 1, 2 + ARRAY_LENGTH, v)) {
      ++seen[2];
      jintArray a = modifier(&env, NULL, v[0], v[1]);
      ok = a != NULL && vm.arrays == 1 && vm.regions == 1 && vm.region[0] == CANARY &&
           vm.region[ARRAY_LENGTH + 1] == CANARY;
      for (int i = 0; ok && i < ARRAY_LENGTH; ++i) ok = vm.region[1 + i] == v[2 + i];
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
  /* The unload deletes every global reference and leaves no local one. */
  resetCalls();
  unload(&javaVm, NULL);
  for (int i = 0; i < vm.count; ++i) {
    if (vm.globals[i] || vm.locals[i]) {
      fprintf(stderr, "FAILED: after the unload, the String \"%s\" is still referenced\n",
              vm.texts[i]);
      ++failures;
    }
  }
  if (vm.forbidden) {
    fprintf(stderr, "FAILED: the unload called a function it must not use\n");
    ++failures;
  }
  if (seen[0] == 0 || seen[1] == 0 || seen[2] == 0) {
    fprintf(stderr, "FAILED: %s lacks cases of some lookup\n", argv[2]);
    return 1;
  }
  fflush(stdout);
  if (failures != 0) {
    fprintf(stderr, "FAILED: %d of %d cases\n", failures, seen[0] + seen[1] + seen[2]);
    return 1;
  }
  fprintf(stderr, LOADER ": %d cases answered right\n", seen[0] + seen[1] + seen[2]);
  return 0;
}
