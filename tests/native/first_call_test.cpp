// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
//
// The first calls of a fresh process, from many threads at the same moment:
// the fill runs once, its line is printed once, and every thread reads the
// full tables; every String slot, still empty, is raced for, and each ends
// up with one String that every thread got. Runs under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fake_jni_env.h"
#include "ocr_OCRServer.h"

namespace {

struct Answers {
  std::string first;     // the answer of the thread's first call
  std::string all;       // then every answer for classes 0..169
  jstring strings[171];  // the Strings GetPhonic gave for 0..169 and 999
};

// Starts with lookup `first` (0 label, 1 code, 2 code array), then reads all.
Answers answersStartingWith(int first) {
  FakeJniEnv fake;
  JNIEnv* env = fake.env();
  auto label = [&](jint cid) {
    return FakeJniEnv::text(Java_ocr_OCRServer_GetPhonic(env, nullptr, cid)) + ',';
  };
  auto code = [&](jint cid) {
    return std::to_string(Java_ocr_OCRServer_GetUCode(env, nullptr, cid)) + ',';
  };
  auto array = [&](jint cid) {
    Java_ocr_OCRServer_GetLetModifierUCodeArray(env, nullptr, cid, 2);
    std::string codes;
    for (int i = 0; i < FakeJniEnv::kArrayLength; ++i)
      codes += std::to_string(fake.array()[i]) + ',';
    return codes;
  };
  Answers a;
  a.first = first == 0 ? label(1) : first == 1 ? code(14) : array(140);
  for (jint cid = 0; cid < 170; ++cid) a.all += label(cid) + code(cid) + array(cid);
  for (jint cid = 0; cid <= 170; ++cid) {
    a.strings[cid] = Java_ocr_OCRServer_GetPhonic(env, nullptr, cid == 170 ? 999 : cid);
  }
  if (fake.forbiddenSlot >= 0) a.all = "forbidden JNI call";
  return a;
}

TEST(FirstCall, ManyThreadsAtOnceFillOnceAndReadFullTables) {
  constexpr int kThreads = 32;
  const std::string expectedFirst[] = {"ah,", "3221,", "3277,3248,3262,9,3262,0,0,0,0,0,"};
  std::vector<Answers> answers(kThreads);
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;

  testing::internal::CaptureStdout();
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();  // all start together
      answers[t] = answersStartingWith(t % 3);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "KChars initilized.\n");

  EXPECT_EQ(answers[0].all.rfind("###,1,3262,9,3262,0,0,0,0,0,0,0,ah,3205,", 0), 0u)
      << answers[0].all.substr(0, 60);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(answers[t].first, expectedFirst[t % 3]) << "thread " << t;
    EXPECT_EQ(answers[t].all, answers[0].all) << "thread " << t;
    for (int slot = 0; slot <= 170; ++slot) {
      EXPECT_EQ(answers[t].strings[slot], answers[0].strings[slot]) << "thread " << t;
    }
  }
  // One global reference per slot survived the races; the losers deleted theirs.
  EXPECT_EQ(FakeJniEnv::liveGlobalRefs(), 171);
  EXPECT_EQ(FakeJniEnv::misuseCount(), 0);
}

}  // namespace
