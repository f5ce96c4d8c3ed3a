// The machine: the opcode table and its handlers, the run loop with its limits, calls of script
// functions, and the faults no script may turn into a crash.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "ScriptError.h"
#include "ScriptOpcode.h"
#include "ScriptTestSupport.h"

namespace script_machine_test_cpp {
namespace {

using trx_test::ScriptRun;
namespace Op = ScriptOp;

TEST(ScriptOpcodeTable, RowsArePositionedNamedAndRanked) {
  for (std::int32_t k = 0; k < Op::kRowCount; ++k) {
    EXPECT_EQ(kScriptOpcodes[k].opcode, k);
    EXPECT_NE(kScriptOpcodes[k].handler, nullptr) << k;
    EXPECT_LT(std::strlen(kScriptOpcodes[k].name), 32u) << k;
  }
  const ScriptOpcode& end = kScriptOpcodes[Op::kRowCount];
  EXPECT_EQ(end.opcode, -1);
  EXPECT_EQ(end.handler, nullptr);
  EXPECT_EQ(&scriptOpcode(500), &end);

  struct Row {
    std::int32_t opcode;
    const char* name;
    std::int32_t opClass, binary, level;
  };
  const Row rows[] = {
      {0, "end of line", 1, 0, 2},   {6, "branch not equal/false", 0, 0, 2},
      {16, "Load Obj I", 1, 0, 3},   {24, "ix->ix(result(ix))", 1, 0, 13},
      {31, "!f", 1, 0, 4},           {40, "i<-f", 0, 0, 2},
      {44, "i*f", 1, 1, 5},          {50, "i mod i", 1, 1, 5},
      {56, "i+f", 1, 1, 6},          {63, "f << i", 1, 1, 7},
      {92, "i != f", 1, 1, 8},       {103, "f | i", 1, 1, 9},
      {110, "i || i", 1, 1, 10},     {118, "i : i", 1, 1, 11},
      {124, "i --", 4, 0, 1},        {128, "i = f", 2, 1, 12},
      {146, "i mod= i", 3, 1, 12},   {168, "i >>= f", 3, 1, 12},
      {171, "f callObj()", 1, 0, 3}, {173, "done", 0, 0, 0},
  };
  for (const Row& r : rows) {
    const ScriptOpcode& row = scriptOpcode(r.opcode);
    EXPECT_STREQ(row.name, r.name);
    EXPECT_EQ(row.opClass, r.opClass) << r.name;
    EXPECT_EQ(row.binary, r.binary) << r.name;
    EXPECT_EQ(row.level, r.level) << r.name;
  }
}

TEST(ScriptOpcodeTable, HandlersComputeWithoutTrapping) {
  ScriptRun s;
  ScriptMachine& m = s.machine;
  struct Case {
    std::uint8_t opcode;
    std::int32_t leftInt, rightInt;
    float leftFloat, rightFloat;
    bool intResult;
    double expected;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {102, 5, 3, 0, 0, true, 7},              // "i | i"
      {94, 6, 3, 0, 0, true, 2},               // "i & i"
      {98, 6, 3, 0, 0, true, 5},               // "i ^ i"
      {93, 0, 0, 6.9f, 3.2f, false, 2},        // "f & f" of the truncated values
      {50, -7, 3, 0, 0, true, -1},             // "i mod i": sign of the left
      {50, 7, 0, 0, 0, true, 0},               // remainder by zero
      {50, INT_MIN, -1, 0, 0, true, 0},        // the remainder that would trap
      {49, 0, 0, 7.5f, 2.0f, false, 1},        // "f mod f"
      {46, 7, 0, 0, 0, true, 0},               // "i/i" by zero
      {46, INT_MIN, -1, 0, 0, true, INT_MIN},  // the quotient that would trap
      {48, 7, 0, 0, 0.5f, true, 0},            // "i/f": 0.5 truncates to 0
      {42, INT_MAX, 2, 0, 0, true, -2},        // products wrap
      {54, INT_MAX, 1, 0, 0, true, INT_MIN},   // sums wrap
      {105, 0, 0, nan, 1.0f, false, 1},        // "f && f": NaN counts as nonzero
      {108, 2, 0, 0, 0.5f, true, 0},           // "i && f": the float is truncated first
      {110, 0, 3, 0, 0, true, 1},              // "i || i"
      {62, 1, 35, 0, 0, true, 8},              // "i << i" by the low 5 bits
      {66, -16, 2, 0, 0, true, -4},            // arithmetic right shift
      {85, 0, 0, nan, nan, false, 0},          // "f == f": NaN equals nothing
      {40, 0, 0, 0, 3.0e10f, true, INT_MAX},   // "i<-f" saturates
      {40, 0, 0, 0, nan, true, 0},             // and gives 0 for NaN
  };
  for (const Case& c : cases) {
    m.intRegisters()[1] = c.leftInt;
    m.intRegisters()[2] = c.rightInt;
    m.floatRegisters()[1] = c.leftFloat;
    m.floatRegisters()[2] = c.rightFloat;
    ByteCode code;
    code.opcode = c.opcode;
    code.destination = 1;
    code.source = 2;
    m.instructionPointer() = 0;
    EXPECT_TRUE(kScriptOpcodes[c.opcode].handler(m, code)) << kScriptOpcodes[c.opcode].name;
    EXPECT_EQ(m.instructionPointer(), 1);
    if (c.intResult)
      EXPECT_EQ(m.intRegisters()[1], std::int32_t(c.expected)) << kScriptOpcodes[c.opcode].name;
    else
      EXPECT_EQ(m.floatRegisters()[1], float(c.expected)) << kScriptOpcodes[c.opcode].name;
  }
  // Unary rows: "-f" flips the sign bit, "~i" complements, "!f" keeps the truth value.
  m.floatRegisters()[3] = 0.0f;
  ByteCode neg;
  neg.opcode = 29;
  neg.destination = 3;
  kScriptOpcodes[29].handler(m, neg);
  EXPECT_TRUE(std::signbit(m.floatRegisters()[3]));
  m.intRegisters()[3] = 5;
  neg.opcode = 34;
  kScriptOpcodes[34].handler(m, neg);
  EXPECT_EQ(m.intRegisters()[3], ~5);
  m.floatRegisters()[3] = nan;
  kScriptOpcodes[31].handler(m, neg);
  EXPECT_EQ(m.floatRegisters()[3], 1.0f);
  // Rows that only mark something for the compiler end the chain.
  EXPECT_FALSE(kScriptOpcodes[Op::kEndOfLine].handler(m, neg));
  EXPECT_FALSE(kScriptOpcodes[Op::kRts].handler(m, neg));
  EXPECT_FALSE(kScriptOpcodes[113].handler(m, neg));
}

TEST(ScriptMachine, IntegerDivisionByZeroGivesZeroAndIsLogged) {
  ScriptRun s;
  s.run(
      "int z = 0; int a = 7 / z; int b = -2147483647 - 1; int c = b / -1; float f = 1.0 / 0;"
      "int g = 5 / 0.4; int h = 9; h /= z;");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  EXPECT_EQ(s.i("a"), 0);
  EXPECT_EQ(s.i("c"), INT_MIN);
  EXPECT_TRUE(std::isinf(s.f("f")));
  EXPECT_EQ(s.i("g"), 0);
  EXPECT_EQ(s.i("h"), 0);
  EXPECT_TRUE(s.logged("ERROR: integer division by zero")) << s.log.text();
}

TEST(ScriptMachine, ALoopOf100001PassesStopsAtTheChainLimit) {
  ScriptRun s;
  s.run("int i; int n = 0; for (i = 0; i < 100001; i++) n++; int after = 1;");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  EXPECT_TRUE(s.logged("stopped machine after 100000 instruction chains")) << s.log.text();
  EXPECT_GT(s.i("n"), 30000);
  EXPECT_LT(s.i("n"), 100001);
  EXPECT_EQ(s.i("after"), 0);
  // The counter starts again for the next section.
  s.run("n = 0; for (i = 0; i < 30000; i++) n++;");
  EXPECT_EQ(s.i("n"), 30000);
}

TEST(ScriptMachine, ChainsInsideFunctionsCountToo) {
  ScriptRun s;
  s.run("int n = 0; int spin(int k) { for (;;) n++; } int r = spin(1); int after = 1;");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  EXPECT_TRUE(s.logged("returning from function after 100000 instruction chains")) << s.log.text();
  EXPECT_TRUE(s.logged("stopped machine after 100000 instruction chains"));
  EXPECT_EQ(s.i("after"), 0);
}

TEST(ScriptMachine, DeepRecursionStopsWithALoggedError) {
  ScriptRun s;
  s.run(
      "int depth = 0; int down(int n) { depth = n; down(n + 1); } int r = down(1); int after = 1;");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  EXPECT_TRUE(s.logged("ERROR: script functions nested deeper than 128 calls")) << s.log.text();
  EXPECT_EQ(s.i("depth"), 128);
  EXPECT_EQ(s.i("after"), 0);
  // Recursion that fans out is bounded by the chain limit.
  s.run("int fan(int n) { if (n > 0) { fan(n - 1); fan(n - 1); fan(n - 1); } } int x = fan(40);");
  EXPECT_EQ(s.error(), 0);
  EXPECT_TRUE(s.logged("stopped machine after 100000 instruction chains"));
}

TEST(ScriptMachine, APresetTextRunsABoundedNumberOfChains) {
  ScriptRun s;
  s.run("int i; int n = 0;");
  const std::string loop = "for (;;) n++;";
  for (int k = 0; k < 10; ++k) s.run(loop);
  EXPECT_FALSE(s.logged("this preset text has run"));
  s.run("n = -1;");
  EXPECT_TRUE(s.logged("stopped machine: this preset text has run 1000000 instruction chains"))
      << s.log.text();
  EXPECT_NE(s.i("n"), -1);
}

TEST(ScriptMachine, TheReportListsEveryVariable) {
  ScriptRun s;
  s.run("float f = 1.25; int i = -3; int a[2] = {4, 5}; { float gone = 2; }");
  ASSERT_EQ(s.error(), 0);
  s.log.clear();
  s.machine.reportAndRelease();
  const std::string text = s.log.text();
  EXPECT_NE(text.find("f = 1.25\n"), std::string::npos) << text;
  EXPECT_NE(text.find("i = -3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("a[ 0 ] = 4\n"), std::string::npos) << text;
  EXPECT_NE(text.find("a[ 1 ] = 5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("gone = 2.00\n"), std::string::npos) << text;
  // Released once: a second call and the destructor add nothing.
  s.log.clear();
  s.machine.reportAndRelease();
  EXPECT_EQ(s.log.text(), "");
  EXPECT_EQ(s.keywords.functions(), nullptr);
}

}  // namespace
}  // namespace script_machine_test_cpp
