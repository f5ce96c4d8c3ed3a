#include "ScriptMachine.h"

#include <exception>

#include "AMM_ObjectAccessor.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "ExpScope.h"
#include "KeyWordMan.h"
#include "ScriptCompiler.h"
#include "ScriptError.h"

namespace Op = ScriptOp;

ScriptMachine::ScriptMachine(KeyWordMan& keywords) : mKeywords(keywords) {
  mKeywords.attachMachine();
  mScope = new ExpScope(this, 1);
}

ScriptMachine::~ScriptMachine() { reportAndRelease(); }

std::int32_t ScriptMachine::appendCode(const ByteCode& code) {
  // The last slot stays free for the "end of line" that closes a section.
  if (mCodeCount >= kCodeSize - 1) return -1;
  mCode.resize(std::size_t(mCodeCount));
  mCode.push_back(code);
  return mCodeCount++;
}

void ScriptMachine::enterScope() {
  ++mScopeDepth;
  if (!mScope) mScope = new ExpScope(this, 0);
  mScope->enter();
}

void ScriptMachine::leaveScope() {
  if (mScope && !mScope->leave()) {
    ExpScope* gone = mScope;
    mScope = gone->next;
    delete gone;
  }
  mVariables.releaseDepth(std::uint32_t(mScopeDepth));
  --mScopeDepth;
}

std::int32_t ScriptMachine::compileAndRun(std::string_view section, std::int32_t line) {
  // A NUL ends the section where the compiler reaches it: the text behind "<?" may run on to the
  // end of a long preset text, which no section may scan ahead.
  if (mReleased) return std::int32_t(sectionEnd(section, 0));
  mLine = line;
  mLastError = 0;
  mLastListing.clear();
  mCode.resize(std::size_t(mCodeCount));  // drop the stop of the previous section
  const std::int32_t first = mCodeCount;
  const std::int32_t depthAtStart = mScopeDepth;
  if (mCodeCount >= kCodeSize) {
    // Not even the end of line of an empty section fits any more.
    mLastError = ScriptError::kCodeFull;
    AM_STD::debugPrintf("Error in Line %d: Code %d\n", mLine, mLastError);
    return skipToSectionEnd(section, 0);
  }

  std::int32_t consumed = 0;
  std::int32_t failedAt = -1;
  {
    ScriptCompiler compiler(*this, mKeywords, section, line);
    try {
      consumed = compiler.compileSection();
    } catch (const char* text) {
      // An assertion of a lower layer (out of memory): the section is refused like bad input.
      AM_STD::debugPrintf("ERROR: script section refused: %s\n", text);
      consumed = ScriptError::kCannotCreate;
    } catch (const std::exception& e) {
      AM_STD::debugPrintf("ERROR: script section refused: %s\n", e.what());
      consumed = ScriptError::kCannotCreate;
    }
    mLine = compiler.line();
    if (consumed < 0) {
      mLastError = consumed;
      failedAt = compiler.position();
      AM_STD::debugPrintf("Error in Line %d: Code %d\n", mLine, consumed);
      compiler.discardIncompleteFunction();
    }
  }
  if (mLastError < 0) {
    // Scopes the section opened and did not close are left, so that later sections start at the
    // top level again; the code written so far is never run.
    while (mScopeDepth > depthAtStart) leaveScope();
    return skipToSectionEnd(section, failedAt);
  }

  ByteCode endOfLine;
  endOfLine.type = kByteCodeControl;
  endOfLine.opcode = Op::kEndOfLine;
  endOfLine.operand = mLine;
  endOfLine.handler = scriptEmptyHandler;
  mCode.push_back(endOfLine);  // the slot kept free by appendCode
  ++mCodeCount;
  ByteCode stop;
  stop.type = kByteCodeControl;
  stop.opcode = Op::kStop;
  mCode.push_back(stop);  // not counted: the next section writes over it

  writeListing(first, mCodeCount);
  if (mTextChains >= kMaxTextChains) {
    AM_STD::debugPrintf("stopped machine: this preset text has run %d instruction chains\n",
                        kMaxTextChains);
  } else {
    try {
      run(first, mCodeCount);
    } catch (const char* text) {
      // An object accessor (another layer's code) failed an assertion: this section stops.
      AM_STD::debugPrintf("stopped machine: %s\n", text);
      mTextChains += mChainCounter;
    } catch (const std::exception& e) {
      AM_STD::debugPrintf("stopped machine: %s\n", e.what());
      mTextChains += mChainCounter;
    }
  }
  return consumed;
}

std::size_t ScriptMachine::sectionEnd(std::string_view section, std::size_t from) {
  while (from < section.size() && section[from] != '\0') ++from;
  return from;
}

std::int32_t ScriptMachine::skipToSectionEnd(std::string_view section, std::int32_t from) {
  // Resume behind the failed section's "?>", so the rest of the script is not read as
  // parameter lines.
  std::size_t p = from < 0 ? 0 : std::size_t(from);
  if (p > section.size()) p = section.size();
  // The compile stopped on the line it was reading; count the line breaks passed from there.
  while (p < section.size() && section[p] != '\0') {
    const char c = section[p];
    if (c == '?' && p + 1 < section.size() && section[p + 1] == '>') return std::int32_t(p + 2);
    if (c == '\r' || c == '\n') {
      const char n = p + 1 < section.size() ? section[p + 1] : '\0';
      p += ((c == '\r' && n == '\n') || (c == '\n' && n == '\r')) ? 2 : 1;
      ++mLine;
      continue;
    }
    ++p;
  }
  return std::int32_t(p);
}

void ScriptMachine::writeListing(std::int32_t first, std::int32_t end) {
  char line[128];
  for (std::int32_t k = first; k < end; ++k) {
    const ByteCode& c = mCode[std::size_t(k)];
    if (c.opcode == Op::kEndOfLine)
      AM_STD::sprintf(line, "%d:\t eol\n", k);
    else if (c.opcode >= Op::kBranch && c.opcode <= Op::kBranchFalse)
      AM_STD::sprintf(line, "%d:\t %s %d (%d)\n", k, scriptOpcode(c.opcode).name, c.operand,
                      k + c.operand);
    else
      AM_STD::sprintf(line, "%d:\t %d %s %d\n", k, std::int32_t(c.destination),
                      scriptOpcode(c.opcode).name, std::int32_t(c.source));
    mLastListing += line;
    AM_STD::debugPrintf("%s", line);
  }
}

void ScriptMachine::runChain() {
  // The dispatch loop: one handler call per instruction, until one ends the chain.
  for (;;) {
    if (mInstructionPointer < 0 || mInstructionPointer >= std::int32_t(mCode.size())) return;
    const ByteCode& code = mCode[std::size_t(mInstructionPointer)];
    if (!code.handler || !code.handler(*this, code)) return;
  }
}

bool ScriptMachine::overChainLimit(const char* stopping) const {
  if (mChainCounter <= kMaxChains) return false;
  AM_STD::debugPrintf("%s after %d instruction chains\n", stopping, kMaxChains);
  return true;
}

void ScriptMachine::run(std::int32_t first, std::int32_t end) {
  mChainCounter = 0;
  mCallDepth = 0;
  mStopped = false;
  mDivisionNoted = false;
  for (mInstructionPointer = first; mInstructionPointer < end;) {
    if (!mCode[std::size_t(mInstructionPointer)].handler) {
      AM_STD::debugPrintf("stopped machine after missing callback in %d\n", mInstructionPointer);
      break;
    }
    runChain();
    ++mChainCounter;
    if (mStopped) break;
    if (overChainLimit("stopped machine")) break;
    ++mInstructionPointer;
  }
  mTextChains += mChainCounter;
  mInstructionPointer = end;
}

bool ScriptMachine::callScriptFunction(const ByteCode& call) {
  const AM_Symbol* symbol = call.symbol;
  if (!symbol || mStopped) return false;
  if (mCallDepth >= kMaxCallDepth) {
    AM_STD::debugPrintf("ERROR: script functions nested deeper than %d calls, stopped machine\n",
                        kMaxCallDepth);
    mStopped = true;
    return false;
  }
  if (!mCallFrames) mCallFrames.reset(new CallFrame[kMaxCallDepth]);
  CallFrame& frame = mCallFrames[std::size_t(mCallDepth)];
  const std::int32_t dst = call.destination < kRegisterCount ? call.destination : kRegisterCount;
  const std::int32_t src = call.source < kRegisterCount ? call.source : kRegisterCount;
  for (std::int32_t k = 0; k < dst; ++k) frame.floats[k] = mFloatRegisters[k];
  for (std::int32_t k = 0; k < src; ++k) frame.ints[k] = mIntRegisters[k];

  // Arguments into the argument variables, whose values are kept for the way back (a function
  // calling itself keeps its arguments across the inner call).
  const std::int32_t letters =
      symbol->letterCount < AM_Symbol::kMaxLetters ? symbol->letterCount : AM_Symbol::kMaxLetters;
  std::int32_t nextFloat = call.destination;
  std::int32_t nextInt = call.source;
  for (std::int32_t k = 1; k < letters; ++k) {
    const ScriptVariable* v = symbol->arguments[k];
    const char letter = symbol->signature[k];
    if (!v) continue;
    if (letter == 'F') {
      frame.floatArguments[k] = mVariables.floatValue(v->slot);
      mVariables.setFloat(v->slot, mFloatRegisters[nextFloat++]);
    } else if (letter == 'I') {
      frame.intArguments[k] = mVariables.intValue(v->slot);
      mVariables.setInt(v->slot, mIntRegisters[nextInt++]);
    } else {
      AM_STD::debugPrintf("ERROR: unknown ObjFunc Attribute '%c' on execution\n", letter);
    }
  }

  ++mCallDepth;
  const std::int32_t returnTo = mInstructionPointer;
  const auto size = std::int32_t(mCode.size());
  mInstructionPointer = symbol->value;
  for (;;) {
    if (mInstructionPointer < 0 || mInstructionPointer >= size) break;
    const ByteCode& code = mCode[std::size_t(mInstructionPointer)];
    if (code.opcode == Op::kRts) break;
    if (!code.handler) {
      AM_STD::debugPrintf("returning from function after missing callback in %d\n",
                          mInstructionPointer);
      break;
    }
    // The limit reached before this call: it runs nothing, so that no call tree can outgrow it.
    if (overChainLimit("returning from function")) break;
    runChain();
    ++mChainCounter;
    if (mStopped) break;
    if (overChainLimit("returning from function")) break;
    if (mInstructionPointer >= 0 && mInstructionPointer < size &&
        mCode[std::size_t(mInstructionPointer)].opcode == Op::kRts)
      break;
    ++mInstructionPointer;
  }
  --mCallDepth;

  const char result = symbol->signature[0];
  if (result == 'F')
    mFloatRegisters[call.destination] = mFloatRegisters[0];
  else if (result == 'I')
    mIntRegisters[call.source] = mIntRegisters[0];
  else
    AM_STD::debugPrintf("ERROR: unknown ObjFunc Attribute '%c' on execution\n", result);

  for (std::int32_t k = 0; k < dst; ++k) mFloatRegisters[k] = frame.floats[k];
  for (std::int32_t k = 0; k < src; ++k) mIntRegisters[k] = frame.ints[k];
  for (std::int32_t k = 1; k < letters; ++k) {
    const ScriptVariable* v = symbol->arguments[k];
    if (!v) continue;
    if (symbol->signature[k] == 'F') mVariables.setFloat(v->slot, frame.floatArguments[k]);
    if (symbol->signature[k] == 'I') mVariables.setInt(v->slot, frame.intArguments[k]);
  }
  mInstructionPointer = returnTo + 1;
  return !mStopped;
}

bool ScriptMachine::callObjectMethod(const ByteCode& call) {
  auto* method = static_cast<AM_AudioObjectMethod*>(call.accessor);
  if (method) {
    method->fillIndexValues(mIntRegisters);
    std::int32_t nextFloat = call.destination;
    std::int32_t nextInt = call.source;
    for (std::int32_t k = 1; k < method->letterCount(); ++k) {
      switch (method->letter(k)) {
        case 'F':
          method->arguments[k].f = mFloatRegisters[nextFloat++];
          break;
        case 'I':
        case 'f':
        case 'i':
          method->arguments[k].i = mIntRegisters[nextInt++];
          break;
        default:
          AM_STD::debugPrintf("ERROR: unknown ObjFunc Attribute '%c' on execution\n",
                              method->letter(k));
          break;
      }
    }
    const char result = method->letter(0);
    AM_STD::debugPrintf("exectuting inst_objectFunc f: %d, i: %d, mode = '%c'\n",
                        std::int32_t(call.destination), std::int32_t(call.source), result);
    if (result == 'F')
      mFloatRegisters[call.destination] = method->readFloat();
    else if (result == 'I')
      mIntRegisters[call.source] = method->readInt();
  }
  ++mInstructionPointer;
  return true;
}

void ScriptMachine::noteDivisionByZero() {
  if (mDivisionNoted) return;
  mDivisionNoted = true;
  AM_STD::debugPrintf("ERROR: integer division by zero in a script section, the result is 0\n");
}

void ScriptMachine::reportAndRelease() {
  if (mReleased) return;
  mReleased = true;
  mVariables.report();
  mVariables.clear();
  while (mScope) {
    ExpScope* gone = mScope;
    mScope = gone->next;
    delete gone;
  }
  mKeywords.detachMachine(this);
}
