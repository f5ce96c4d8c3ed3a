#pragma once
// ScriptCompiler: compiles one script section of a preset text into threaded code appended to
// its ScriptMachine. It reads the text character by character (`Compile_Scope`), collects each
// statement's operands and operators in the PreCode list of its ScriptCodeWriter and has the
// writer emit them at every statement end; if, else, for, break, return, blocks, function
// definitions, calls, array initial values and object paths are compiled here, with the jumps
// they need patched once their targets are known.
//
// A section ends at "?>" on its top level or at the end of the text. Every compile error
// answers its negative ScriptError code at once through all nested compiles; the section is
// then not run. Nesting of parentheses, calls and bodies is limited (kMaxNesting) so that no
// input can exhaust the stack.
//
// The statements, expressions and control flow are in ScriptCompiler.cpp; calls, function
// definitions and object paths in ScriptCompilerCalls.cpp.
//
// Thread: made per section by ScriptMachine::compileAndRun, on the thread that reads the text.
#include <cstdint>
#include <string_view>

#include "ScriptCodeWriter.h"
#include "ScriptSource.h"

class KeyWordMan;
class ScriptMachine;
struct AM_Symbol;

class ScriptCompiler {
 public:
  static constexpr std::int32_t kMaxNesting = 64;
  static constexpr std::int32_t kMaxIncrement = 64;  // characters of a for loop's increment

  ScriptCompiler(ScriptMachine& machine, KeyWordMan& keywords, std::string_view text,
                 std::int32_t line);

  // Compiles the whole section (mode 0). Answers the position behind its "?>" (or the text
  // length), or a negative ScriptError code.
  std::int32_t compileSection();
  // The line reached.
  std::int32_t line() const { return mWriter.line; }
  // The furthest position of the section text the compile read (for resuming after an error).
  std::int32_t position() const { return mSource.furthest(); }
  // After a failed compile: a function whose definition did not complete is taken off the
  // keyword manager (its code is unfinished and must never be called).
  void discardIncompleteFunction();

 private:
  enum class Mode : std::int32_t {
    Section = 0,
    Body = 1,
    FunctionArgs = 2,
    Index = 3,
    Parens = 4,
    InitList = 6,
    CallArgs = 7,
  };

  struct Frame {
    Mode mode = Mode::Section;
    ResultDescription* results = nullptr;
    std::int32_t listCapacity = 0;  // described list elements (init values, call arguments)
    std::int32_t firstEntry = 0;
    std::int32_t depthAtEntry = 0;
    bool expressionOnly = false;  // the expression of a return
    bool done = false;            // a Body frame reached its end
    // The statement being read.
    bool declaring = false;
    bool expectDeclarator = false;
    std::int32_t declKind = -1;  // 0 float, 1 int, 18 string
    bool prefixPending = false;
    // The previous statement was an if: its condition register for an "else".
    bool previousIf = false;
    std::int32_t ifRegister = 0;
    std::int32_t listCount = 0;  // list elements completed
  };

  std::int32_t compileScope(std::int32_t p, Mode mode, ResultDescription* results,
                            std::int32_t listCapacity = 0, bool expressionOnly = false);
  std::int32_t scopeLoop(std::int32_t p, Frame& f);

  std::int32_t handleName(Frame& f, std::int32_t p);
  std::int32_t handleKeyword(Frame& f, std::string_view word, std::int32_t q);
  std::int32_t handleTypeWord(Frame& f, std::string_view word, std::int32_t q);
  std::int32_t handleDeclarator(Frame& f, std::string_view word, std::int32_t q);
  std::int32_t handleOperand(Frame& f, std::string_view word, std::int32_t q);
  std::int32_t handleNumber(Frame& f, std::int32_t p);
  std::int32_t handleOperator(Frame& f, std::int32_t p);
  std::int32_t handleOpenParen(Frame& f, std::int32_t p);
  std::int32_t closeList(Frame& f, std::int32_t p);
  std::int32_t handleComma(Frame& f, std::int32_t p);
  std::int32_t openBlock(Frame& f, std::int32_t p);
  std::int32_t closeBlock(Frame& f, std::int32_t p);
  std::int32_t endStatement(Frame& f, std::int32_t p);
  std::int32_t endOfSection(Frame& f, std::int32_t p, std::int32_t consumed);

  std::int32_t setBinary(Frame& f, std::int32_t p, std::uint8_t opcode, bool assignment);
  std::int32_t setPrefix(Frame& f, std::int32_t p, std::uint8_t opcode);
  std::int32_t incrementOrDecrement(Frame& f, std::int32_t p, bool increment);

  std::int32_t compileIf(Frame& f, std::int32_t p);
  std::int32_t compileElse(Frame& f, std::int32_t p);
  std::int32_t compileFor(Frame& f, std::int32_t p);
  std::int32_t compileBreak(Frame& f, std::int32_t p);
  std::int32_t compileReturn(Frame& f, std::int32_t p);
  std::int32_t compileFunction(Frame& f, std::string_view name, std::int32_t q);
  std::int32_t compileFunctionArgs(AM_Symbol& symbol, std::int32_t p);
  std::int32_t compileArraySize(std::int32_t p, std::int32_t& size);
  std::int32_t compileArrayInit(ScriptVariable& array, std::int32_t p);
  std::int32_t compileCall(Frame& f, std::string_view name, std::int32_t q);
  std::int32_t compilePath(Frame& f, std::string_view first, std::int32_t q);
  std::int32_t compileMethodCall(Frame& f, const char* path, const std::int8_t* indexRegisters,
                                 std::int32_t p);
  // Emits a prepared call instruction and makes its result register the statement's operand;
  // 0 or a negative error.
  std::int32_t emitCall(Frame& f, ByteCode& code, char result, std::int32_t floatRegister,
                        std::int32_t intRegister);
  std::int32_t compileArguments(std::int32_t p, const char* letters, std::int32_t count,
                                std::int32_t& floatRegister, std::int32_t& intRegister);
  std::int32_t compileIncrement(std::string_view text);

  // Helpers.
  char at(std::int32_t p) const { return mSource.at(p); }
  bool statementInProgress(const Frame& f);
  void endOfStatementState(Frame& f);
  std::int32_t patchJump(std::int32_t at);
  ResultDescription* bodyResults();

  ScriptMachine& mMachine;
  KeyWordMan& mKeywords;
  ScriptCodeWriter mWriter;
  ScriptSource mSource;
  std::int32_t mNesting = 0;

  bool mInFunction = false;
  bool mInLoop = false;
  AM_Symbol* mFunction = nullptr;  // the function defined in this section
  bool mFunctionListed = false;    // on the keyword manager's list
  bool mFunctionComplete = false;
  ResultDescription mFunctionResult[2];
};
