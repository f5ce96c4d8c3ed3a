// The calls, function definitions and object paths of the script compiler (the statements,
// expressions and control flow are in ScriptCompiler.cpp).
#include <cstring>
#include <memory>

#include "AMM_ObjectAccessor.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "KeyWordMan.h"
#include "ScriptCompiler.h"
#include "ScriptError.h"
#include "ScriptMachine.h"
#include "ScriptVariable.h"

namespace {

namespace E = ScriptError;
namespace Op = ScriptOp;
using namespace ScriptKind;

using namespace ScriptChars;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Functions

std::int32_t ScriptCompiler::compileFunction(Frame& f, std::string_view name, std::int32_t q) {
  // mFunction stays set after a definition completes, so this refuses a definition nested in a
  // body as well as a later one in the same section.
  if (mFunction) {
    AM_STD::debugPrintf("ERROR: a script section can define one function only (line %d)\n",
                        mWriter.line);
    return E::kSecondFunction;
  }
  // declKind is -1 until a type word has been read, so the name needs a result kind before it.
  if (f.declKind < 0) return E::kNoKind;
  // The name must be the first thing in the statement apart from its type word: the frame's first
  // entry is still the current one and is still empty.
  if (mWriter.prePointer > f.firstEntry || mWriter.entry(f.firstEntry).kind != kEmpty)
    return E::kUnexpectedAfterDeclarator;
  const NameText text(name);
  AM_STD::debugPrintf("entering Function definition for '%s'\n", text.text);
  // Running the section must not run into the function's body, so a branch is placed in front of
  // it. Its target is unknown until the body is compiled; skip keeps its position for patchJump.
  const std::int32_t skip = mWriter.emit(kByteCodeControl, Op::kBranch, 0, 0, 1);
  if (skip < 0) return skip;
  // The code count is read after the branch was emitted, so it is the index at which the
  // function's own first instruction will be placed.
  auto* symbol = new AM_Symbol(text.text, mMachine.codeCount());
  symbol->owner = &mMachine;
  symbol->signature[0] = f.declKind == ScriptVariable::kFloat ? 'F'
                         : f.declKind == ScriptVariable::kInt ? 'I'
                                                              : 'C';
  symbol->letterCount = 1;
  // These three members record how far the definition got. They are set before anything below can
  // fail, because discardIncompleteFunction has only them to go by after an early return.
  mFunction = symbol;
  mFunctionListed = false;
  mFunctionComplete = false;
  // The scope must be open before the arguments are read, since compileFunctionArgs stamps the
  // current scope depth on each argument variable.
  mMachine.enterScope();

  std::int32_t p = mSource.callParen(q) + 1;
  std::int32_t r = compileFunctionArgs(*symbol, mSource.skipSpace(p));
  if (r < 0) return r;
  AM_STD::debugPrintf("Okay, Symbol '%s' has %d Arguments: %s\n", symbol->name,
                      symbol->letterCount - 1, symbol->signature);
  // The function is listed before its body is compiled, so that a call to itself inside the body
  // can be looked up by name. Until mFunctionComplete is set, the listed symbol refers to
  // unfinished code.
  mKeywords.addFunction(symbol);
  mFunctionListed = true;

  // Register counting starts again at 0 for the body, whatever the code in front of the definition
  // had taken.
  mWriter.fIx = 0;
  mWriter.iIx = 0;
  mFunctionResult[0] = ResultDescription();
  mFunctionResult[0].registerType = symbol->signature[0] == 'I' ? 1 : 0;
  mFunctionResult[0].fixedRegisterZero = true;
  // The kEnd entry closes the description list; a list handed to compileScope here carries one
  // entry more than the results it describes.
  mFunctionResult[1] = ResultDescription();
  mFunctionResult[1].registerType = ResultDescription::kEnd;
  // A break in the body cannot leave the function for a loop around the definition.
  const bool savedLoop = mInLoop;
  mInLoop = false;
  mInFunction = true;
  r = compileScope(r, Mode::Body, mFunctionResult);
  mInFunction = false;
  mInLoop = savedLoop;
  if (r < 0) return r;
  mMachine.leaveScope();
  std::int32_t err = 0;
  // A body that does not already end in kRts gets one appended. If the body emitted nothing, the
  // last instruction is the skip branch, so the index is still valid and a kRts is added.
  if (mMachine.codeAt(mMachine.codeCount() - 1).opcode != Op::kRts) {
    ByteCode rts;
    rts.type = kByteCodeControl;
    rts.opcode = Op::kRts;
    rts.handler = scriptEmptyHandler;
    if ((err = mWriter.emitCode(rts)) < 0) return err;
  }
  // Patching has to wait until the kRts is in place, so that the branch leads past the whole
  // function including its return.
  patchJump(skip);
  mFunctionComplete = true;
  // A definition ends with its body and not with a semicolon, so the statement state is reset here
  // for whatever follows.
  endOfStatementState(f);
  return r;
}

// Reads one "kind name" pair per round, starting at the first non-space character behind the
// parenthesis. Each pair becomes a variable in the current scope and one letter of the signature.
// Answers the position behind the closing parenthesis, or a negative error.
std::int32_t ScriptCompiler::compileFunctionArgs(AM_Symbol& symbol, std::int32_t p) {
  // An empty argument list is refused, so a script function has at least one argument.
  if (at(p) == ')') {
    AM_STD::debugPrintf("parsing into Compile_FunctionArgs: '%c' '%c'\n", shown(at(p)),
                        shown(at(p + 1)));
    return E::kBadFunctionArguments;
  }
  auto strange = [&](std::int32_t at1) {
    AM_STD::debugPrintf("ugh, strange end of FunctionArgs definition: '%c' '%c' in line %d\n",
                        shown(at(at1)), shown(at(at1 + 1)), mWriter.line);
    return E::kBadFunctionArguments;
  };
  for (;;) {
    // This also catches a trailing comma: in "(int a,)" the round after the comma starts at the
    // closing parenthesis, which starts no name.
    if (!isNameStart(at(p))) return strange(p);
    std::int32_t q = mSource.readName(p);
    std::string_view type = mSource.slice(p, q);
    // A leading const is accepted and dropped; neither the variable nor the signature records it.
    if (type == "const" && isBlank(at(q))) {
      p = q;
      while (isBlank(at(p))) ++p;
      q = mSource.readName(p);
      type = mSource.slice(p, q);
    }
    // Only float and int can be arguments. Other words, string included, give -1 and end in the
    // error below.
    const std::int32_t kind = type == "float" ? ScriptVariable::kFloat
                              : type == "int" ? ScriptVariable::kInt
                                              : -1;
    if (kind < 0 || !isBlank(at(q))) return strange(q);
    p = q;
    while (isBlank(at(p))) ++p;
    if (!isNameStart(at(p))) return strange(p);
    q = mSource.readName(p);
    const std::string_view name = mSource.slice(p, q);
    if (name.size() > std::size_t(kMaxNameLength)) return E::kTokenTooLong;
    // The bracket test refuses array arguments such as "float a[".
    if (isKeyword(name) || isTypeWord(name) || at(q) == '[') return strange(q);
    if (symbol.letterCount >= AM_Symbol::kMaxLetters) {
      AM_STD::debugPrintf("ERROR: a function takes at most %d arguments (line %d)\n",
                          AM_Symbol::kMaxLetters - 1, mWriter.line);
      return E::kBadFunctionArguments;
    }
    // An argument cannot hide a variable that is already visible, and two arguments cannot share a
    // name: in "(int a, int a)" the second a is found.
    if (mMachine.variables().find(name)) return E::kAlreadyDeclared;
    ScriptVariable* v = mMachine.variables().create(name, kind, 0);
    if (!v) return E::kCannotCreate;
    v->depth = std::uint32_t(mMachine.scopeDepth());
    symbol.signature[symbol.letterCount] = kind == ScriptVariable::kInt ? 'I' : 'F';
    // arguments and signature share their index, so the first argument is at 1 in both, and
    // arguments[0] is not filled here.
    symbol.arguments[symbol.letterCount] = v;
    ++symbol.letterCount;
    p = q;
    if (isBlank(at(p))) ++p;
    if (at(p) == ',') {
      ++p;
      p = mSource.skipSpace(p);
      continue;
    }
    if (at(p) == ')') return p + 1;
    return strange(p);
  }
}

// ---------------------------------------------------------------------------------------------
// Calls and object paths

std::int32_t ScriptCompiler::compileArguments(std::int32_t p, const char* letters,
                                              std::int32_t count, std::int32_t& floatRegister,
                                              std::int32_t& intRegister) {
  // Kept so that the counters can be put back once the argument expressions have taken their
  // registers.
  const std::int32_t savedFloat = mWriter.fIx;
  const std::int32_t savedInt = mWriter.iIx;
  // One entry more than there are arguments, for the kEnd entry; this also makes a count of 0
  // work.
  std::unique_ptr<ResultDescription[]> results(new ResultDescription[std::size_t(count) + 1]);
  for (std::int32_t k = 0; k < count; ++k) {
    const char letter = letters[k];
    results[std::size_t(k)].registerType = letter == 'F'   ? 0
                                           : letter == 'I' ? 1
                                           : letter == 'f' ? 2
                                                           : 3;
  }
  results[std::size_t(count)].registerType = ResultDescription::kEnd;
  const std::int32_t r = compileScope(p, Mode::CallArgs, results.get(), count);
  if (r < 0) return r;
  // Looking at the last description is enough to notice a short list: with two arguments expected,
  // "f(1)" leaves the second one unwritten.
  if (count > 0 && !results[std::size_t(count) - 1].written) {
    AM_STD::debugPrintf("ERROR: %d arguments expected in line %d\n", count, mWriter.line);
    return E::kArgumentCount;
  }
  mWriter.fIx = savedFloat;
  mWriter.iIx = savedInt;
  bool floatSeen = false;
  bool intSeen = false;
  for (std::int32_t k = 0; k < count; ++k) {
    const ResultDescription& d = results[std::size_t(k)];
    if (d.registerType == 0 && !floatSeen) {
      mWriter.fIx = d.reg;
      floatSeen = true;
    } else if (d.registerType != 0 && !intSeen) {
      mWriter.iIx = d.reg;
      intSeen = true;
    }
  }
  floatRegister = mWriter.fIx;
  intRegister = mWriter.iIx;
  return r;
}

std::int32_t ScriptCompiler::compileCall(Frame& f, std::string_view name, std::int32_t paren) {
  const NameText text(name);
  const ScriptFunctionRecord* found = mKeywords.findFunction(text.text);
  if (!found) {
    AM_STD::debugPrintf("ERROR: unknown function '%s' in line %d\n", text.text, mWriter.line);
    return E::kUnknownFunction;
  }
  if (at(paren + 1) == '(') return E::kSecondParen;
  // The manager reuses its record for the lookups of nested calls.
  const ScriptFunctionRecord record = *found;
  if (record.letterCount < 1) {
    AM_STD::debugPrintf("ERROR: '%s' cannot be called in line %d\n", text.text, mWriter.line);
    return E::kArgumentCount;
  }
  const char result = record.signature[0];
  if (result != 'F' && result != 'I') return E::kUnknownSignatureLetter;
  for (std::int32_t k = 1; k < record.letterCount; ++k)
    if (record.signature[k] != 'F' && record.signature[k] != 'I') return E::kUnknownSignatureLetter;
  std::int32_t floatRegister = 0;
  std::int32_t intRegister = 0;
  const std::int32_t r = compileArguments(paren + 1, record.signature + 1, record.letterCount - 1,
                                          floatRegister, intRegister);
  if (r < 0) return r;
  ByteCode code;
  code.type = result == 'F' ? 12 : 13;
  code.opcode = result == 'F' ? Op::kCallF : Op::kCallI;
  code.symbol = record.symbol;
  code.handler = record.handler;
  const std::int32_t err = emitCall(f, code, result, floatRegister, intRegister);
  return err < 0 ? err : r;
}

std::int32_t ScriptCompiler::emitCall(Frame& f, ByteCode& code, char result,
                                      std::int32_t floatRegister, std::int32_t intRegister) {
  // The call's result goes to a register of its own, which becomes the statement's operand.
  std::int32_t resultRegister = 0;
  // The register is taken before the instruction is emitted, so running out of registers leaves no
  // call behind in the code.
  std::int32_t err = result == 'F' ? mWriter.takeFloatRegister(resultRegister)
                                   : mWriter.takeIntRegister(resultRegister);
  if (err < 0) return err;
  // In a call instruction these two fields carry the first float and first int argument register.
  // The result register is noted only in the operand entry below.
  code.destination = std::uint8_t(floatRegister);
  code.source = std::uint8_t(intRegister);
  if ((err = mWriter.emitCode(code)) < 0) return err;
  PreCode& e = mWriter.current();
  e = PreCode();
  e.kind = result == 'F' ? kFloatResult : kIntResult;
  e.reg = std::uint8_t(resultRegister);
  // The call result is the operand that a pending prefix was waiting for.
  f.prefixPending = false;
  return 0;
}

// Turns the source path into a lookup text in which every index is written as '@', and keeps the
// index registers apart. "A[2].b" becomes "A@.b" with words 2, registers[0] naming the register
// that holds the 2, and the rest staying -1.
std::int32_t ScriptCompiler::compilePath(Frame& f, std::string_view first, std::int32_t q) {
  // Each word has room for its characters, a '.' and an '@'; the last byte is for the terminating
  // zero.
  char path[AMM_ObjectAccessor::kPathWords * (KeyWordMan::kPathWordSize + 2) + 1] = {};
  std::size_t length = 0;
  std::int8_t registers[AMM_ObjectAccessor::kPathWords] = {-1, -1, -1, -1, -1, -1, -1, -1};
  std::int32_t words = 0;
  std::string_view word = first;
  std::int32_t pos = q;
  for (;;) {
    if (words == AMM_ObjectAccessor::kPathWords) {
      AM_STD::debugPrintf("ERROR: an object path has at most %d words (line %d)\n",
                          AMM_ObjectAccessor::kPathWords, mWriter.line);
      return E::kPathTooLong;
    }
    if (word.size() > std::size_t(kMaxNameLength)) return E::kTokenTooLong;
    if (words > 0) path[length++] = '.';
    std::memcpy(path + length, word.data(), word.size());
    length += word.size();
    if (at(pos) == '[') {
      ResultDescription index[2];
      index[0].registerType = 1;
      index[1].registerType = ResultDescription::kEnd;
      // The index can be any int expression. Its code is emitted now, and only the register with
      // its value is kept, so one accessor path covers all index values.
      const std::int32_t r = compileScope(pos + 1, Mode::Index, index);
      if (r < 0) return r;
      registers[words] = std::int8_t(index[0].reg);
      path[length++] = '@';
      pos = r;
    }
    ++words;
    if (at(pos) != '.') break;
    ++pos;
    const char c = at(pos);
    if (isDigit(c)) return E::kDigitInPath;
    if (c == '(') return E::kParenInPath;
    if (!isNameStart(c)) return E::kPathOneWord;
    const std::int32_t end = mSource.readName(pos);
    word = mSource.slice(pos, end);
    pos = end;
  }
  path[length] = '\0';
  if (words == 1) {
    AM_STD::debugPrintf("Huh? We should have a point here\n");
    return E::kPathWithoutDot;
  }
  // A parenthesis behind the last word makes the path a method call; callParen answers a negative
  // value when there is none.
  if (const std::int32_t paren = mSource.callParen(pos); paren >= 0)
    return compileMethodCall(f, path, registers, paren);
  AMM_ObjectAccessor* accessor = mKeywords.getObjectAccessor(path);
  if (!accessor) {
    AM_STD::debugPrintf("ERROR: unknown object '%s' in line %d\n", path, mWriter.line);
    return E::kUnknownObject;
  }
  // All slots are copied, the -1 ones too, so that no index from elsewhere remains in the
  // accessor.
  for (int k = 0; k < AMM_ObjectAccessor::kPathWords; ++k)
    accessor->indexRegisters[k] = registers[k];
  PreCode& e = mWriter.current();
  e = PreCode();
  // No instruction is emitted for the object here. The entry only refers to the accessor, and the
  // writer deals with it when the statement's code is emitted.
  e.kind = accessor->valueKind() == AMM_ObjectAccessor::kIntValue ? kIntObject : kFloatObject;
  e.accessor = accessor;
  f.prefixPending = false;
  return pos;
}

std::int32_t ScriptCompiler::compileMethodCall(Frame& f, const char* path,
                                               const std::int8_t* indexRegisters,
                                               std::int32_t paren) {
  AM_STD::debugPrintf("find '%s' for function\n", path);
  AM_AudioObjectMethod* method = mKeywords.getObjectMethod(path);
  if (!method) {
    AM_STD::debugPrintf("ERROR: unknown object method '%s' in line %d\n", path, mWriter.line);
    return E::kUnknownObject;
  }
  for (int k = 0; k < AMM_ObjectAccessor::kPathWords; ++k)
    method->indexRegisters[k] = indexRegisters[k];
  const std::int32_t count = method->letterCount();
  const char result = method->letter(0);
  if (count < 1 || (result != 'F' && result != 'I')) return E::kUnknownSignatureLetter;
  // Unlike script functions, object methods may also take the lowercase letters, which
  // compileArguments describes as types 2 and 3.
  for (std::int32_t k = 1; k < count; ++k) {
    const char letter = method->letter(k);
    if (letter != 'F' && letter != 'I' && letter != 'f' && letter != 'i')
      return E::kUnknownSignatureLetter;
  }
  if (at(paren + 1) == '(') return E::kSecondParen;
  // Without arguments the call carries the current counters, the same values compileArguments
  // answers for a kind that has no argument.
  std::int32_t floatRegister = mWriter.fIx;
  std::int32_t intRegister = mWriter.iIx;
  std::int32_t r;
  // Only the result letter is present, so nothing but blanks may stand between the parentheses: "(
  // )" passes and "(1)" is an error. r ends up behind the closing parenthesis.
  if (count == 1) {
    r = paren + 1;
    while (isBlank(at(r))) ++r;
    if (at(r) != ')') return E::kSecondParen;
    ++r;
  } else {
    r = compileArguments(paren + 1, method->letters() + 1, count - 1, floatRegister, intRegister);
    if (r < 0) return r;
  }
  ByteCode code;
  code.type = result == 'F' ? 10 : 11;
  code.opcode = result == 'F' ? Op::kCallObjF : Op::kCallObjI;
  // The instruction reaches the object and its index registers through the method, and one handler
  // serves both result kinds.
  code.accessor = method;
  code.handler = inst_objectFunc;
  const std::int32_t err = emitCall(f, code, result, floatRegister, intRegister);
  return err < 0 ? err : r;
}
