/*
 * Compiles one section of script text straight into the machine's instructions, in a single pass
 * without a syntax tree. scopeLoop reads a token at a time, and the handlers store operands with
 * their operators as PreCode entries, which the writer turns into code when a statement, bracket
 * or list closes. Brackets, indexes, lists and bodies recurse through compileScope, each with its
 * own Frame but sharing the writer's entries, registers and line. Handlers answer the next text
 * position or a negative error, which is passed up at once. Forward jumps are emitted with a
 * placeholder and patched once their target is known.
 */
#include "ScriptCompiler.h"

#include <cstring>
#include <memory>

#include "AMM_ObjectAccessor.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "KeyWordMan.h"
#include "ScriptError.h"
#include "ScriptMachine.h"
#include "ScriptVariable.h"

namespace {

namespace E = ScriptError;
namespace Op = ScriptOp;
using namespace ScriptKind;

using namespace ScriptChars;
// Kept apart from the float and int kinds because a string does not follow their rule of adding
// kFloatArray for an array: handleDeclarator passes 18 for a single string and 20 for an array of
// them.
constexpr std::int32_t kStringKind = 18;

}  // namespace

ScriptCompiler::ScriptCompiler(ScriptMachine& machine, KeyWordMan& keywords, std::string_view text,
                               std::int32_t line)
    : mMachine(machine), mKeywords(keywords), mWriter(machine), mSource(text, mWriter.line) {
  mWriter.line = line;
}

// Answers the position behind the section's end, counted from the start of the text, or a negative
// error.
std::int32_t ScriptCompiler::compileSection() { return compileScope(0, Mode::Section, nullptr); }

// Gives up a function whose definition was not finished. Once it is listed, mKeywords has to take
// it out; before that this class still owns it and deletes it. Clearing the pointer makes a second
// call do nothing.
void ScriptCompiler::discardIncompleteFunction() {
  if (!mFunction || mFunctionComplete) return;
  if (mFunctionListed)
    mKeywords.removeFunction(mFunction);
  else
    delete mFunction;
  mFunction = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Helpers

bool ScriptCompiler::statementInProgress(const Frame& f) {
  // The declaring flag has to be asked as well, because an array declarator puts nothing into the
  // entries: after «int a[3]» they can still be empty although the statement lacks its «;».
  return f.declaring || mWriter.prePointer > f.firstEntry ||
         mWriter.entry(f.firstEntry).kind != kEmpty;
}

// Register numbers start again from 0 with the next statement, so no value may be expected to stay
// in a register from one statement to the next. Anything that lasts belongs in a variable.
void ScriptCompiler::endOfStatementState(Frame& f) {
  mWriter.resetEntries(f.firstEntry);
  mWriter.fIx = 0;
  mWriter.iIx = 0;
  f.declaring = false;
  f.expectDeclarator = false;
  f.declKind = -1;
  f.prefixPending = false;
}

// Makes a jump land on the instruction that will be emitted next. The distance counts from the
// jump itself: a branch at 10 with 14 instructions written gets 4. Call it before emitting
// anything that belongs behind the target.
std::int32_t ScriptCompiler::patchJump(std::int32_t index) {
  const std::int32_t offset = mMachine.codeCount() - index;
  mMachine.codeAt(index).operand = offset;
  return offset;
}

// Inside a function the bodies of if, else and for get the function's own result description, so
// their statements write to the same place as those directly in the function. Elsewhere the values
// are dropped.
ResultDescription* ScriptCompiler::bodyResults() { return mInFunction ? mFunctionResult : nullptr; }

// ---------------------------------------------------------------------------------------------
// Compile_Scope

std::int32_t ScriptCompiler::compileScope(std::int32_t p, Mode mode, ResultDescription* results,
                                          std::int32_t listCapacity, bool expressionOnly) {
  // Each level of brackets, lists or bodies is a real recursive call, so this limit also bounds
  // the use of the native stack.
  if (mNesting >= kMaxNesting) {
    AM_STD::debugPrintf("ERROR: script nested deeper than %d levels in line %d\n", kMaxNesting,
                        mWriter.line);
    return E::kNestingTooDeep;
  }
  Frame f;
  f.mode = mode;
  f.results = results;
  f.listCapacity = listCapacity;
  f.expressionOnly = expressionOnly;
  if (mode == Mode::Section) {
    mWriter.prePointer = 0;
    mWriter.resetEntries(0);
    mWriter.fIx = 0;
    mWriter.iIx = 0;
    mInFunction = false;
    mInLoop = false;
  } else {
    // A nested compile starts on the entry its value will take (an operand left there is
    // replaced by it); a body starts on the empty entry of a new statement.
    mWriter.current() = PreCode();
  }
  // The nested compile works on the entries from here upwards, so the operands and operators the
  // outer statement has already collected below stay untouched when the inner part is written.
  f.firstEntry = mWriter.prePointer;
  f.depthAtEntry = mMachine.scopeDepth();
  ++mNesting;
  // The loop is a function of its own so that its many returns, errors included, pass the
  // decrement below and the nesting count stays balanced.
  const std::int32_t r = scopeLoop(p, f);
  --mNesting;
  return r;
}

std::int32_t ScriptCompiler::scopeLoop(std::int32_t p, Frame& f) {
  const std::int32_t size = mSource.size();
  for (;;) {
    mSource.reached(p);
    // Checked before each token, so a handler starts with at least one entry and one register of
    // each kind free. Handlers that need more must check the answers of newEntry and the take
    // functions.
    if (mWriter.prePointer >= ScriptCodeWriter::kEntries) return E::kStatementTooLong;
    if (mWriter.iIx >= ScriptMachine::kRegisterCount) return E::kOutOfIntRegisters;
    if (mWriter.fIx >= ScriptMachine::kRegisterCount) return E::kOutOfFloatRegisters;
    if (p >= size || at(p) == '\0') return endOfSection(f, p, p);
    const char c = at(p);
    if (isBlank(c)) {
      ++p;
      continue;
    }
    if (isLineEnd(c)) {
      p = mSource.lineBreak(p);
      continue;
    }
    if (c == '/' && (at(p + 1) == '/' || at(p + 1) == '*')) {
      p = mSource.skipComment(p);
      continue;
    }
    if (c == '"' || c == '\'') {
      AM_STD::debugPrintf(c == '"' ? "oh, a constant integer array\n"
                                   : "oh, an integer constant\n");
      ++p;
      continue;
    }
    std::int32_t r;
    if (isNameStart(c)) {
      r = handleName(f, p);
    } else {
      // Anything but a name cuts the link between an if and its else. Blanks, line ends and
      // comments have gone back to the loop head before this, so they may stand between the two,
      // while a stray «;» may not.
      f.previousIf = false;
      // A point counts as the start of a number only with a digit behind it, so «.5» is 0.5 and
      // any other leading point is an error.
      if (isDigit(c) || (c == '.' && isDigit(at(p + 1)))) {
        r = handleNumber(f, p);
      } else {
        switch (c) {
          case '?':
            if (at(p + 1) == '>') return endOfSection(f, p, p + 2);
            AM_STD::debugPrintf("Conditional Operator not yet implemented. Line %d\n",
                                mWriter.line);
            r = p + 1;
            break;
          case '.':
            return E::kDotOutsidePath;
          case '(':
            r = handleOpenParen(f, p);
            break;
          case ')':
            if (f.mode == Mode::Parens || f.mode == Mode::CallArgs) return closeList(f, p);
            return E::kCloseParenOutside;
          case ']':
            if (f.mode == Mode::Index) return closeList(f, p);
            return E::kCloseBracketOutside;
          // The same character ends two things: the initial values of an array when this frame is
          // reading them, and otherwise a block.
          case '}':
            if (f.mode == Mode::InitList) return closeList(f, p);
            r = closeBlock(f, p);
            break;
          case '{':
            r = openBlock(f, p);
            break;
          case ';':
            r = endStatement(f, p);
            break;
          case ',':
            r = handleComma(f, p);
            break;
          case '[':
            return E::kBracketMisplaced;
          case '+':
          case '-':
          case '*':
          case '/':
          case '=':
          case '!':
          case '<':
          case '>':
            r = handleOperator(f, p);
            break;
          default: {
            const auto u = static_cast<unsigned char>(c);
            if (u < 32 || u >= 127)
              AM_STD::debugPrintf("Ouch, read character %d on line %d\n", std::int32_t(u),
                                  mWriter.line);
            AM_STD::debugPrintf("ERROR: Unknown instruction in Line %d: '%c'\n", mWriter.line, c);
            r = p + 1;
            break;
          }
        }
      }
    }
    if (r < 0) return r;
    p = r;
    // Set when a body has read its single statement or the closing brace of its block. The caller
    // then goes on from p.
    if (f.done) return p;
  }
}

// The text may end only at the outermost level, with all blocks closed and no statement begun.
// Nested frames arrive here too when their closing character never comes, and their mode alone
// makes that an error. A «?>» is consumed, a plain end of text is not.
std::int32_t ScriptCompiler::endOfSection(Frame& f, std::int32_t, std::int32_t consumed) {
  if (f.mode == Mode::Section && mMachine.scopeDepth() == f.depthAtEntry && !statementInProgress(f))
    return consumed;
  AM_STD::debugPrintf("ERROR: the script section ends inside a statement or block in line %d\n",
                      mWriter.line);
  return E::kSectionEndInside;
}

// ---------------------------------------------------------------------------------------------
// Names

std::int32_t ScriptCompiler::handleName(Frame& f, std::int32_t p) {
  const std::int32_t q = mSource.readName(p);
  const std::string_view word = mSource.slice(p, q);
  if (word.size() > std::size_t(kMaxNameLength)) {
    AM_STD::debugPrintf("ERROR: a name longer than %d characters in line %d\n", kMaxNameLength,
                        mWriter.line);
    return E::kTokenTooLong;
  }
  // «else» is spared because compileElse reads the flag and clears it itself.
  if (word != "else") f.previousIf = false;
  // Keywords and type words are tested before anything else, so a script cannot use them as names
  // of variables or functions.
  if (isKeyword(word)) return handleKeyword(f, word, q);
  if (isTypeWord(word)) return handleTypeWord(f, word, q);
  if (f.declaring && f.expectDeclarator) {
    if (f.prefixPending) return E::kDeclaratorAfterPrefix;
    return handleDeclarator(f, word, q);
  }
  return handleOperand(f, word, q);
}

std::int32_t ScriptCompiler::handleKeyword(Frame& f, std::string_view word, std::int32_t q) {
  // Keywords may only begin a statement. The expressionOnly test matters for «return», whose value
  // is compiled in Body mode and would otherwise accept an if or a for.
  if ((f.mode != Mode::Section && f.mode != Mode::Body) || f.expressionOnly)
    return E::kKeywordInExpression;
  if (statementInProgress(f))
    return f.prefixPending ? E::kKeywordAfterPrefix : E::kKeywordInExpression;
  // The last line takes whatever is left as «return», so a word added to isKeyword needs its own
  // test above it.
  if (word == "if") return compileIf(f, q);
  if (word == "else") return compileElse(f, q);
  if (word == "for") return compileFor(f, q);
  if (word == "break") return compileBreak(f, q);
  return compileReturn(f, q);
}

std::int32_t ScriptCompiler::handleTypeWord(Frame& f, std::string_view word, std::int32_t q) {
  if ((f.mode != Mode::Section && f.mode != Mode::Body) || f.expressionOnly)
    return E::kTypeWordNotFirst;
  // A type word is also accepted where a declarator is due, so the kind can change inside one
  // statement: «int a, float b» declares one of each.
  if (statementInProgress(f) && !(f.declaring && f.expectDeclarator)) return E::kTypeWordNotFirst;
  if (!isBlank(at(q))) return E::kTypeWordNoBlank;
  f.declaring = true;
  f.expectDeclarator = true;
  if (word == "float") f.declKind = ScriptVariable::kFloat;
  if (word == "int") f.declKind = ScriptVariable::kInt;
  if (word == "string") f.declKind = kStringKind;
  return q;
}

std::int32_t ScriptCompiler::handleDeclarator(Frame& f, std::string_view word, std::int32_t q) {
  // A name with an opening parenthesis behind it is a function definition, not a variable, and
  // must be caught before the variable checks below.
  if (mSource.callParen(q) >= 0) return compileFunction(f, word, q);
  if (at(q) == '.') return E::kPathInDeclaration;
  if (at(q) == ']') return E::kCloseBeforeOpen;
  if (f.declKind < 0) return E::kNoKind;
  ScriptVariableTable& variables = mMachine.variables();
  if (variables.find(word)) {
    AM_STD::debugPrintf("ERROR: '%s' is declared already (line %d)\n", NameText(word).text,
                        mWriter.line);
    return E::kAlreadyDeclared;
  }
  const bool isArray = at(q) == '[';
  std::int32_t count = 0;
  // q becomes the position behind the «]», or the error that is returned at once.
  if (isArray && (q = compileArraySize(q + 1, count)) < 0) return q;
  const std::int32_t kind = f.declKind == kStringKind
                                ? (isArray ? kStringKind + 2 : kStringKind)
                                : f.declKind + (isArray ? ScriptVariable::kFloatArray : 0);
  ScriptVariable* v = variables.create(word, kind, count);
  if (!v) return E::kCannotCreate;
  v->depth = std::uint32_t(mMachine.scopeDepth());
  f.prefixPending = false;

  std::int32_t r = q;
  if (isBlank(at(r))) ++r;  // one blank may come first
  const char c = at(r);
  PreCode& e = mWriter.current();
  // A single variable takes an entry, because it may become the left side of an assignment. «int a
  // = 3, b;» collects a with kAssign, the constant 3 with kEndOfExpression, and b with kNop. An
  // array takes none: its values are stored by instructions of their own.
  if (!isArray) {
    e = PreCode();
    e.kind = std::uint8_t(v->kind);
    e.variable = v;
    e.opcode = Op::kNop;
  }
  std::int32_t err = 0;
  if (c == ',') {
    if (!isArray && (err = mWriter.newEntry()) < 0) return err;
    f.expectDeclarator = true;
    return r + 1;
  }
  if (c == ';') {
    f.expectDeclarator = false;
    // The «;» is left unread so that endStatement writes the entries and resets the frame.
    return r;
  }
  if (c == '=' && at(r + 1) != '=') {
    f.expectDeclarator = false;
    // For a single variable the text behind «=» is read as an ordinary expression by the main
    // loop, while an array needs a list in braces, which is compiled here in one go.
    if (!isArray) {
      e.opcode = Op::kAssign;
      if ((err = mWriter.newEntry()) < 0) return err;
      return r + 1;
    }
    std::int32_t s = r + 1;
    s = mSource.skipSpace(s);
    if (at(s) != '{') return E::kUnexpectedAfterDeclarator;
    return compileArrayInit(*v, s + 1);
  }
  return E::kUnexpectedAfterDeclarator;
}

std::int32_t ScriptCompiler::compileArraySize(std::int32_t p, std::int32_t& size) {
  // Only a literal size is accepted. «[]» fails here, whereas «[ ]» passes this test, finds no
  // digit and ends as a size of 0, which is too small.
  if (!isDigit(at(p)) && !isBlank(at(p))) return E::kCannotCreate;
  while (isBlank(at(p))) ++p;
  std::int32_t digits = 0;
  std::int32_t n = 0;
  while (isDigit(at(p))) {
    // Eight digits reach 99999999 at most, so n cannot overflow. A ninth digit is refused.
    if (digits == 8) return E::kMissingCloseBracket;
    n = n * 10 + (at(p) - '0');
    ++digits;
    ++p;
  }
  while (isBlank(at(p))) ++p;
  if (at(p) != ']') return E::kMissingCloseBracket;
  if (n < 1) return E::kArraySizeTooSmall;
  size = n;
  return p + 1;
}

std::int32_t ScriptCompiler::compileArrayInit(ScriptVariable& array, std::int32_t p) {
  if (!array.isArray()) return E::kInitWrongKind;
  const std::int32_t elementKind =
      array.kind == ScriptVariable::kFloatArray ? ScriptVariable::kFloat : ScriptVariable::kInt;
  // More values than the statement has entries cannot come, so that many descriptions do.
  const std::int32_t room =
      array.count < ScriptCodeWriter::kEntries ? array.count : ScriptCodeWriter::kEntries;
  // One description more than there are values, for the end marker that stops the writer.
  std::unique_ptr<ResultDescription[]> results(new ResultDescription[std::size_t(room) + 1]);
  for (std::int32_t k = 0; k < room; ++k) results[std::size_t(k)].registerType = elementKind;
  results[std::size_t(room)].registerType = ResultDescription::kEnd;
  // All values are computed into registers first and stored afterwards. The capacity passed is the
  // array's full count, so a list longer than the array is refused while it is being read.
  const std::int32_t r = compileScope(p, Mode::InitList, results.get(), array.count);
  if (r < 0) return r;
  // Fewer values than elements are allowed. «int a[5] = {7, 8}» counts 2 and emits stores for the
  // elements 0 and 1 only; the elements 2 to 4 get no instruction here.
  std::int32_t values = 0;
  while (values < room && results[std::size_t(values)].written) ++values;
  AM_STD::debugPrintf("Array init with %d arguments.... '%c' '%c'\n", values, shown(at(r)),
                      shown(at(r + 1)));
  if (values == 0) return r;
  // One register serves as the index for all stores and is loaded with 0, 1, 2 and so on in turn.
  // It is taken after the values are compiled, so it does not collide with the registers they sit
  // in.
  std::int32_t indexRegister = 0;
  std::int32_t err = mWriter.takeIntRegister(indexRegister);
  if (err < 0) return err;
  const bool isFloat = array.kind == ScriptVariable::kFloatArray;
  for (std::int32_t k = 0; k < values; ++k) {
    if ((err = mWriter.emit(kIntConstant, Op::kLoadConstI, indexRegister, 0, k)) < 0) return err;
    err = mWriter.emit(isFloat ? kFloatElement : kIntElement,
                       isFloat ? Op::kStoreElementF : Op::kStoreElementI,
                       results[std::size_t(k)].reg, indexRegister, array.slot);
    if (err < 0) return err;
  }
  return r;
}

std::int32_t ScriptCompiler::handleOperand(Frame& f, std::string_view word, std::int32_t q) {
  if (const std::int32_t paren = mSource.callParen(q); paren >= 0)
    return compileCall(f, word, paren);
  if (at(q) == '.') return compilePath(f, word, q);
  ScriptVariable* v = mMachine.variables().find(word);
  if (at(q) == '[') {
    // A bracket behind a name that is no variable can still belong to an object path, so
    // compilePath decides about it.
    if (!v) return compilePath(f, word, q);
    if (!v->isArray()) return E::kBracketMisplaced;
    ResultDescription index[2];
    index[0].registerType = 1;
    index[1].registerType = ResultDescription::kEnd;
    const std::int32_t r = compileScope(q + 1, Mode::Index, index);
    if (r < 0) return r;
    // Fetched only now, because the nested compile used this same entry for the index expression.
    // The entry keeps just the index register; whether the element is read or assigned depends on
    // the operator that follows.
    PreCode& e = mWriter.current();
    e = PreCode();
    e.kind = v->kind == ScriptVariable::kFloatArray ? kFloatElement : kIntElement;
    e.variable = v;
    e.indexRegister = std::uint8_t(index[0].reg);
    f.prefixPending = false;
    return r;
  }
  if (!v) {
    AM_STD::debugPrintf("ERROR: unknown name '%s' in line %d\n", NameText(word).text, mWriter.line);
    return E::kUnknownName;
  }
  PreCode& e = mWriter.current();
  e = PreCode();
  e.variable = v;
  // A bare array name is meaningful only as a call argument. In a list of initial values it gets a
  // different error from the other places, so the message can be told apart.
  if (v->isArray()) {
    if (f.mode == Mode::InitList) return E::kEmptyOrArrayElement;
    if (f.mode != Mode::CallArgs) return E::kWholeArrayMisused;
    e.kind = v->kind == ScriptVariable::kFloatArray ? kFloatArray : kIntArray;
  } else {
    e.kind = std::uint8_t(v->kind);
  }
  f.prefixPending = false;
  return q;
}

std::int32_t ScriptCompiler::handleNumber(Frame& f, std::int32_t p) {
  if (f.declaring && f.expectDeclarator) return E::kNumberAfterName;
  std::int32_t q = p;
  bool isFloat = false;
  while (isDigit(at(q)) || at(q) == '.') {
    if (at(q) == '.') {
      if (isFloat) return E::kSecondDecimalPoint;
      isFloat = true;
    }
    ++q;
  }
  // The digits are copied because the source text has no terminator behind the number. The zeroed
  // buffer supplies it, which is why 64 characters are already too many.
  char text[64] = {};
  if (q - p >= std::int32_t(sizeof text)) return E::kTokenTooLong;
  std::memcpy(text, mSource.data() + p, std::size_t(q - p));
  // The suffix needs a decimal point: «1.5f» is read, «1f» is an error.
  if (at(q) == 'f') {
    if (!isFloat) return E::kFloatSuffixOnInt;
    ++q;
  }
  PreCode& e = mWriter.current();
  e = PreCode();
  if (isFloat) {
    float value = 0.0f;
    AM_STD::sscanfArgs(text, "%f", &value);
    e.kind = kFloatConstant;
    e.floatValue = value;
  } else {
    std::int32_t value = 0;
    AM_STD::sscanfArgs(text, "%d", &value);
    e.kind = kIntConstant;
    e.intValue = value;
  }
  f.prefixPending = false;
  return q;
}

// ---------------------------------------------------------------------------------------------
// Operators and punctuation

std::int32_t ScriptCompiler::setBinary(Frame&, std::int32_t p, std::uint8_t opcode,
                                       bool assignment) {
  // Closes the current operand with its operator and opens an empty entry for the next one. For «a
  // + 3» this leaves a with kAdd in one entry, and the 3 goes into the following one.
  PreCode& cur = mWriter.current();
  if (assignment && !isAssignable(cur.kind)) return E::kAssignNeedsTarget;
  cur.opcode = opcode;
  const std::int32_t err = mWriter.newEntry();
  return err < 0 ? err : p;
}

std::int32_t ScriptCompiler::setPrefix(Frame& f, std::int32_t p, std::uint8_t opcode) {
  PreCode& cur = mWriter.current();
  // The entry stores an operator behind its operand, so a prefix needs an entry without a value:
  // «-a» becomes a kPrefixSlot with kNegate, followed by a. The pending flag stays until an
  // operand arrives.
  cur = PreCode();
  cur.kind = kPrefixSlot;
  cur.opcode = opcode;
  const std::int32_t err = mWriter.newEntry();
  if (err < 0) return err;
  f.prefixPending = true;
  return p;
}

std::int32_t ScriptCompiler::incrementOrDecrement(Frame& f, std::int32_t p, bool increment) {
  PreCode& cur = mWriter.current();
  // An empty entry means no operand has been read yet, so the operator stands in front of one.
  // With «a++ + 1» the entry is filled: a gets kPostIncrement, its copy gets kAdd, and then comes
  // the 1.
  if (cur.kind == kEmpty)
    return setPrefix(f, p + 2, increment ? Op::kPreIncrement : Op::kPreDecrement);
  if (!isAssignable(cur.kind)) return E::kPostfixNeedsTarget;
  // The operand is read twice: the first copy is incremented after the statement, the second
  // carries the old value into the expression.
  PreCode copy = cur;
  copy.opcode = 0;
  cur.opcode = increment ? Op::kPostIncrement : Op::kPostDecrement;
  const std::int32_t err = mWriter.newEntry();
  if (err < 0) return err;
  mWriter.current() = copy;
  return p + 2;
}

std::int32_t ScriptCompiler::handleOperator(Frame& f, std::int32_t p) {
  const char c = at(p);
  const char n = at(p + 1);
  // Tells a prefix from a binary operator. In «a - -b» the first minus finds a and subtracts; it
  // opens an empty entry, so the second one negates.
  const bool hasOperand = mWriter.current().kind != kEmpty;
  switch (c) {
    case '+':
      // Two-character operators are tried before the single ones, so «a+++b» reads as a++ and then
      // + b.
      if (n == '+') return incrementOrDecrement(f, p, true);
      if (!hasOperand) return E::kUnaryPlus;
      if (n == '=') return setBinary(f, p + 2, Op::kAddAssign, true);
      return setBinary(f, p + 1, Op::kAdd, false);
    case '-':
      if (n == '-') return incrementOrDecrement(f, p, false);
      if (n == '=') {
        if (!hasOperand) return E::kAssignWithoutLeft;
        return setBinary(f, p + 2, Op::kSubtractAssign, true);
      }
      if (!hasOperand) return setPrefix(f, p + 1, Op::kNegate);
      return setBinary(f, p + 1, Op::kSubtract, false);
    case '*':
      if (!hasOperand) return E::kStarWithoutLeft;
      if (n == '=') return setBinary(f, p + 2, Op::kMultiplyAssign, true);
      return setBinary(f, p + 1, Op::kMultiply, false);
    case '/':
      if (!hasOperand) return E::kSlashWithoutLeft;
      if (n == '=') return setBinary(f, p + 2, Op::kDivideAssign, true);
      return setBinary(f, p + 1, Op::kDivide, false);
    case '=':
      if (!hasOperand) return E::kAssignWithoutLeft;
      if (n == '=') return setBinary(f, p + 2, Op::kEqual, false);
      return setBinary(f, p + 1, Op::kAssign, true);
    case '!':
      if (!hasOperand) return setPrefix(f, p + 1, Op::kNot);
      if (n == '=') return setBinary(f, p + 2, Op::kNotEqual, false);
      return E::kBangAfterOperand;
    case '<':
      if (!hasOperand) return E::kMissingOperand;
      // There is no assigning shift: in «a <<= 2» the «<<» is taken first, and the «=» then fails
      // for want of a left side.
      if (n == '<') return setBinary(f, p + 2, Op::kShiftLeft, false);
      if (n == '=') return setBinary(f, p + 2, Op::kLessEqual, false);
      return setBinary(f, p + 1, Op::kLess, false);
    case '>':
      if (!hasOperand) return E::kMissingOperand;
      if (n == '>') return setBinary(f, p + 2, Op::kShiftRight, false);
      if (n == '=') return setBinary(f, p + 2, Op::kGreaterEqual, false);
      return setBinary(f, p + 1, Op::kGreater, false);
    default:
      return p + 1;
  }
}

std::int32_t ScriptCompiler::handleOpenParen(Frame& f, std::int32_t p) {
  PreCode& cur = mWriter.current();
  if (cur.opcode != 0) {
    AM_STD::debugPrintf("Err: PreCode[ %d ].opcode = %d - %s\n", mWriter.prePointer, cur.opcode,
                        scriptOpcode(cur.opcode).name);
    return E::kParenOnOperator;
  }
  if (cur.kind != kEmpty) return E::kParenAfterOperand;
  if (f.declaring && f.expectDeclarator) return E::kUnexpectedAfterDeclarator;
  // The type stays unknown, so the expression decides whether the result is float or int, and the
  // description is read back below. The calls for an index or a condition ask for int instead.
  ResultDescription results[2];
  results[1].registerType = ResultDescription::kEnd;
  const std::int32_t r = compileScope(p + 1, Mode::Parens, results);
  if (r < 0) return r;
  PreCode& e = mWriter.current();
  e = PreCode();
  e.kind = results[0].registerType == 1 ? kIntResult : kFloatResult;
  e.reg = std::uint8_t(results[0].reg);
  f.prefixPending = false;
  return r;
}

std::int32_t ScriptCompiler::closeList(Frame& f, std::int32_t p) {
  PreCode& cur = mWriter.current();
  const bool isList = f.mode == Mode::InitList || f.mode == Mode::CallArgs;
  if (mWriter.prePointer == f.firstEntry && cur.kind == kEmpty) {
    // An empty pair is an error for a group or an index. An empty list returns without writing, so
    // its descriptions keep written at false and compileArrayInit counts 0 values.
    if (!isList) return E::kEmptyParentheses;
    if (f.listCount > 0) return E::kEmptyOrArrayElement;
    return p + 1;  // no values at all
  }
  if (cur.kind == kEmpty) {
    // Tells «{1, }», where a value is missing, from «(1 + )», where an operand is missing. The
    // entry before exists, since an empty first entry was dealt with above.
    const bool afterSeparator = mWriter.entry(mWriter.prePointer - 1).opcode == Op::kListSeparator;
    return isList && afterSeparator ? E::kEmptyOrArrayElement : E::kMissingOperand;
  }
  if (cur.opcode == 0) cur.opcode = Op::kEndOfExpression;
  // listCount counts separators, so there is one value more. An initial list may stay below its
  // capacity; a call must match it exactly.
  const std::int32_t count = f.listCount + 1;
  if (f.mode == Mode::InitList && count > f.listCapacity) return E::kTooManyInitValues;
  if (f.mode == Mode::CallArgs && count != f.listCapacity) {
    AM_STD::debugPrintf("ERROR: %d arguments where %d are expected in line %d\n", count,
                        f.listCapacity, mWriter.line);
    return E::kArgumentCount;
  }
  const std::int32_t err = mWriter.write(f.firstEntry, f.results);
  return err < 0 ? err : p + 1;
}

std::int32_t ScriptCompiler::handleComma(Frame& f, std::int32_t p) {
  PreCode& cur = mWriter.current();
  std::int32_t err = 0;
  if (f.mode == Mode::CallArgs || f.mode == Mode::InitList) {
    if (cur.kind == kEmpty) {
      const bool afterSeparator =
          mWriter.prePointer == f.firstEntry ||
          mWriter.entry(mWriter.prePointer - 1).opcode == Op::kListSeparator;
      return afterSeparator ? E::kEmptyOrArrayElement : E::kMissingOperand;
    }
    // Counts the values before this comma, the one it ends and the one that has to follow. With a
    // capacity of 2 the first comma gives 2 and passes, the second gives 3 and fails.
    if (f.listCount + 2 > f.listCapacity) {
      if (f.mode == Mode::InitList) return E::kTooManyInitValues;
      AM_STD::debugPrintf("ERROR: more arguments than the %d expected in line %d\n", f.listCapacity,
                          mWriter.line);
      return E::kArgumentCount;
    }
    if (cur.opcode == 0) cur.opcode = Op::kListSeparator;
    ++f.listCount;
    if ((err = mWriter.newEntry()) < 0) return err;
    return p + 1;
  }
  if (f.declaring && (f.mode == Mode::Section || f.mode == Mode::Body) && !f.expressionOnly) {
    if (f.expectDeclarator) return E::kUnexpectedAfterDeclarator;
    if (cur.kind == kEmpty) {
      // Only the initial values of an array end without an operand.
      if (mWriter.prePointer > f.firstEntry) {
        const std::uint8_t before = mWriter.entry(mWriter.prePointer - 1).opcode;
        if (before != Op::kEndOfExpression && before != Op::kNop) return E::kMissingOperand;
      }
    } else {
      if (cur.opcode == 0) cur.opcode = Op::kEndOfExpression;
      if ((err = mWriter.newEntry()) < 0) return err;
    }
    // The next name is again declared, not looked up, and keeps the kind of the declaration unless
    // a new type word comes first.
    f.expectDeclarator = true;
    return p + 1;
  }
  return E::kCommaOutsideList;
}

std::int32_t ScriptCompiler::openBlock(Frame& f, std::int32_t p) {
  if ((f.mode != Mode::Section && f.mode != Mode::Body) || f.expressionOnly ||
      statementInProgress(f))
    return E::kOpenBraceInExpression;
  // No new frame is made: the statements of the block are read by the same loop, and only the
  // machine's scope depth remembers that it is open.
  mMachine.enterScope();
  return p + 1;
}

std::int32_t ScriptCompiler::closeBlock(Frame& f, std::int32_t p) {
  if ((f.mode != Mode::Section && f.mode != Mode::Body) || f.expressionOnly ||
      statementInProgress(f))
    return E::kCloseBraceInExpression;
  if (mMachine.scopeDepth() <= f.depthAtEntry) {
    // At a section's top level it would remove the machine's only scope.
    AM_STD::debugPrintf("ERROR: '}' without its '{' in line %d\n", mWriter.line);
    return E::kUnmatchedBrace;
  }
  mMachine.leaveScope();
  // A body is finished when its own block closes, not an inner one. Entered at depth 2, it goes to
  // 3 with its «{»; an inner block runs from 4 back to 3, and only the return to 2 ends it.
  if (f.mode == Mode::Body && mMachine.scopeDepth() == f.depthAtEntry) f.done = true;
  return p + 1;
}

std::int32_t ScriptCompiler::endStatement(Frame& f, std::int32_t p) {
  if (f.mode != Mode::Section && f.mode != Mode::Body) return E::kSemicolonInside;
  if (f.declaring && f.expectDeclarator) return E::kUnexpectedAfterDeclarator;
  std::int32_t err = 0;
  const bool nonEmpty =
      mWriter.prePointer > f.firstEntry || mWriter.entry(f.firstEntry).kind != kEmpty;
  if (nonEmpty) {
    if (mWriter.current().kind == kEmpty) {
      // An empty last entry is fine behind a finished declarator (after an array's initial
      // values); behind an operator the operand is missing.
      const std::uint8_t before = mWriter.entry(mWriter.prePointer - 1).opcode;
      if (before != Op::kEndOfExpression && before != Op::kNop) return E::kMissingOperand;
      // Steps back over the empty entry so that the last real one gets the end mark and is the
      // last to be written.
      --mWriter.prePointer;
    }
    PreCode& cur = mWriter.current();
    if (cur.opcode == 0) cur.opcode = Op::kEndOfExpression;
    if ((err = mWriter.write(f.firstEntry, f.results)) < 0) return err;
    if ((err = mWriter.emitEndOfLine()) < 0) return err;
  } else if (f.results) {
    if (f.results[0].emptyMeansTrue) {
      std::int32_t reg = 0;
      if ((err = mWriter.takeIntRegister(reg)) < 0) return err;
      if ((err = mWriter.emit(kIntConstant, Op::kLoadConstI, reg, 0, 1)) < 0) return err;
      f.results[0].registerType = 1;
      f.results[0].reg = reg;
      f.results[0].written = true;
    }
    // When a result is expected, even an empty statement ends its line with an instruction, unlike
    // the case below, which emits nothing.
    if ((err = mWriter.emitEndOfLine()) < 0) return err;
  } else {
    AM_STD::debugPrintf("nothing to write in Line %d\n", mWriter.line);
  }
  // Must come after the write, which still needs the entries and registers that this clears.
  endOfStatementState(f);
  // Inside a block the depth is higher, so a «;» there does not end the body.
  if (f.mode == Mode::Body && mMachine.scopeDepth() == f.depthAtEntry) f.done = true;
  return p + 1;
}

// ---------------------------------------------------------------------------------------------
// Control flow

std::int32_t ScriptCompiler::compileIf(Frame& f, std::int32_t p) {
  std::int32_t r = mSource.openCondition(p);
  if (r < 0) return r;
  ResultDescription condition[2];
  condition[0].registerType = 1;
  condition[1].registerType = ResultDescription::kEnd;
  if ((r = compileScope(r, Mode::Parens, condition)) < 0) return r;
  if (condition[0].registerType != 1) return E::kConditionNotInt;
  const std::int32_t reg = condition[0].reg;
  // The 1 is only a placeholder until patchJump knows where the body ends.
  const std::int32_t branch = mWriter.emit(kByteCodeControl, Op::kBranchFalse, reg, 0, 1);
  if (branch < 0) return branch;
  if ((r = compileScope(r, Mode::Body, bodyResults())) < 0) return r;
  // After a then-part the condition register holds 1, so an else-part is skipped.
  std::int32_t err = mWriter.emit(kIntConstant, Op::kLoadConstI, reg, 0, 1);
  if (err < 0) return err;
  // Patched after the load, so a false condition jumps over it and the register is still 0 for an
  // else. With the branch at 10, the body at 11 to 14 and the load at 15, the operand is 6. The
  // load cannot be left out, as the statements of the body count registers from 0 again and may
  // overwrite this one.
  const std::int32_t offset = patchJump(branch);
  AM_STD::debugPrintf("if not taken branches %d ByteCodes to to %d\n", offset, branch + offset);
  f.previousIf = true;
  f.ifRegister = reg;
  return r;
}

std::int32_t ScriptCompiler::compileElse(Frame& f, std::int32_t p) {
  if (!f.previousIf) return E::kElseWithoutIf;
  f.previousIf = false;
  // Both ways through the if meet here: the register holds 1 after the then-part and 0 when it was
  // skipped. The jump is taken on 1 and passes over the else-part.
  const std::int32_t branch = mWriter.emit(kByteCodeControl, Op::kBranchTrue, f.ifRegister, 0, 1);
  if (branch < 0) return branch;
  const std::int32_t r = compileScope(p, Mode::Body, bodyResults());
  if (r < 0) return r;
  const std::int32_t offset = patchJump(branch);
  AM_STD::debugPrintf("if taken branches else %d ByteCodes to to %d\n", offset, branch + offset);
  return r;
}

std::int32_t ScriptCompiler::compileFor(Frame&, std::int32_t p) {
  std::int32_t r = mSource.openCondition(p);
  if (r < 0) return r;
  const bool savedLoop = mInLoop;
  mInLoop = true;
  // Variables declared in the head of the loop live in a scope of their own, which is left again
  // at the end.
  mMachine.enterScope();

  if ((r = compileScope(r, Mode::Body, nullptr)) < 0) return r;  // the initial statement
  // The loop returns to this instruction, the first of the condition, so the initial statement
  // runs once.
  const std::int32_t head = mMachine.codeCount();
  ResultDescription condition[2];
  condition[0].registerType = 1;
  condition[0].emptyMeansTrue = true;
  condition[1].registerType = ResultDescription::kEnd;
  if ((r = compileScope(r, Mode::Body, condition)) < 0) return r;
  std::int32_t err = 0;
  if (!condition[0].written) {
    // The condition part ended at a block without a statement: it holds.
    if ((err = mWriter.takeIntRegister(condition[0].reg)) < 0) return err;
    err = mWriter.emit(kIntConstant, Op::kLoadConstI, condition[0].reg, 0, 1);
    if (err < 0) return err;
  }
  const std::int32_t exit =
      mWriter.emit(kByteCodeControl, Op::kBranchFalse, condition[0].reg, 0, 1);
  if (exit < 0) return exit;

  // The increment runs after the body: remember its text and compile it there.
  std::int32_t q = r;
  // Starts at 1 for the parenthesis of the «for» itself, which is still open, so calls and groups
  // in the increment do not end the search too early.
  for (std::int32_t depth = 1;; ++q) {
    if (mSource.atEnd(q)) return E::kSectionEndInside;
    if (q - r > kMaxIncrement) return E::kIncrementTooLong;
    if (at(q) == '(') ++depth;
    if (at(q) == ')' && --depth == 0) break;
  }
  const std::string_view increment = mSource.slice(r, q);
  // Steps over the increment again only to count its line ends, so that messages about the body
  // name the right line.
  for (std::int32_t k = r; k < q;) k = isLineEnd(at(k)) ? mSource.lineBreak(k) : k + 1;

  AM_STD::debugPrintf("Starting FOR in line %d\n", mWriter.line);
  if ((r = compileScope(q + 1, Mode::Body, bodyResults())) < 0) return r;
  AM_STD::debugPrintf("Finished FOR in line %d\n", mWriter.line);
  if ((err = compileIncrement(increment)) < 0) return err;

  // Every pass ends a chain before it jumps back, so that the chain counter sees each pass.
  const std::int32_t last = mMachine.codeCount() - 1;
  if (mMachine.codeAt(last).opcode != Op::kEndOfLine && (err = mWriter.emitEndOfLine()) < 0)
    return err;
  const std::int32_t back = mWriter.emit(kByteCodeControl, Op::kBranch, 0, 0, 0);
  if (back < 0) return back;
  // A backward jump has a negative distance: with the condition at 20 and this jump at 35 it is
  // -15.
  mMachine.codeAt(back).operand = head - back;
  // Done after the backward jump is emitted, so a failed condition lands behind it.
  patchJump(exit);
  const std::int32_t end = mMachine.codeCount();
  // Resolves the breaks of this loop: one at 28 with the end at 36 gets 8. Changing the type marks
  // it as done, so an enclosing loop that scans the same range later leaves the breaks of an inner
  // loop alone.
  for (std::int32_t k = exit; k < end; ++k) {
    ByteCode& code = mMachine.codeAt(k);
    if (code.type == kByteCodeBreak && code.opcode == Op::kBranch) {
      code.type = kByteCodeControl;
      code.operand = end - k;
    }
  }
  mInLoop = savedLoop;
  mMachine.leaveScope();
  return r;
}

std::int32_t ScriptCompiler::compileIncrement(std::string_view text) {
  // The closing ")" reads as ";".
  char buffer[kMaxIncrement + 2] = {};
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = ';';
  // Makes the nested compile read the small buffer from position 0. The old text must be put back
  // before returning, on errors too, because the buffer ends with this function.
  const std::string_view saved = mSource.borrow(std::string_view(buffer, text.size() + 1));
  const std::int32_t r = compileScope(0, Mode::Body, nullptr);
  mSource.restore(saved);
  // The position belongs to the buffer and means nothing to the caller, so success is just 0.
  return r < 0 ? r : 0;
}

std::int32_t ScriptCompiler::compileBreak(Frame& f, std::int32_t p) {
  if (f.mode != Mode::Body) return E::kBreakOutsideBody;
  if (!mInLoop) return E::kBreakOutsideLoop;
  std::int32_t q = p;
  // Either «break;» or a single blank before the semicolon is accepted.
  if (at(q) != ';') {
    if (!(isBlank(at(q)) && at(q + 1) == ';')) return E::kBreakWithoutSemicolon;
    ++q;
  }
  // The special type marks the jump as unresolved until compileFor knows where its loop ends.
  const std::int32_t err = mWriter.emit(kByteCodeBreak, Op::kBranch, 0, 0, 1);
  if (err < 0) return err;
  endOfStatementState(f);
  if (mMachine.scopeDepth() == f.depthAtEntry) f.done = true;
  return q + 1;
}

std::int32_t ScriptCompiler::compileReturn(Frame& f, std::int32_t p) {
  if (!mInFunction) return E::kReturnOutsideFunction;
  if (!mFunction) return E::kNoReturnDescription;
  // The value goes where the function's result is expected, and expressionOnly keeps blocks,
  // keywords and declarations out of it. The nested compile also consumes the «;».
  const std::int32_t r = compileScope(p, Mode::Body, mFunctionResult, 0, true);
  if (r < 0) return r;
  ByteCode rts;
  rts.type = kByteCodeControl;
  rts.opcode = Op::kRts;
  rts.handler = scriptEmptyHandler;
  if (const std::int32_t err = mWriter.emitCode(rts); err < 0) return err;
  endOfStatementState(f);
  // A return that is the whole body of an if or a loop ends that body. Inside a block the loop
  // reads on until the closing brace.
  if (f.mode == Mode::Body && mMachine.scopeDepth() == f.depthAtEntry) {
    AM_STD::debugPrintf("returning from Compile_Scope after RETURN(); in line %d\n", mWriter.line);
    f.done = true;
  }
  return r;
}
