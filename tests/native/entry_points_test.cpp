// SPDX-FileCopyrightText: 2026 The nolt01 Authors
// SPDX-License-Identifier: Apache-2.0
//
// The entry points called directly, through a fake JNIEnv: the spot cases,
// the String slots of GetPhonic and their unloading, the failure paths a
// JVM won't produce, and a sweep of ids and types far outside the tables for
// the sanitizer builds to watch.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fake_jni_env.h"
#include "lookups.h"
#include "ocr_OCRServer.h"
#include "spot_cases.h"

namespace {

class EntryPoints : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(fake.forbiddenSlot, -1) << "the module called a JNI function it must not use";
    EXPECT_EQ(FakeJniEnv::misuseCount(), 0) << "a reference deleted twice, or used once deleted";
  }

  std::string phonic(jint cid, int receiver = 0) {
    fake.reset();
    jstring s = Java_ocr_OCRServer_GetPhonic(fake.env(), FakeJniEnv::receiver(receiver), cid);
    EXPECT_NE(s, nullptr);
    EXPECT_LE(fake.newStringCalls, 1);
    return FakeJniEnv::text(s);
  }

  /// Empties every String slot, as the VM's unload does.
  void unload() {
    fake.reset();
    JNI_OnUnload(fake.vm(), nullptr);
    EXPECT_EQ(FakeJniEnv::liveGlobalRefs(), 0) << "the unload left global references";
  }

  std::vector<jint> modifier(jint cid, jint type, int receiver = 0) {
    fake.reset();
    jintArray a = Java_ocr_OCRServer_GetLetModifierUCodeArray(
        fake.env(), FakeJniEnv::receiver(receiver), cid, type);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(fake.newIntArrayCalls, 1);
    EXPECT_EQ(fake.arrayLength, 10);
    EXPECT_EQ(fake.setRegionCalls, 1);
    EXPECT_TRUE(fake.regionArrayMatched) << "filled another array than it created";
    EXPECT_EQ(fake.regionStart, 0);
    EXPECT_EQ(fake.regionLength, 10);
    EXPECT_TRUE(fake.canariesIntact());
    return {fake.array(), fake.array() + FakeJniEnv::kArrayLength};
  }

  FakeJniEnv fake;
};

TEST_F(EntryPoints, AnswerEverySpotCase) {
  const SpotCases read = readSpotCases(NOLT_CASES_FILE);
  for (const std::string& error : read.errors) ADD_FAILURE() << error;
  for (const SpotCase& c : read.cases) {
    SCOPED_TRACE("cases.txt:" + std::to_string(c.line));
    switch (c.lookup) {
      case Lookup::kPhonic:
        EXPECT_EQ(phonic(c.cid), c.label);
        break;
      case Lookup::kUCode:
        EXPECT_EQ(Java_ocr_OCRServer_GetUCode(fake.env(), FakeJniEnv::receiver(), c.cid), c.code);
        break;
      case Lookup::kModifier:
        EXPECT_EQ(modifier(c.cid, c.type), std::vector<jint>(c.codes.begin(), c.codes.end()));
        break;
    }
  }
  EXPECT_GT(read.count(Lookup::kPhonic), 0u);
  EXPECT_GT(read.count(Lookup::kUCode), 0u);
  EXPECT_GT(read.count(Lookup::kModifier), 0u);
}

// Every class's label against the file written by hand from the class table.
TEST_F(EntryPoints, EveryLabelIsTheOneWrittenDownForItsClass) {
  std::ifstream in(NOLT_LABELS_FILE);
  std::string line;
  std::vector<bool> seen(nolt::kClassCount);
  while (std::getline(in, line)) {
    std::vector<std::string> tokens;
    ASSERT_TRUE(spotCaseTokens(line, tokens)) << line;
    if (tokens.empty()) continue;
    ASSERT_EQ(tokens.size(), 2u) << line;
    const int cid = std::stoi(tokens[0]);
    ASSERT_TRUE(cid >= 0 && cid < nolt::kClassCount) << line;
    seen[static_cast<std::size_t>(cid)] = true;
    EXPECT_EQ(phonic(cid), tokens[1]) << "class " << cid;
  }
  for (int cid = 0; cid < nolt::kClassCount; ++cid)
    EXPECT_TRUE(seen[static_cast<std::size_t>(cid)]) << "no label line for class " << cid;
}

// One String per class and one for every id outside the tables, made on the
// first request with one global reference, then handed out again.
TEST_F(EntryPoints, EachAnswerIsOneStringMadeOnceAndHandedOutAgain) {
  unload();
  const jint ids[] = {14, 0, 62, 999, -1, 170, INT_MIN};
  jstring first[7];
  for (int i = 0; i < 7; ++i) {
    fake.reset();
    first[i] = Java_ocr_OCRServer_GetPhonic(fake.env(), nullptr, ids[i]);
    ASSERT_NE(first[i], nullptr);
    EXPECT_TRUE(FakeJniEnv::isGlobal(first[i])) << ids[i];
    // 999 and the other ids without a class share one slot: one String.
    const int made = i > 3 ? 0 : 1;
    EXPECT_EQ(fake.newStringCalls, made) << ids[i];
    EXPECT_EQ(fake.newGlobalRefCalls, made) << ids[i];
    EXPECT_EQ(fake.deleteLocalRefCalls, made) << "the local String is let go at once";
  }
  EXPECT_EQ(FakeJniEnv::liveGlobalRefs(), 4);
  for (int i = 4; i < 7; ++i) EXPECT_EQ(first[i], first[3]) << ids[i];
  for (int i = 0; i < 7; ++i) {
    fake.reset();
    EXPECT_EQ(Java_ocr_OCRServer_GetPhonic(fake.env(), FakeJniEnv::receiver(1), ids[i]), first[i]);
    EXPECT_EQ(fake.newStringCalls + fake.newGlobalRefCalls + fake.deleteLocalRefCalls, 0);
  }
  EXPECT_EQ(FakeJniEnv::text(first[0]), "ka");
  EXPECT_EQ(FakeJniEnv::text(first[1]), "###");
  EXPECT_EQ(FakeJniEnv::text(first[2]), "");
  EXPECT_EQ(FakeJniEnv::text(first[3]), "");
}

// A null String goes back as it is (the VM's OutOfMemoryError pending), and
// the slot stays empty for a later call to fill.
TEST_F(EntryPoints, NullStringGoesBackAsItIsAndLeavesTheSlotEmpty) {
  unload();
  for (jint cid : {0, 1, 999, -1}) {
    fake.reset();
    fake.failNewStringUTF = true;
    EXPECT_EQ(Java_ocr_OCRServer_GetPhonic(fake.env(), FakeJniEnv::receiver(), cid), nullptr);
    EXPECT_EQ(fake.newStringCalls, 1);
    EXPECT_EQ(fake.newGlobalRefCalls, 0);
  }
  EXPECT_EQ(FakeJniEnv::liveGlobalRefs(), 0);
  EXPECT_EQ(phonic(1), "ah");
  EXPECT_EQ(fake.newStringCalls, 1) << "the slot was still empty";
}

// Without a global reference (out of memory, nothing thrown) the local String
// goes back uncached, and the next call tries again.
TEST_F(EntryPoints, WithoutAGlobalReferenceTheStringGoesBackUncached) {
  unload();
  fake.reset();
  fake.failNewGlobalRef = true;
  jstring s = Java_ocr_OCRServer_GetPhonic(fake.env(), nullptr, 18);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(FakeJniEnv::isGlobal(s));
  EXPECT_EQ(FakeJniEnv::text(s), "kgnya");
  EXPECT_EQ(fake.deleteLocalRefCalls, 0) << "the String handed out must stay alive";
  EXPECT_EQ(FakeJniEnv::liveGlobalRefs(), 0);

  fake.reset();
  jstring again = Java_ocr_OCRServer_GetPhonic(fake.env(), nullptr, 18);
  EXPECT_EQ(fake.newStringCalls, 1) << "tried again";
  EXPECT_TRUE(FakeJniEnv::isGlobal(again));
  EXPECT_EQ(FakeJniEnv::text(again), "kgnya");
  EXPECT_EQ(FakeJniEnv::liveGlobalRefs(), 1);
}

// A first request that loses its slot's race, every time and on any number
// of CPUs: another GetPhonic of the same class runs inside its NewGlobalRef
// and publishes first. The loser hands out the winner's String and deletes
// its own global reference, so exactly one stays live.
TEST_F(EntryPoints, LoserOfASlotsRaceHandsOutTheWinnersStringAndDeletesItsOwn) {
  unload();
  fake.reset();
  jstring winner = nullptr;
  fake.onNewGlobalRef = [&] { winner = Java_ocr_OCRServer_GetPhonic(fake.env(), nullptr, 14); };
  jstring loser = Java_ocr_OCRServer_GetPhonic(fake.env(), nullptr, 14);
  EXPECT_EQ(fake.newGlobalRefCalls, 2) << "the race did not happen";
  ASSERT_NE(winner, nullptr);
  EXPECT_EQ(loser, winner) << "the loser handed out a String of its own";
  EXPECT_TRUE(FakeJniEnv::isGlobal(loser));
  EXPECT_EQ(FakeJniEnv::text(loser), "ka");
  EXPECT_EQ(fake.deleteGlobalRefCalls, 1) << "the loser kept its global reference";
  EXPECT_EQ(FakeJniEnv::liveGlobalRefs(), 1);

  fake.reset();
  EXPECT_EQ(Java_ocr_OCRServer_GetPhonic(fake.env(), nullptr, 14), winner);
  EXPECT_EQ(fake.newStringCalls, 0) << "the winner's String is the slot's";
}

// The unload deletes every global reference once and empties the slots, so
// that the next call makes a new String rather than hand out a deleted one.
TEST_F(EntryPoints, UnloadDeletesEveryStringAndEmptiesTheSlots) {
  unload();
  jstring before[nolt::kClassCount + 1];
  for (jint cid = 0; cid <= nolt::kClassCount; ++cid) {
    fake.reset();
    before[cid] = Java_ocr_OCRServer_GetPhonic(fake.env(), nullptr, cid);
  }
  EXPECT_EQ(FakeJniEnv::liveGlobalRefs(), nolt::kClassCount + 1);

  fake.reset();
  fake.failGetEnv = true;  // no env: the references stay, valid, in their slots
  JNI_OnUnload(fake.vm(), nullptr);
  EXPECT_EQ(FakeJniEnv::liveGlobalRefs(), nolt::kClassCount + 1);
  EXPECT_EQ(fake.deleteGlobalRefCalls, 0);

  fake.reset();
  JNI_OnUnload(fake.vm(), nullptr);
  EXPECT_EQ(fake.deleteGlobalRefCalls, nolt::kClassCount + 1);
  EXPECT_EQ(FakeJniEnv::liveGlobalRefs(), 0);
  fake.reset();
  JNI_OnUnload(fake.vm(), nullptr);  // a second unload finds nothing to delete
  EXPECT_EQ(fake.deleteGlobalRefCalls, 0);

  for (jint cid = 0; cid <= nolt::kClassCount; ++cid) {
    fake.reset();
    jstring after = Java_ocr_OCRServer_GetPhonic(fake.env(), nullptr, cid);
    EXPECT_NE(after, before[cid]) << "class " << cid << ": a deleted reference handed out";
    EXPECT_EQ(fake.newStringCalls, 1) << "class " << cid;
  }
  EXPECT_EQ(FakeJniEnv::text(Java_ocr_OCRServer_GetPhonic(fake.env(), nullptr, 1)), "ah");
}

TEST_F(EntryPoints, NullArrayReturnsAtOnceWithoutFillingIt) {
  for (jint cid : {140, 0, 14, INT_MIN}) {
    fake.reset();
    fake.failNewIntArray = true;
    EXPECT_EQ(
        Java_ocr_OCRServer_GetLetModifierUCodeArray(fake.env(), FakeJniEnv::receiver(), cid, 2),
        nullptr);
    EXPECT_EQ(fake.newIntArrayCalls, 1);
    EXPECT_EQ(fake.setRegionCalls, 0);
  }
}

std::vector<jint> sweep(jint from, jint to) {
  std::vector<jint> values{INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX};
  for (jint v = from; v <= to; ++v) values.push_back(v);
  return values;
}

// Whatever the id and type: a short ASCII label, a code only inside the
// tables, and ten codes with the separator among the first five, zeros after
// the sixth, nothing written outside the array and the receiver ignored.
TEST_F(EntryPoints, EveryIdAndTypeStaysInItsBounds) {
  const std::vector<jint> types = sweep(-5, 20);
  for (jint cid : sweep(-1000, 1200)) {
    SCOPED_TRACE("class " + std::to_string(cid));
    const std::string label = phonic(cid, cid & 1);
    EXPECT_LE(label.size(), 5u);
    const jint code = Java_ocr_OCRServer_GetUCode(fake.env(), nullptr, cid);
    if (cid < 0 || cid >= nolt::kClassCount) {
      EXPECT_EQ(label, "");
      EXPECT_EQ(code, 0);
    }
    for (jint type : types) {
      const std::vector<jint> codes = modifier(cid, type, type & 1);
      std::size_t separator = 0;
      while (separator < 5 && codes[separator] != 9) ++separator;
      ASSERT_LT(separator, 5u) << "type " << type;
      for (std::size_t i = separator + 2; i < codes.size(); ++i)
        EXPECT_EQ(codes[i], 0) << "type " << type;
      std::int32_t plain[nolt::kCodeArrayLength];
      nolt::letModifierCodes(cid, type, plain);
      EXPECT_TRUE(std::equal(codes.begin(), codes.end(), plain)) << "type " << type;
    }
  }
}

TEST(Fill, RunningItAgainChangesNoAnswer) {
  auto everything = [] {
    std::string all;
    for (int cid = -2; cid < nolt::kClassCount + 2; ++cid) {
      all += nolt::phonic(cid);
      all += ',' + std::to_string(nolt::ucode(cid));
      for (int type = 0; type < 15; ++type) {
        std::int32_t codes[nolt::kCodeArrayLength];
        nolt::letModifierCodes(cid, type, codes);
        for (std::int32_t v : codes) all += ',' + std::to_string(v);
      }
      all += ';';
    }
    return all;
  };
  const std::string once = everything();
  nolt::initKChars();
  EXPECT_EQ(everything(), once);
  EXPECT_NE(once.find("kgnya,3225"), std::string::npos) << "the tables are filled";
}

}  // namespace
