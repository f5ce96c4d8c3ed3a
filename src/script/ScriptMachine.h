#pragma once
// ScriptMachine: compiles and runs the script sections ("<?" ... "?>") of one preset text.
//
// The preset text reader makes one machine when it meets the first section of a text, hands it
// every section in turn and destroys it when the text has been read:
//
//   std::optional<ScriptMachine> machine;            // per preset text
//   ...at "<?":
//   if (!machine) machine.emplace(paramKeyWords);
//   const int32_t used = machine->compileAndRun(std::string_view(rest, restLength), line);
//   line = machine->line();                           // reading resumes behind `used` chars
//   ...after the last line: machine.reset();         // reports the variables and releases all
//
// Each section is compiled completely into threaded code (ScriptCompiler) appended to the
// machine's instruction array, and run at once when it compiled without error. Variables,
// functions and code of one section stay available to the later sections of the same text.
//
// Running: the run loop starts one chain per statement; a chain is a dispatch loop that calls
// each instruction's handler until one ends the chain (every statement ends in an "end of line"
// instruction). A section stops after 100000 chains ("stopped machine after 100000 instruction
// chains"); calls of script functions count into the same counter and nest at most
// kMaxCallDepth deep; a preset text as a whole runs at most kMaxTextChains chains.
//
// Units: registers and variable stores hold 32-bit floats and ints; code positions are indices
// into the instruction array.
//
// Thread: a machine belongs to the thread that reads the preset text (the thread that restores
// a state or loads a preset); nothing in it is locked and it is never shared. The keyword
// manager it compiles against must outlive it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ScriptOpcode.h"
#include "ScriptVariable.h"

class ExpScope;
class KeyWordMan;

class ScriptMachine {
 public:
  static constexpr std::int32_t kCodeSize = 32768;     // instructions for the whole text
  static constexpr std::int32_t kRegisterCount = 128;  // float and int registers each
  static constexpr std::int32_t kMaxChains = 100000;   // per section
  static constexpr std::int32_t kMaxTextChains = 1000000;
  static constexpr std::int32_t kMaxCallDepth = 128;  // nested calls of script functions

  explicit ScriptMachine(KeyWordMan& keywords);
  // Reports and releases (reportAndRelease) unless that was done already.
  ~ScriptMachine();
  ScriptMachine(const ScriptMachine&) = delete;
  ScriptMachine& operator=(const ScriptMachine&) = delete;

  // The reader's entry. `section` is the text behind "<?" (it may run on to the end of the
  // preset text; a NUL ends it too), `line` the line number of that point. Compiles the section
  // and, when that succeeded, runs it. Answers the number of characters consumed: the section
  // up to and including its "?>", or all of it when it has none. A section with a compile error
  // logs "Error in Line %d: Code %d", is not run, and is skipped up to its "?>" all the same.
  // Every section takes at least one instruction (its end of line), so once the text's
  // instruction array is full even empty sections are refused with ScriptError::kCodeFull.
  // The work is linear in the characters consumed: nothing past them is read.
  std::int32_t compileAndRun(std::string_view section, std::int32_t line);
  // The line number reached by the last compileAndRun (the reader continues with it).
  std::int32_t line() const { return mLine; }
  // The compile error of the last section (a ScriptError code), or 0.
  std::int32_t lastError() const { return mLastError; }
  // The listing of the last section's instructions (also written to the log), one line each.
  const std::string& lastListing() const { return mLastListing; }

  // Writes every variable to the log ("x = 2", "f = 3.50", one line per array element), frees
  // the variables and scope objects, and takes this machine's functions off the keyword
  // manager; when no other machine uses the manager, its clear operation runs. Runs once.
  void reportAndRelease();

  // ---- For the instruction handlers ----
  float* floatRegisters() { return mFloatRegisters; }
  std::int32_t* intRegisters() { return mIntRegisters; }
  std::int32_t& instructionPointer() { return mInstructionPointer; }
  ScriptVariableTable& variables() { return mVariables; }
  const ScriptVariableTable& variables() const { return mVariables; }
  KeyWordMan& keywords() { return mKeywords; }
  // "JSR": runs the script function of the call and continues behind it. False when the run
  // has to stop (call nesting too deep).
  bool callScriptFunction(const ByteCode& call);
  // `inst_objectFunc`: runs the object method of the call and continues behind it.
  bool callObjectMethod(const ByteCode& call);
  // An integer division or remainder by zero (it gives 0): logged once per section run.
  void noteDivisionByZero();

  // ---- For the compiler ----
  std::int32_t codeCount() const { return mCodeCount; }
  // Appends an instruction; answers its index, or -1 when the array is full. The last slot is
  // kept for the "end of line" that closes a section.
  std::int32_t appendCode(const ByteCode& code);
  ByteCode& codeAt(std::int32_t index) { return mCode[std::size_t(index)]; }
  const ByteCode& codeAt(std::int32_t index) const { return mCode[std::size_t(index)]; }
  // Scopes: entering raises the depth and the scope object's nesting; leaving runs the scope
  // object's leave, releases the variables declared at the depth, and lowers the depth.
  void enterScope();
  void leaveScope();
  std::int32_t scopeDepth() const { return mScopeDepth; }

 private:
  void run(std::int32_t first, std::int32_t end);
  void runChain();
  // True once the section ran more than kMaxChains chains, logged as "<stopping> after ...".
  bool overChainLimit(const char* stopping) const;
  void writeListing(std::int32_t first, std::int32_t end);
  std::int32_t skipToSectionEnd(std::string_view section, std::int32_t from);
  // The first NUL at or after from, or the end of the section.
  static std::size_t sectionEnd(std::string_view section, std::size_t from);

  KeyWordMan& mKeywords;
  ExpScope* mScope = nullptr;
  std::int32_t mScopeDepth = 0;
  ScriptVariableTable mVariables;

  std::int32_t mInstructionPointer = 0;
  std::int32_t mChainCounter = 0;
  std::int64_t mTextChains = 0;
  std::int32_t mCallDepth = 0;
  bool mStopped = false;  // a failure that ends the whole section's run
  bool mDivisionNoted = false;

  std::vector<ByteCode> mCode;  // mCodeCount instructions, then the stop of the last section
  std::int32_t mCodeCount = 0;

  // Registers, with room behind them so that no handler can index outside, whatever the
  // register numbers in its instruction.
  static constexpr std::int32_t kRegisterRoom = 256 + 16;
  float mFloatRegisters[kRegisterRoom] = {};
  std::int32_t mIntRegisters[kRegisterRoom] = {};

  // Save areas of nested calls: the caller's registers below the call's argument registers.
  struct CallFrame {
    float floats[kRegisterCount];
    std::int32_t ints[kRegisterCount];
    float floatArguments[16];
    std::int32_t intArguments[16];
  };
  std::unique_ptr<CallFrame[]> mCallFrames;

  std::int32_t mLine = 0;
  std::int32_t mLastError = 0;
  std::string mLastListing;
  bool mReleased = false;
};
