// The source language as scripts see it: values, conversions, operators, statements, scopes and
// functions, checked through the values the sections leave in their variables.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "ScriptError.h"
#include "ScriptTestSupport.h"

namespace script_language_test_cpp {
namespace {

using trx_test::ScriptRun;

TEST(ScriptLanguage, ArithmeticTakesTheKindOfTheLeftOperand) {
  ScriptRun s;
  s.run(
      "int i = 7 / 2; float f = 7 / 2; float g = 7.0 / 2; int t = 2.7; float h = .5;"
      "float c = 1.5f; int n = -3 * 2; float m = 2 * 1.75; int d = 10 - 2 - 3;"
      "int p = 2 + 3 * 4; int q = (2 + 3) * 4; int big = 16777217; int neg = -7 / 2;");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  // The division is finished before the result is converted to the variable's kind, so 7 / 2 is 3
  // even in the float f; 7.0 / 2 has a float on the left and gives 3.5.
  EXPECT_EQ(s.i("i"), 3);
  EXPECT_EQ(s.f("f"), 3.0f);
  EXPECT_EQ(s.f("g"), 3.5f);
  EXPECT_EQ(s.i("t"), 2);
  EXPECT_EQ(s.f("h"), 0.5f);
  EXPECT_EQ(s.f("c"), 1.5f);
  EXPECT_EQ(s.i("n"), -6);
  EXPECT_EQ(s.f("m"), 2.0f);  // int left: 1.75 is truncated to 1
  EXPECT_EQ(s.i("d"), 5);     // (10 - 2) - 3
  EXPECT_EQ(s.i("p"), 14);
  EXPECT_EQ(s.i("q"), 20);
  // 16777217 is 2^24 + 1, the first whole number that single precision cannot hold, so it rounds
  // to 16777216.
  EXPECT_EQ(s.i("big"), 16777216);  // an int move passes through single precision
  EXPECT_EQ(s.i("neg"), -3);        // truncation toward zero
}

TEST(ScriptLanguage, UnknownCharactersAreSkippedAndAnOperandReplacesTheOneBeforeIt) {
  ScriptRun s;
  // With "%" skipped, "5 % 2" leaves two operands side by side and the second replaces the first.
  // The result is 2; a remainder would be 1.
  s.run("int x; x = 5 % 2; int y; y = 4 7;");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  EXPECT_EQ(s.i("x"), 2);
  EXPECT_EQ(s.i("y"), 7);
  EXPECT_TRUE(s.logged("ERROR: Unknown instruction in Line 1: '%'")) << s.log.text();
  // The report writes the variables with their values to the log, which the next check reads.
  s.machine.reportAndRelease();
  EXPECT_TRUE(s.logged("x = 2\n")) << s.log.text();
}

TEST(ScriptLanguage, AssignmentsGroupFromTheLeft) {
  ScriptRun s;
  s.run("float a = 1; float b = 2; float c = 3; a = b = c;");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  // "a = b = c" runs as (a = b) = c: a first takes 2 from b, then 3 from c, and b keeps its 2.
  // Grouping from the right, as in C, would leave 3 in b.
  EXPECT_EQ(s.f("a"), 3.0f);
  EXPECT_EQ(s.f("b"), 2.0f);
  EXPECT_EQ(s.f("c"), 3.0f);
}

TEST(ScriptLanguage, CompoundAssignmentsIncrementsAndShifts) {
  ScriptRun s;
  s.run(
      "float a = 10; a += 2; a -= 4; a *= 3; a /= 4;"
      "int k = 5; k += 2.9; int s = 1 << 33; float t = 5.7 >> 1; int u = -8 >> 1;"
      "int x = 3; int y = x++ * 2; int z = ++x; int w = x--; float e = 1.5; e++; --e; --e;"
      "int l = 2 < 3; int g = 2 >= 3; float fe = 1.5 == 1.5; int ne = 4 != 4; int le = 3 <= 3;");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  // Step by step: 10 + 2 = 12, 12 - 4 = 8, 8 * 3 = 24, 24 / 4 = 6.
  EXPECT_EQ(s.f("a"), 6.0f);
  // The int on the left decides here too: 2.9 is cut to 2 before it is added to 5.
  EXPECT_EQ(s.i("k"), 7);
  // 33 & 31 is 1, so 1 << 33 is 1 << 1.
  EXPECT_EQ(s.i("s"), 2);  // shift counts use their low 5 bits
  // A shift works on ints: 5.7 is cut to 5, shifted to 2 and only then stored as a float.
  EXPECT_EQ(s.f("t"), 2.0f);
  // The right shift of a negative number keeps its sign.
  EXPECT_EQ(s.i("u"), -4);
  EXPECT_EQ(s.i("y"), 6);  // the old x times 2
  EXPECT_EQ(s.i("z"), 5);
  EXPECT_EQ(s.i("w"), 5);
  // x goes from 3 to 4 with x++, to 5 with ++x and back to 4 with x--; y and w received the values
  // from before the step, z the one after it.
  EXPECT_EQ(s.i("x"), 4);
  EXPECT_EQ(s.f("e"), 0.5f);
  EXPECT_EQ(s.i("l"), 1);
  EXPECT_EQ(s.i("g"), 0);
  EXPECT_EQ(s.f("fe"), 1.0f);
  EXPECT_EQ(s.i("ne"), 0);
  EXPECT_EQ(s.i("le"), 1);
}

TEST(ScriptLanguage, PrefixOperatorsFoldConstantsAndApplyToVariables) {
  ScriptRun s;
  s.run(
      "float n = -2.5; int k = !0; int k2 = !7; float m = !0.5; float m0 = !0.0; int dd = --3;"
      "float v = 4; float nv = -v; int iv = 6; int niv = -iv; int bang = !iv;"
      "int x = 3; int y = -x++;");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  EXPECT_EQ(s.f("n"), -2.5f);
  EXPECT_EQ(s.i("k"), 1);
  EXPECT_EQ(s.i("k2"), 0);
  // For ints "!" negates, as k and k2 show, but !0.5 is 1 and !0.0 is 0. A script's "if (!f)"
  // therefore depends on the kind of f, which ConditionsConvertToIntByTruncation checks.
  EXPECT_EQ(s.f("m"), 1.0f);  // "!" of a float is its own truth value
  EXPECT_EQ(s.f("m0"), 0.0f);
  // A prefix step on a constant is folded to a new constant, here 3 - 1. The postfix form "5++" is
  // an error, as the table in ScriptCompilerTest.cpp shows.
  EXPECT_EQ(s.i("dd"), 2);
  EXPECT_EQ(s.f("nv"), -4.0f);
  EXPECT_EQ(s.f("v"), 4.0f);
  EXPECT_EQ(s.i("niv"), -6);
  EXPECT_EQ(s.i("bang"), 0);
  EXPECT_EQ(s.i("y"), -3);  // the negation applies to the value read, not to the increment
  EXPECT_EQ(s.i("x"), 4);
}

TEST(ScriptLanguage, ConditionsConvertToIntByTruncation) {
  struct Case {
    const char* script;
    std::int32_t expected;
  };
  // Cutting toward zero makes 0.5 and -0.9 false and 1.5 true. For a float f, !f keeps the truth
  // value, so 0.0 does not take the branch and 2.0 does; for an int it is the other way round. The
  // blank in "( (1))" matters: "if ((a))" without it is refused with kBadConditionParen.
  const Case cases[] = {
      {"int x = 0; if (0.5) x = 1;", 0},
      {"int x = 0; if (1.5) x = 1;", 1},
      {"int x = 0; if (-0.9) x = 1;", 0},
      {"int x = 0; float f = 0.0; if (!f) x = 1;", 0},
      {"int x = 0; float f = 2.0; if (!f) x = 1;", 1},
      {"int x = 0; int f = 0; if (!f) x = 1;", 1},
      {"int x = 0; int f = 2; if (!f) x = 1;", 0},
      {"int x = 0; if (3 > 2) x = 1; else x = 2;", 1},
      {"int x = 0; if (3 < 2) x = 1; else x = 2;", 2},
      {"int x = 0; if ( (1)) x = 1;", 1},
      {"int x = 0; if(1){x = 5;}", 5},
  };
  for (const Case& c : cases) {
    ScriptRun s;
    s.run(c.script);
    ASSERT_EQ(s.error(), 0) << c.script << "\n" << s.log.text();
    EXPECT_EQ(s.i("x"), c.expected) << c.script;
  }
}

TEST(ScriptLanguage, AStatementBehindANestedIfBelongsToTheOuterBody) {
  for (int a = 0; a < 2; ++a) {
    for (int b = 0; b < 2; ++b) {
      ScriptRun s;
      // "y = 4" follows the nested if without braces and still counts as part of the outer else.
      // In C it would stand on its own and run for every a.
      s.run("int a = " + std::to_string(a) + "; int b = " + std::to_string(b) +
            "; int x = 0; int y = 0;"
            "if (a) { x = 1; } else if (b) { x = 2; } y = 4;");
      ASSERT_EQ(s.error(), 0) << s.log.text();
      EXPECT_EQ(s.i("x"), a ? 1 : (b ? 2 : 0));
      // With a = 1 the whole else part is skipped and y stays 0; with a = 0 y becomes 4 whether b
      // is set or not.
      EXPECT_EQ(s.i("y"), a ? 0 : 4) << a << b;
    }
  }
  for (int a = 0; a < 2; ++a) {
    ScriptRun s;
    s.run("int a = " + std::to_string(a) +
          "; int x = 0; int y = 0; int i;"
          "if (a) for (i = 0; i < 3; i++) x++; y = 1;");
    ASSERT_EQ(s.error(), 0) << s.log.text();
    EXPECT_EQ(s.i("x"), a ? 3 : 0);
    // The same rule for a loop as the body of an if: "y = 1" behind the for runs only when a is 1,
    // although the loop has no braces.
    EXPECT_EQ(s.i("y"), a ? 1 : 0);
  }
}

TEST(ScriptLanguage, NestedIfElseKeepsTheOuterConditionApart) {
  // The inner if leaves its own condition register behind; the outer else must not run.
  ScriptRun s;
  // The inner condition is 0 and the outer one 1. If the else tested the value left last, it would
  // see the 0 and set z to 9.
  s.run("int a = 1; int b = 0; int x = 0; int z = 0; if (a) { if (b) x = 1; } else z = 9;");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  EXPECT_EQ(s.i("z"), 0);
}

TEST(ScriptLanguage, ForLoopsAndBreak) {
  ScriptRun s;
  s.run(
      "int i; int x = 0; for (i = 0; i < 3; i++) { x++; }"
      "int n = 0; int j; for (j = 0; j < 100; j++) { if (j == 7) break; n++; }"
      "int sum = 0; for (int k = 1; k <= 4; k++) sum += k;"
      "int m = 0; int p; int q; for (p = 0; p < 3; p++) { for (q = 0; q < 3; q++) { if (q == 1) "
      "break; m++; } }"
      "int forever = 0; for (;;) { forever++; if (forever > 9) break; }"
      "int none = 0; for (i = 0; i < 0; i++) none = 1;");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  EXPECT_EQ(s.i("x"), 3);
  // The last loop reuses i: it sets i to 0 and its condition fails at once, so neither the 3 from
  // the first loop nor an increment is left.
  EXPECT_EQ(s.i("i"), 0);
  // The break at j == 7 comes before n++, so only the rounds 0 to 6 count.
  EXPECT_EQ(s.i("n"), 7);
  EXPECT_EQ(s.i("sum"), 10);
  // The break leaves the inner loop only: each of the three outer rounds counts q = 0 once, which
  // makes 3.
  EXPECT_EQ(s.i("m"), 3);
  // A for without a condition runs until its break; the test "forever > 9" first holds at 10.
  EXPECT_EQ(s.i("forever"), 10);
  EXPECT_EQ(s.i("none"), 0);
  EXPECT_TRUE(s.logged("Starting FOR in line 1")) << s.log.text();
}

TEST(ScriptLanguage, DeclarationsScopesAndSlots) {
  ScriptRun s;
  s.run("float a, b = 2; int c = 1, d, e = 3; { float inner = 5; a = inner; } float later;");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  EXPECT_EQ(s.f("a"), 5.0f);
  EXPECT_EQ(s.f("b"), 2.0f);
  EXPECT_EQ(s.i("c"), 1);
  // A variable declared without a value reads as 0.
  EXPECT_EQ(s.i("d"), 0);
  EXPECT_EQ(s.i("e"), 3);
  EXPECT_EQ(s.machine.variables().find("inner"), nullptr);  // released with its block
  // The same name again makes a new variable with a new slot.
  s.run("float inner = 1;");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  // Float slots are handed out in order and not reused: a, b, the first inner and later took 0 to
  // 3, so the new inner gets 4. The ints c, d and e do not count.
  EXPECT_EQ(s.variable("inner").slot, 4);
  // A visible name cannot be declared again, nor shadowed in a block.
  s.run("float b;");
  EXPECT_EQ(s.error(), ScriptError::kAlreadyDeclared);
  s.run("{ int c; }");
  EXPECT_EQ(s.error(), ScriptError::kAlreadyDeclared);
  // Released variables still show in the report.
  s.machine.reportAndRelease();
  EXPECT_TRUE(s.logged("inner = 5.00")) << s.log.text();
}

TEST(ScriptLanguage, FloatSlotsRunOutAfter256EvenWhenReleased) {
  ScriptRun s;
  std::string text;
  // These 200 variables are released at the end of their blocks but keep their slots; the 56 below
  // bring the total to 256, and the next float must fail.
  for (int k = 0; k < 200; ++k) text += "{ float v" + std::to_string(k) + "; }";
  for (int k = 0; k < 56; ++k) text += "float w" + std::to_string(k) + ";";
  s.run(text);
  ASSERT_EQ(s.error(), 0) << s.log.text();
  s.run("float oneTooMany;");
  EXPECT_EQ(s.error(), ScriptError::kCannotCreate);
  EXPECT_TRUE(s.logged("OUT OF MEMORY ERROR: can't create float oneTooMany"));
  // Ints have slots of their own, so running out of floats does not stop them.
  s.run("int stillRoom = 4;");
  EXPECT_EQ(s.error(), 0);
}

TEST(ScriptLanguage, ArraysReadAndWriteInsideTheirBounds) {
  ScriptRun s;
  s.run(
      "float a[4] = {1, 2.5, 3}; int b[ 3 ]; b[1] = 7; b[2] = b[1] * 2; float out = a[5];"
      "a[9] = 4; a[-1] = 4; int k = 2; a[k + 1] = a[k] + 0.5; int idx = a[1];"
      "float g = a[1.9];");
  // Indices outside the array are no error: the read of a[5] gives 0, and the writes to a[9] and
  // a[-1] change nothing, as the element checks below confirm.
  ASSERT_EQ(s.error(), 0) << s.log.text();
  EXPECT_EQ(s.fAt("a", 0), 1.0f);
  EXPECT_EQ(s.fAt("a", 1), 2.5f);
  EXPECT_EQ(s.fAt("a", 2), 3.0f);
  // Only three initial values were given; this fourth element was set by a[k + 1] = a[k] + 0.5
  // with k = 2, that is 3 + 0.5.
  EXPECT_EQ(s.fAt("a", 3), 3.5f);
  EXPECT_EQ(s.iAt("b", 0), 0);
  EXPECT_EQ(s.iAt("b", 2), 14);
  EXPECT_EQ(s.f("out"), 0.0f);
  // a[1] is 2.5 and loses its fraction on the way into an int.
  EXPECT_EQ(s.i("idx"), 2);
  EXPECT_EQ(s.f("g"), 2.5f);  // the index is truncated
  s.machine.reportAndRelease();
  EXPECT_TRUE(s.logged("a[ 3 ] = 3.50")) << s.log.text();
  EXPECT_TRUE(s.logged("b[ 2 ] = 14")) << s.log.text();
}

TEST(ScriptLanguage, ArrayDeclarationErrors) {
  // Blanks decide some cases: "float a [2];" is refused for the one before the bracket, while
  // ArraysReadAndWriteInsideTheirBounds accepts "b[ 3 ]". An array can be used only element by
  // element, so its bare name fails both as a value and inside an initial list.
  const trx_test::ScriptErrorCase cases[] = {
      {"float a[0];", ScriptError::kArraySizeTooSmall},
      {"float a[x];", ScriptError::kCannotCreate},
      {"float a[3;", ScriptError::kMissingCloseBracket},
      {"float a[123456789];", ScriptError::kMissingCloseBracket},
      {"float a[100000];", ScriptError::kCannotCreate},  // beyond the element limit
      {"float a[2] = {1, 2, 3};", ScriptError::kTooManyInitValues},
      {"float a[2] = {1, , 2};", ScriptError::kEmptyOrArrayElement},
      {"float b[2]; float a[2] = {b, 1};", ScriptError::kEmptyOrArrayElement},
      {"float a [2];", ScriptError::kUnexpectedAfterDeclarator},
      {"float a] ;", ScriptError::kCloseBeforeOpen},
      {"float x; float y = x[0];", ScriptError::kBracketMisplaced},
      {"float b[2]; float y = b;", ScriptError::kWholeArrayMisused},
  };
  trx_test::expectScriptErrors(cases);
}

TEST(ScriptLanguage, FunctionsTheirArgumentsAndResults) {
  ScriptRun s;
  s.run(
      "float twice(float x) { x * 2; }"
      "float a = twice(3); float b = twice(twice(1.5)) + 1;");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  EXPECT_EQ(s.f("a"), 6.0f);
  // The body has no return, so its last expression is the result: the inner call gives 3, the
  // outer 6, and 1 is added afterwards.
  EXPECT_EQ(s.f("b"), 7.0f);
  // The function of an earlier section is known to the later ones.
  s.run(
      "int fact(int n) { if (n < 2) return 1; return n * fact(n - 1); }"
      "int f5 = fact(5); float c = twice(0.25);");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  // Every level of the recursion needs its own n, because n is multiplied by the result only after
  // the deeper call has returned: 5 * 4 * 3 * 2 * 1.
  EXPECT_EQ(s.i("f5"), 120);
  EXPECT_EQ(s.f("c"), 0.5f);
  // Mixed arguments, and a result converted to the caller's kind.
  s.run(
      "float mix(float u, int n,\n float v) { return u * n + v; } float m = mix(1.5, 2, 0.25);"
      "int mi = mix(1, 2, 0.75);");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  EXPECT_EQ(s.f("m"), 3.25f);
  // The function computes 1 * 2 + 0.75 = 2.75 in float; only the result is cut to 2 for the int
  // variable.
  EXPECT_EQ(s.i("mi"), 2);
  // Calls run before the statement's other operands are read.
  s.run("float g = 1; float bump(float v) { g = 10; return v; } float r = g + bump(0);");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  // bump sets g to 10 before g is read, so the sum is 10 + 0. Reading the operands from left to
  // right would give 1.
  EXPECT_EQ(s.f("r"), 10.0f);
}

TEST(ScriptLanguage, AFunctionWithoutReturnGivesItsResultRegister) {
  ScriptRun s;
  s.run("int last(int n) { if (n > 100) return 7; } int r = last(5); int r2 = last(500);");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  s.run("float noop(float x) { float y = x + 1; } float q = noop(2);");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  EXPECT_EQ(s.i("r"), 0);  // the false condition, left in int register 0
  EXPECT_EQ(s.i("r2"), 7);
  // The assignment in the body leaves 2 + 1 = 3 in the result register, so even a function that
  // ends with a declaration hands back a value.
  EXPECT_EQ(s.f("q"), 3.0f);
}

TEST(ScriptLanguage, CallerRegistersSurviveACall) {
  ScriptRun s;
  // The 2.5 waits in a register of the caller while g uses registers for its own 100 and a * 2. If
  // the call overwrote it, the sum would not be 2.5 + 2.
  s.run("float g(float a) { float t = 100; a * 2; } float r = (2.5) + g(1);");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  EXPECT_EQ(s.f("r"), 4.5f);
}

TEST(ScriptLanguage, CommentsQuotesAndStrangeCharactersAreLogged) {
  ScriptRun s;
  // None of the odd characters is an error: each is logged and skipped, and the declarations
  // around them still compile.
  s.run("int a = 1; // note\n/* two\nlines */ int b = 2; \"'? int c = 3;\x01\xE9 int d = 4;");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  EXPECT_EQ(s.i("b"), 2);
  EXPECT_EQ(s.i("d"), 4);
  EXPECT_TRUE(s.logged("Commented out 7 chars in line 1!")) << s.log.text();
  EXPECT_TRUE(s.logged("Commented out 15 chars in line 2!")) << s.log.text();
  EXPECT_TRUE(s.logged("oh, a constant integer array"));
  EXPECT_TRUE(s.logged("oh, an integer constant"));
  EXPECT_TRUE(s.logged("Conditional Operator not yet implemented. Line 3"));
  EXPECT_TRUE(s.logged("Ouch, read character 1 on line 3"));
  EXPECT_TRUE(s.logged("Ouch, read character 233 on line 3"));
  EXPECT_EQ(s.machine.line(), 3);
}

}  // namespace
}  // namespace script_language_test_cpp
