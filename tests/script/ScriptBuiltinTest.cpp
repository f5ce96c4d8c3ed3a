// The built-in functions and the lookup that finds them before the script's own functions.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "KeyWordMan.h"
#include "ProcessRandom.h"
#include "ScriptBuiltin.h"
#include "ScriptTestSupport.h"

namespace script_builtin_test_cpp {
namespace {

using trx_test::ScriptRun;

TEST(ScriptBuiltin, ResultsOfTheMathFunctions) {
  ScriptRun s;
  s.run(
      "float c1 = clamp(5, 2); float c2 = clamp(-5, 2); float c3 = clamp(1, 2);"
      "float q = sqrt(-4); float q2 = sqrt(9); float z = abs(-0.0); float ab = abs(-2.5);"
      "float mx = max(1, 2); float mn = min(1, 2); float l2 = log2(8); float l10 = log10(1000);"
      "float p = pow(2, 10); float p2 = pow2(3); float e = ln(1); float s = sin(0);"
      "float co = cos(0); float t = tan(0); float th = tanh(0); float at = atan(0);");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  // The second argument of clamp bounds both sides: with 2 the range is -2 to 2, so 5 becomes 2,
  // -5 becomes -2 and 1 passes unchanged.
  EXPECT_EQ(s.f("c1"), 2.0f);
  EXPECT_EQ(s.f("c2"), -2.0f);
  EXPECT_EQ(s.f("c3"), 1.0f);
  // A negative argument gives 0 here, where the C library's sqrt would give NaN.
  EXPECT_EQ(s.f("q"), 0.0f);
  EXPECT_EQ(s.f("q2"), 3.0f);
  // Comparing floats would not do, since -0.0f == 0.0f holds; only the bit pattern shows the sign.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(s.f("z")), 0u);  // the sign bit cleared
  EXPECT_EQ(s.f("ab"), 2.5f);
  EXPECT_EQ(s.f("mx"), 2.0f);
  EXPECT_EQ(s.f("mn"), 1.0f);
  EXPECT_NEAR(s.f("l2"), 3.0f, 1e-6f);
  EXPECT_NEAR(s.f("l10"), 3.0f, 1e-6f);
  EXPECT_EQ(s.f("p"), 1024.0f);
  EXPECT_EQ(s.f("p2"), 8.0f);
  EXPECT_EQ(s.f("e"), 0.0f);
  EXPECT_EQ(s.f("s"), 0.0f);
  EXPECT_EQ(s.f("co"), 1.0f);
  EXPECT_EQ(s.f("t"), 0.0f);
  EXPECT_EQ(s.f("th"), 0.0f);
  EXPECT_EQ(s.f("at"), 0.0f);
}

TEST(ScriptBuiltin, RandStepsTheProcessGenerator) {
  // The generator is shared by the whole process, so draws made by earlier tests would otherwise
  // shift the first value expected below.
  ProcessRandom::resetForTesting();
  ScriptRun s;
  s.run("float u = rand(0, 1); float v = rand(10, 20);");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  // The first step from state 0, worked out by hand: 0x8C52F + 0x3336A4C3 = 0x333F69F2.
  const std::uint32_t w0 = (0u ^ 0x8C52Fu) + 0x3336A4C3u;
  // The low 23 bits, 0x3F69F2, become the mantissa of a float in [1, 2); subtracting 1 leaves
  // about 0.4954, which rand(0, 1) returns unscaled.
  const float expected = std::bit_cast<float>(0x3F800000u | (w0 & 0x7FFFFFu)) - 1.0f;
  EXPECT_EQ(s.f("u"), expected);
  EXPECT_GE(s.f("v"), 10.0f);
  EXPECT_LT(s.f("v"), 20.0f);
}

TEST(ScriptBuiltin, ParamTestLogsItsArgumentsInSignatureOrder) {
  ScriptRun s;
  s.run("float r = paramTest(1.5, 2, 3.5, 4, 5, 6.5);");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  // The first letter of the signature FFIFIIF is the result, the other six are the arguments:
  // floats are logged with two decimals, ints with none.
  EXPECT_TRUE(s.logged("paramTest( 1.50, 2, 3.50, 4, 5, 6.50 )")) << s.log.text();
  EXPECT_EQ(s.f("r"), 1.5f);
}

TEST(ScriptBuiltin, LookupFindsBuiltinsFirstAndNeverTheEndRow) {
  EXPECT_STREQ(findScriptBuiltin("tanh")->signature, "FF");
  EXPECT_STREQ(findScriptBuiltin("paramTest")->signature, "FFIFIIF");
  // The table does hold a row named "!", its end mark, but the search must stop there without
  // returning it.
  EXPECT_EQ(findScriptBuiltin("!"), nullptr);
  EXPECT_EQ(findScriptBuiltin("Abs"), nullptr);
  EXPECT_EQ(std::strcmp(kScriptBuiltins[kScriptBuiltinCount].name, "!"), 0);

  // A script function cannot hide a built-in of the same name.
  ScriptRun s;
  // The script's abs would give 99, so a result of 1 proves that the call reached the built-in.
  s.run("float abs(float v) { 99; } float a = abs(-1);");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  EXPECT_EQ(s.f("a"), 1.0f);
  const ScriptFunctionRecord* record = s.keywords.findFunction("abs");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->symbol, nullptr);
  EXPECT_TRUE(s.logged("searching function 'abs'"));
  EXPECT_EQ(s.keywords.findFunction("nothing"), nullptr);
  EXPECT_TRUE(s.logged("Not found... returning NULL"));
}

}  // namespace
}  // namespace script_builtin_test_cpp
