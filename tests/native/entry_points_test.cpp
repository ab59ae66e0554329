// The entry points called directly, through a fake JNIEnv: the spot cases,
// the failure paths a JVM won't produce, and a sweep of ids and types far
// outside the tables for the sanitizer builds to watch.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fake_jni_env.h"
#include "nolt.h"
#include "ocr_OCRServer.h"
#include "spot_cases.h"

namespace {

class EntryPoints : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(fake.forbiddenSlot, -1) << "the module called a JNI function it must not use";
  }

  std::string phonic(jint cid, int receiver = 0) {
    fake.reset();
    jstring s = Java_ocr_OCRServer_GetPhonic(fake.env(), FakeJniEnv::receiver(receiver), cid);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(fake.newStringCalls, 1);
    return fake.string;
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
  std::vector<SpotCase> cases = readSpotCases(NOLT_CASES_FILE);
  int seen[3] = {};
  for (const SpotCase& c : cases) {
    SCOPED_TRACE("cases.txt:" + std::to_string(c.line));
    const jint cid = static_cast<jint>(c.intArg(0));
    if (c.lookup == "phonic") {
      ++seen[0];
      EXPECT_EQ(phonic(cid), c.args.at(1));
    } else if (c.lookup == "ucode") {
      ++seen[1];
      EXPECT_EQ(Java_ocr_OCRServer_GetUCode(fake.env(), FakeJniEnv::receiver(), cid),
                static_cast<jint>(c.intArg(1)));
    } else if (c.lookup == "modifier") {
      ++seen[2];
      std::vector<jint> expected;
      for (std::size_t i = 2; i < c.args.size(); ++i)
        expected.push_back(static_cast<jint>(c.intArg(i)));
      EXPECT_EQ(modifier(cid, static_cast<jint>(c.intArg(1))), expected);
    } else {
      ADD_FAILURE() << "unknown lookup " << c.lookup;
    }
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);
}

// Every class's label against the file written by hand from the class table.
TEST_F(EntryPoints, EveryLabelIsTheOneWrittenDownForItsClass) {
  std::ifstream in(NOLT_LABELS_FILE);
  std::string line;
  std::vector<bool> seen(nolt::kClassCount);
  while (std::getline(in, line)) {
    const std::vector<std::string> tokens = spotCaseTokens(line);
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

TEST_F(EntryPoints, NullStringGoesBackAsItIs) {
  for (jint cid : {0, 1, 999, -1}) {
    fake.reset();
    fake.failNewStringUTF = true;
    EXPECT_EQ(Java_ocr_OCRServer_GetPhonic(fake.env(), FakeJniEnv::receiver(), cid), nullptr);
    EXPECT_EQ(fake.newStringCalls, 1);
  }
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
