// The compiler: the numbered errors, what a failed section leaves behind, the listing, sections
// that share variables and functions, and the bounds every input is held to.
#include <gtest/gtest.h>

#include <string>

#include "KeyWordMan.h"
#include "ScriptError.h"
#include "ScriptTestSupport.h"

namespace script_compiler_test_cpp {
namespace {

using trx_test::ScriptRun;
namespace E = ScriptError;

namespace {

// Builds scripts long or deep enough to reach the compiler's limits; a count of 0 or less gives an
// empty string.
std::string repeat(const std::string& piece, int count) {
  std::string text;
  for (int k = 0; k < count; ++k) text += piece;
  return text;
}

}  // namespace

TEST(ScriptCompiler, ErrorCodes) {
  // Every case starts with the same declarations, so that each script fails on its own fault.
  const std::string prelude = "float a = 1; float b; int i; int x; ";
  // Some cases lean on the prelude: "float b;" fails because b is already declared there, and "y =
  // 1;" because y is not. Others sit just past a limit: the 126 repeats of "1 + " make 127
  // operands, one more than StatementsUpToTheEntryLimitCompile accepts, and the long name in
  // "float abcdefghij..." has 32 characters.
  const trx_test::ScriptErrorCase cases[] = {
      {"if ((a)) x = 1;", E::kBadConditionParen},
      {"if a) x = 1;", E::kBadConditionParen},
      {"float f(float p) { p; } float g(float q) { q; }", E::kSecondFunction},
      {"float f() { a; }", E::kBadFunctionArguments},
      {"float f(float p[2]) { a; }", E::kBadFunctionArguments},
      {"float f(float p; ) { a; }", E::kBadFunctionArguments},
      {"const c = 1;", E::kNoKind},
      {"string s;", E::kCannotCreate},
      {"string s[2];", E::kCannotCreate},
      {"for (i = 0; i < 3; i = i + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1) "
       "x++;",
       E::kIncrementTooLong},
      {"x = " + repeat("1 + ", 126) + "1;", E::kStatementTooLong},
      {"{ x = 1; ?>", E::kSectionEndInside},
      {"x = 1 ?>", E::kSectionEndInside},
      {"x = (1", E::kSectionEndInside},
      {"}", E::kUnmatchedBrace},
      {"else x = 1;", E::kElseWithoutIf},
      {"x = a ! b;", E::kBangAfterOperand},
      {"for (;;) { break }", E::kBreakWithoutSemicolon},
      {"break;", E::kBreakOutsideBody},
      {"if (1) break;", E::kBreakOutsideLoop},
      {"for (;;) { float h(float z) { break; } }", E::kBreakOutsideLoop},
      {"return 1;", E::kReturnOutsideFunction},
      {"x = nothing(1);", E::kUnknownFunction},
      {"x = abs((1));", E::kSecondParen},
      {"x = abs(1, 2);", E::kArgumentCount},
      {"x = abs();", E::kArgumentCount},
      {"x = main(1);", E::kArgumentCount},
      {"string sf(float p) { p; } x = sf(1);", E::kUnknownSignatureLetter},
      {"x = +1;", E::kUnaryPlus},
      {"x = * 2;", E::kStarWithoutLeft},
      {"x = / 2;", E::kSlashWithoutLeft},
      {"= 3;", E::kAssignWithoutLeft},
      {"5 = x;", E::kAssignNeedsTarget},
      {"abs(1) = 3;", E::kAssignNeedsTarget},
      {"(x) += 3;", E::kAssignNeedsTarget},
      {"5++;", E::kPostfixNeedsTarget},
      {"x = 5 (1);", E::kParenAfterOperand},
      {"x = 1);", E::kCloseParenOutside},
      {"x = 1];", E::kCloseBracketOutside},
      {"x = (1;", E::kSemicolonInside},
      {"x = 1, 2;", E::kCommaOutsideList},
      {"x = {1};", E::kOpenBraceInExpression},
      {"x = (1 };", E::kCloseBraceInExpression},
      {"x = 5 .a;", E::kDotOutsidePath},
      {"x = float y;", E::kTypeWordNotFirst},
      {"float;", E::kTypeWordNoBlank},
      {"float c.d;", E::kPathInDeclaration},
      {"float b;", E::kAlreadyDeclared},
      {"x = 1.2.3;", E::kSecondDecimalPoint},
      {"x = 5f;", E::kFloatSuffixOnInt},
      {"int 5;", E::kNumberAfterName},
      {"float ++c;", E::kDeclaratorAfterPrefix},
      {"++if (1) x = 2;", E::kKeywordAfterPrefix},
      {"x = if;", E::kKeywordInExpression},
      {"x = ();", E::kEmptyParentheses},
      {"x = [1];", E::kBracketMisplaced},
      {"x = 1 + ;", E::kMissingOperand},
      {"x = -;", E::kMissingOperand},
      {"y = 1;", E::kUnknownName},
      {"float c d;", E::kUnexpectedAfterDeclarator},
      {"float c, ;", E::kUnexpectedAfterDeclarator},
      {"float abcdefghijabcdefghijabcdefghijkl;", E::kTokenTooLong},
      {"x = 123456789012345678901234567890123456789012345678901234567890123456;", E::kTokenTooLong},
      {"x = " + repeat("(", 100) + "1" + repeat(")", 100) + ";", E::kNestingTooDeep},
      {"x = " + repeat("abs(", 100) + "1" + repeat(")", 100) + ";", E::kNestingTooDeep},
  };
  for (const trx_test::ScriptErrorCase& c : cases) {
    // Each case gets a machine of its own, because the prelude declares the same names every time
    // and would fail with kAlreadyDeclared on a machine that had seen it before.
    ScriptRun s;
    s.run(prelude + c.script);
    EXPECT_EQ(s.error(), c.code) << c.script << "\n" << s.log.text();
    EXPECT_TRUE(s.logged("Error in Line 1: Code " + std::to_string(c.code))) << c.script;
  }
}

TEST(ScriptCompiler, StatementsUpToTheEntryLimitCompile) {
  ScriptRun s;
  // 125 repeats and the last 1 make 126 operands, which is also the sum expected in x. One more
  // repeat gives the kStatementTooLong case of ErrorCodes.
  s.run("int x; x = " + repeat("1 + ", 125) + "1;");
  EXPECT_EQ(s.error(), 0) << s.log.text();
  EXPECT_EQ(s.i("x"), 126);
}

TEST(ScriptCompiler, AFailedSectionDoesNotRunAndIsSkippedToItsEnd) {
  ScriptRun s;
  const std::string text = "int x = 1;\nint y = ;\nx = 3; ?>\nafter=1";
  const std::int32_t used = s.run(text, 10);
  EXPECT_EQ(s.error(), E::kMissingOperand);
  EXPECT_TRUE(s.logged("Error in Line 11: Code -48")) << s.log.text();
  // The count includes the "?>" itself, even after an error, so the caller can go on with the text
  // that follows the section.
  EXPECT_EQ(used, std::int32_t(text.find("?>") + 2));
  // Line breaks in the skipped part still count: one lies before the error and one behind it,
  // which takes the line from 10 to 12.
  EXPECT_EQ(s.machine.line(), 12);
  // The variables declared before the error stay, but nothing ran.
  EXPECT_EQ(s.i("x"), 0);
  // A later section compiles and runs normally, at the top level again.
  s.run("{ float inner; float broken = ; ?>");
  // This error struck inside an open block. The block's variable must be released all the same, or
  // the next section could neither declare inner again nor start at the top level.
  EXPECT_EQ(s.error(), E::kMissingOperand);
  EXPECT_EQ(s.machine.variables().find("inner"), nullptr);
  s.run("x = 5; float inner = 2;");
  EXPECT_EQ(s.error(), 0);
  EXPECT_EQ(s.i("x"), 5);
}

TEST(ScriptCompiler, ConsumesTheSectionUpToItsEndAndCountsLines) {
  ScriptRun s;
  const std::string text = "int a = 1;\r\nint b = 2;\n\r?>\nrest";
  EXPECT_EQ(s.run(text, 7), std::int32_t(text.find("?>") + 2));
  EXPECT_EQ(s.error(), 0);
  EXPECT_EQ(s.machine.line(), 9);
  // Without "?>" the section runs to the end of the text; a NUL ends it too.
  EXPECT_EQ(s.run("a = 4;", 1), 6);
  EXPECT_EQ(s.i("a"), 4);
  // The explicit length of 13 keeps the NUL and the text behind it in the string. Only the 6
  // characters before the NUL are consumed, and a stays 5 because the second assignment is never
  // reached.
  EXPECT_EQ(s.run(std::string("a = 5;\0a = 6;", 13), 1), 6);
  EXPECT_EQ(s.i("a"), 5);
  // A "?>" inside a comment ends nothing.
  EXPECT_EQ(s.run("/* ?> */ a = 7; ?>", 1), 18);
  EXPECT_EQ(s.i("a"), 7);
}

TEST(ScriptCompiler, ListingOfArrayInitialValues) {
  ScriptRun s;
  s.run("float a[3] = {1, 2, 3};");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  // The literals 1, 2 and 3 are ints, so the listing must show a conversion for each of them, from
  // int registers 3, 4 and 5, before the stores.
  const std::string& listing = s.machine.lastListing();
  // The values are moved into float registers 0 to 2, then stored element by element.
  EXPECT_NE(listing.find("\t 0 f<-i 3\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\t 1 f<-i 4\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\t 2 f<-i 5\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\t 0 Store f[i] 0\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\t 1 Store f[i] 0\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\t 2 Store f[i] 0\n"), std::string::npos) << listing;
  EXPECT_TRUE(s.logged("Array init with 3 arguments")) << s.log.text();
  EXPECT_TRUE(s.logged("\t 0 Store f[i] 0")) << "the listing goes to the log too";
  EXPECT_EQ(s.fAt("a", 2), 3.0f);
}

TEST(ScriptCompiler, ListingOfIfElse) {
  ScriptRun s;
  s.run("int c = 0; int x; if (c) x = 1; else x = 2;");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  const std::string& listing = s.machine.lastListing();
  // Each search starts at the previous hit, so the checks below test the order of the instructions
  // and not just their presence. A search from npos finds nothing, so one missing instruction
  // makes all later checks fail as well.
  const auto bne = listing.find("branch not equal/false");
  const auto firstStore = listing.find("Store i", bne);
  const auto marker = listing.find("Load #i", firstStore);
  const auto beq = listing.find("branch equal/true", marker);
  const auto secondStore = listing.find("Store i", beq);
  EXPECT_NE(bne, std::string::npos) << listing;
  EXPECT_NE(firstStore, std::string::npos) << listing;
  EXPECT_NE(marker, std::string::npos) << listing;
  EXPECT_NE(beq, std::string::npos) << listing;
  EXPECT_NE(secondStore, std::string::npos) << listing;
  // c is 0, so the first branch skips the store of 1 and the else part runs.
  EXPECT_EQ(s.i("x"), 2);
  EXPECT_TRUE(s.logged("if not taken branches")) << s.log.text();
}

TEST(ScriptCompiler, SectionsShareVariablesAndFunctionsButRunOnlyTheirOwnCode) {
  ScriptRun s;
  // runs is incremented once here. If the next section ran the earlier code again, the declaration
  // would set it to 0 and the increment to 1, so h below is what shows the new section's own code
  // at work.
  s.run("int runs = 0; runs++; float half(float v) { v / 2; }");
  ASSERT_EQ(s.error(), 0) << s.log.text();
  s.run("float h = half(5); float g(float w) { w; }");  // one function per section
  ASSERT_EQ(s.error(), 0) << s.log.text();
  EXPECT_EQ(s.i("runs"), 1);
  // The int argument 5 arrives in the float parameter v, so v / 2 is a float division and gives
  // 2.5, not 2.
  EXPECT_EQ(s.f("h"), 2.5f);
}

TEST(ScriptCompiler, AFunctionWhoseDefinitionFailedCannotBeCalled) {
  ScriptRun s;
  // The error comes after the function's name and arguments were read, so the name must be
  // withdrawn again; otherwise the next section could call a body that is only partly compiled.
  s.run("float f(float q) { q = q + ; }");
  EXPECT_EQ(s.error(), E::kMissingOperand);
  s.run("float r = f(1);");
  EXPECT_EQ(s.error(), E::kUnknownFunction);
  // Failing in the argument list leaves nothing behind either.
  s.run("float g(float u, int) { u; }");
  EXPECT_EQ(s.error(), E::kBadFunctionArguments);
  s.run("float r2 = g(1, 2);");
  EXPECT_EQ(s.error(), E::kUnknownFunction);
}

TEST(ScriptCompiler, FunctionsTakeAtMost15Arguments) {
  std::string args15, args16, call15;
  // args15 declares p0 to p14 and args16 adds p15, one over the limit; call15 passes the values 0
  // to 14, so each parameter receives its own number.
  for (int k = 0; k < 16; ++k) {
    const std::string arg = "float p" + std::to_string(k);
    if (k < 15) args15 += (k ? ", " : "") + arg;
    args16 += (k ? ", " : "") + arg;
    if (k < 15) call15 += std::string(k ? ", " : "") + std::to_string(k);
  }
  ScriptRun s;
  s.run("float wide(" + args16 + ") { p0; }");
  EXPECT_EQ(s.error(), E::kBadFunctionArguments);
  ScriptRun t;
  // p14 + p1 is 14 + 1 = 15. Reading the last parameter shows that the fifteenth argument really
  // arrives, and p1 that the order is kept.
  t.run("float wide(" + args15 + ") { p14 + p1; } float r = wide(" + call15 + ");");
  EXPECT_EQ(t.error(), 0) << t.log.text();
  EXPECT_EQ(t.f("r"), 15.0f);
}

TEST(ScriptCompiler, TheInstructionArrayIsBoundedForTheWholeText) {
  ScriptRun s;
  // About four instructions per statement: this overruns the 32768 instructions.
  s.run("int x; " + repeat("x = 1; ", 9000));
  EXPECT_EQ(s.error(), E::kCodeFull);
  EXPECT_TRUE(s.logged("exceeds 32768 instructions")) << s.log.text();
  // A short section cannot succeed either: the array serves all sections of the machine and the
  // failed one does not give its space back.
  s.run("x = 2;");
  EXPECT_EQ(s.error(), E::kCodeFull);
  // x was declared before the overflow and can still be read, but neither section ran, so it holds
  // 0.
  EXPECT_EQ(s.i("x"), 0);
}

TEST(ScriptCompiler, EmptySectionsCountAgainstTheInstructionArray) {
  // Each section ends with an end of line; once the array is full every later section, however
  // short, is refused and skipped to its end.
  ScriptRun s;
  std::int32_t refused = 0;
  // One instruction per section fills the array after kCodeSize rounds; the 50 rounds beyond it
  // must be refused.
  for (std::int32_t k = 0; k < ScriptMachine::kCodeSize + 50; ++k) {
    // Odd rounds pass the 2 characters of "?>", even ones 4 with a blank and a line break. The
    // count must be right for refused sections too, or a caller would lose its place in the text.
    ASSERT_EQ(s.run(k % 2 ? "?>" : " \n?>"), k % 2 ? 2 : 4) << k;
    if (s.error() == E::kCodeFull) ++refused;
  }
  // Refused sections add nothing, so the count stops exactly at the capacity.
  EXPECT_EQ(s.machine.codeCount(), ScriptMachine::kCodeSize);
  EXPECT_EQ(refused, 50);
  EXPECT_TRUE(s.logged("Code -20")) << "the refusal is logged like a compile error";
}

TEST(ScriptCompiler, ANulEndsTheSectionWhereTheCompilerReachesIt) {
  struct Case {
    std::string section;
    std::int32_t consumed;
    std::int32_t x;
  };
  using namespace std::string_literals;
  // The s suffix keeps what follows the NUL in the string; a plain C string would be cut there and
  // the test would prove nothing. Each expected count is the position of the NUL: 10, 21 and 18
  // characters. The statement before it still runs, even when the comment was left open.
  const Case cases[] = {
      {"int x = 3;\0?> x = 5; ?>"s, 10, 3},           // the NUL is the end of the text
      {"int x = 4; // comment\0 x = 6; ?>"s, 21, 4},  // also inside a line comment
      {"int x = 7; /* open\0 */ x = 8; ?>"s, 18, 7},  // and an open block comment
  };
  for (const Case& c : cases) {
    ScriptRun s;
    EXPECT_EQ(s.run(c.section), c.consumed) << c.section;
    EXPECT_EQ(s.i("x"), c.x) << c.section;
  }
  ScriptRun failed;
  // "int 5;" fails after 6 characters; the "?>" behind the NUL must not be taken as the end of the
  // section.
  EXPECT_EQ(failed.run("int 5;\0?>"s), 6) << "a failed section is skipped up to the NUL";
}

TEST(ScriptCompiler, FunctionsLeaveTheKeywordManagerWithTheirMachine) {
  trx_test::LogCapture log;
  // Declared outside the block so that it outlives both machines and its list can still be checked
  // after they are gone.
  trx_test::TestKeyWords keywords;
  {
    ScriptMachine outer(keywords);
    outer.compileAndRun("float f(float v) { v + 1; }", 1);
    {
      // A state loaded from inside a script reads its text with a machine of its own.
      ScriptMachine inner(keywords);
      // Both machines share one keyword manager, so the inner one can call f, which the outer one
      // compiled and still owns.
      inner.compileAndRun("float g(float v) { v * 3; } float r = f(1);", 1);
      EXPECT_EQ(inner.lastError(), 0) << log.text();
    }
    ASSERT_NE(keywords.functions(), nullptr);
    EXPECT_STREQ(keywords.functions()->name, "f");  // g went with its machine
    // f is still callable after the inner machine's end, while g must be unknown: its code went
    // with that machine, and a record left behind would point to nothing.
    outer.compileAndRun("float r = f(2); float s = g(1);", 1);
    EXPECT_EQ(outer.lastError(), E::kUnknownFunction);
  }
  // The last machine gone, the manager is cleared, "main" included.
  EXPECT_EQ(keywords.functions(), nullptr);
}

}  // namespace
}  // namespace script_compiler_test_cpp
