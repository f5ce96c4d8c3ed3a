// Object paths and methods through the keyword manager's seam, and the path-word helpers the
// parameter layer resolves paths with.
#include <gtest/gtest.h>

#include <string>

#include "KeyWordMan.h"
#include "ScriptError.h"
#include "ScriptTestSupport.h"

namespace script_object_access_test_cpp {
namespace {

using trx_test::ScriptRun;
namespace E = ScriptError;

// Each accessor is a TestProperty over the shared TestObjects, so the script reads what the test
// put there, and its writes can be checked there afterwards.
TEST(ScriptObjectAccess, PathsReadAndWriteThroughTheirAccessors) {
  ScriptRun s;
  s.keywords.objects.value = 1.5f;
  s.keywords.objects.count = 4;
  // The text names a path seven times and each occurrence is looked up anew; Test.count += 3
  // counts once although it both reads and writes.
  s.run(
      "float v = Test.value; int c = Test.count; Test.value = v * 2; Test.count += 3;"
      "Test.meter = 9; float m = Test.meter; float mixed = Test.count / 2;");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  EXPECT_EQ(s.f("v"), 1.5f);
  EXPECT_EQ(s.i("c"), 4);
  EXPECT_EQ(s.keywords.objects.value, 3.0f);
  EXPECT_EQ(s.keywords.objects.count, 7);
  EXPECT_EQ(s.keywords.objects.meter, 0.25f);  // display only: the write changed nothing
  EXPECT_EQ(s.f("m"), 0.25f);
  // Test.count is 4 + 3 = 7 by now, so 7 / 2 gives 3 before the float receives it.
  EXPECT_EQ(s.f("mixed"), 3.0f);  // an int path divides as an int
  // Names are resolved once, when the path is compiled.
  EXPECT_EQ(s.keywords.objects.resolved.size(), 7u);
  EXPECT_EQ(s.keywords.objects.resolved[0], "Test.value");
}

TEST(ScriptObjectAccess, IndexesAreEvaluatedAtRunTime) {
  ScriptRun s;
  s.run(
      "int k; for (k = 1; k <= 3; k++) Osc[k].Detune = 0.5 * k;"
      "float second = Osc[2].Detune; float beyond = Osc[4].Detune; Osc[65538].Detune += 1;");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  EXPECT_EQ(s.keywords.objects.detune[0], 0.5f);
  EXPECT_EQ(s.keywords.objects.detune[1], 2.0f);  // 65538 wraps to 2 in 16 bits
  EXPECT_EQ(s.keywords.objects.detune[2], 1.5f);
  // Read before the last statement raised the same slot from 1.0 to 2.0.
  EXPECT_EQ(s.f("second"), 1.0f);
  // detuneSlot() answers null for index 4, which readFloat() turns into 0.
  EXPECT_EQ(s.f("beyond"), 0.0f);
  // The lookup sees @ where the index stood, so one accessor serves all passes of the loop and
  // finds the current number in indexValues.
  EXPECT_EQ(s.keywords.objects.resolved[0], "Osc@.Detune");
}

// The first signature letter is the result, the others are the arguments, stored from arguments[1]
// on. With "FFF" the literal 1 arrives as a float, giving 1 + 2.5 = 3.5.
TEST(ScriptObjectAccess, MethodsTakeTheirArgumentsBySignature) {
  ScriptRun s;
  s.run(
      "float sum = Test.sum(1, 2.5); int arr[3]; int filled = Test.fill(arr, 7);"
      "int p1 = Test.ping(); int p2 = Test.ping( ) + 10;");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  EXPECT_EQ(s.f("sum"), 3.5f);
  EXPECT_EQ(s.i("filled"), s.variable("arr").slot * 100 + 7);  // the array as its slot
  EXPECT_EQ(s.i("p1"), 1);
  // This call has its own TestMethod, but the count lives in TestObjects: 2 + 10 = 12.
  EXPECT_EQ(s.i("p2"), 12);
  EXPECT_TRUE(s.logged("exectuting inst_objectFunc")) << s.log.text();
  EXPECT_TRUE(s.logged("find 'Test.sum' for function"));
}

TEST(ScriptObjectAccess, PathErrors) {
  // The path of nine words exceeds the eight allowed, and the long word has 33 letters. "bad" has
  // the signature "FX", whose X is no known type. ping takes no arguments, so its 1 fails with the
  // same code as a nested parenthesis.
  const trx_test::ScriptErrorCase cases[] = {
      {"float v = Nothing.value;", E::kUnknownObject},
      {"float v = Test.nothing(1);", E::kUnknownObject},
      {"float v = Module[0];", E::kPathWithoutDot},
      {"float v = Test.;", E::kPathOneWord},
      {"float v = Test.1x;", E::kDigitInPath},
      {"float v = Test.(1);", E::kParenInPath},
      {"float v = A.b.c.d.e.f.g.h.i;", E::kPathTooLong},
      {"float v = Test.abcdefghijabcdefghijabcdefghijabc;", E::kTokenTooLong},
      {"float v = Test.ping(1);", E::kSecondParen},
      {"float v = Test.sum((1), 2);", E::kSecondParen},
      {"float v = Test.sum(1);", E::kArgumentCount},
      {"float v = Test.bad(1);", E::kUnknownSignatureLetter},
      {"float v = Test.value[1;", E::kSemicolonInside},
      {"Test.sum(1, 2) = 3;", E::kAssignNeedsTarget},
  };
  trx_test::expectScriptErrors(cases);
}

TEST(ScriptObjectAccess, AFailingAccessorStopsOnlyItsSection) {
  ScriptRun s;
  s.run("float before = 1; float v = Test.boom; float after = 2;");
  // The read throws while the section runs, after it compiled without error, so only the log tells
  // of the stop.
  EXPECT_EQ(s.error(), 0);
  EXPECT_TRUE(s.logged("stopped machine: Assert failed at TestKeyWords.h")) << s.log.text();
  EXPECT_EQ(s.f("before"), 1.0f);
  // The variable exists because the whole section was compiled, but its assignment was never
  // reached.
  EXPECT_EQ(s.f("after"), 0.0f);
  s.run("after = 3;");
  EXPECT_EQ(s.f("after"), 3.0f);
}

TEST(ScriptObjectAccess, SplitDottedNameFillsEightBoundedWords) {
  trx_test::LogCapture log;
  trx_test::TestKeyWords keywords;
  EXPECT_EQ(KeyWordMan::splitDottedName(&keywords, "OSC1.Detune.max"), 3);
  EXPECT_STREQ(keywords.pathWord(0), "OSC1");
  EXPECT_STREQ(keywords.pathWord(2), "max");
  // Words past the count read as empty, not as leftovers of an earlier path.
  EXPECT_STREQ(keywords.pathWord(3), "");
  EXPECT_EQ(KeyWordMan::splitDottedName(&keywords, "Module@.id"), 2);
  EXPECT_STREQ(keywords.pathWord(0), "Module@");
  EXPECT_EQ(KeyWordMan::splitDottedName(&keywords, "a.b.c.d.e.f.g.h.i"), 8);
  EXPECT_STREQ(keywords.pathWord(7), "i");  // the ninth word is written over the eighth
  EXPECT_TRUE(log.contains("Eeeek, more than 7 dots in an Object."));
  const std::string longWord(32, 'w');
  // A word of 32 letters refuses the whole path: the answer is 0 and even the valid first word is
  // emptied. The 31 letters left by substr(1) below still fit.
  EXPECT_EQ(KeyWordMan::splitDottedName(&keywords, ("x." + longWord).c_str()), 0);
  EXPECT_STREQ(keywords.pathWord(0), "");
  EXPECT_EQ(KeyWordMan::splitDottedName(&keywords, ("x." + longWord.substr(1)).c_str()), 2);
  // An empty path counts as one empty word, so 0 is left to mean a refused path.
  EXPECT_EQ(KeyWordMan::splitDottedName(&keywords, ""), 1);
}

TEST(ScriptObjectAccess, ParseParameterKeyIndex) {
  struct Case {
    const char* word;
    bool answer;
    std::int32_t result;
  };
  const Case cases[] = {
      {"Parameter12", true, 12}, {"Parameter0", true, 0},  {"Parameter-3", true, -3},
      {"Parameter", false, 1},   {"ParameterX", false, 0}, {"Param", false, 0},
      {"Detune", false, 0},
  };
  for (const Case& c : cases) {
    // 99 is no expected result, so it shows that failures write the result too. "Parameter0" and
    // "ParameterX" both give 0; only the answer tells them apart.
    std::int32_t result = 99;
    EXPECT_EQ(parseParameterKeyIndex(nullptr, c.word, result), c.answer) << c.word;
    EXPECT_EQ(result, c.result) << c.word;
  }
}

TEST(ScriptObjectAccess, AccessorsLiveUntilTheTextHasBeenRead) {
  trx_test::LogCapture log;
  trx_test::TestKeyWords keywords;
  {
    // The inner block ends the machine's life while the keyword manager can still be asked.
    ScriptMachine machine(keywords);
    machine.compileAndRun("float v = Test.value; float w = Test.sum(1, 2);", 1);
    EXPECT_NE(keywords.accessors(), nullptr);
  }
  // The machine's destructor has emptied the manager's list, so an accessor pointer must not be
  // used beyond the machine.
  EXPECT_EQ(keywords.accessors(), nullptr);
}

}  // namespace
}  // namespace script_object_access_test_cpp
