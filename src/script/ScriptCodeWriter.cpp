/*
 * Turns the operands and operators of one statement into register instructions appended to the
 * machine's code. newEntry() opens the entries to be filled, and write() then lowers them in a
 * fixed order: loads with prefixes, binary operators by level, postfixes, result moves. An
 * operand's entry also carries the operator behind it, so combining two operands emits one
 * instruction and hands the right entry's operator to the left. Registers are taken by raising the
 * counters fIx and iIx and given back by resetting them. Errors are negative numbers passed up to
 * the caller.
 */
#include "ScriptCodeWriter.h"

#include <bit>

#include "AM_DebugLog.h"
#include "ScriptError.h"
#include "ScriptMachine.h"
#include "ScriptVariable.h"

namespace ScriptKind {

// Arrays of both kinds count as int here because they are loaded as their slot number. A kind not
// listed is treated as float, so a new int kind has to be added here.
bool inIntRegister(std::uint8_t kind) {
  switch (kind) {
    case kIntVariable:
    case kIntElement:
    case kFloatArray:
    case kIntArray:
    case kIntConstant:
    case kIntObject:
    case kIntResult:
      return true;
    default:
      return false;
  }
}

bool isAssignable(std::uint8_t kind) {
  return kind == kFloatVariable || kind == kIntVariable || kind == kFloatElement ||
         kind == kIntElement || kind == kFloatObject || kind == kIntObject;
}

}  // namespace ScriptKind

namespace {

using namespace ScriptKind;
namespace Op = ScriptOp;

bool isPrefix(std::uint8_t op) {
  return op == Op::kPreIncrement || op == Op::kPreDecrement || op == Op::kNegate || op == Op::kNot;
}
bool isPostfix(std::uint8_t op) { return op >= Op::kPostIncrement && op <= Op::kPostDecrement + 1; }
bool endsExpression(std::uint8_t op) {
  return op == Op::kEndOfExpression || op == Op::kListSeparator;
}

}  // namespace

ScriptCodeWriter::ScriptCodeWriter(ScriptMachine& machine) : mMachine(machine) {}

std::int32_t ScriptCodeWriter::newEntry() {
  // At most 127 operands and operators in a statement, nested expressions included.
  if (prePointer + 1 >= kEntries - 1) return ScriptError::kStatementTooLong;
  ++prePointer;
  mEntries[prePointer] = PreCode();
  return 0;
}

// Entries below `first` are left alone, so an outer expression that is still being built keeps its
// operands.
void ScriptCodeWriter::resetEntries(std::int32_t first) {
  for (std::int32_t k = first; k <= prePointer && k <= kEntries; ++k) mEntries[k] = PreCode();
  prePointer = first;
}

// Registers are handed out in rising order and never freed singly; moveResults() rewinds the
// counters for the whole statement.
std::int32_t ScriptCodeWriter::takeFloatRegister(std::int32_t& reg) {
  if (fIx >= ScriptMachine::kRegisterCount) return ScriptError::kOutOfFloatRegisters;
  reg = fIx++;
  return 0;
}

std::int32_t ScriptCodeWriter::takeIntRegister(std::int32_t& reg) {
  if (iIx >= ScriptMachine::kRegisterCount) return ScriptError::kOutOfIntRegisters;
  reg = iIx++;
  return 0;
}

// Answers the index of the new instruction, which may be 0, so callers must test for a negative
// value and not for zero.
std::int32_t ScriptCodeWriter::emitCode(const ByteCode& code) {
  const std::int32_t index = mMachine.appendCode(code);
  if (index < 0) {
    AM_STD::debugPrintf("ERROR: the script code of this preset text exceeds %d instructions\n",
                        ScriptMachine::kCodeSize);
    return ScriptError::kCodeFull;
  }
  return index;
}

std::int32_t ScriptCodeWriter::emit(std::uint8_t type, std::uint8_t opcode,
                                    std::int32_t destination, std::int32_t source,
                                    std::int32_t operand) {
  ByteCode code;
  code.type = type;
  code.opcode = opcode;
  code.destination = std::uint8_t(destination);
  code.source = std::uint8_t(source);
  code.operand = operand;
  // The handler is looked up now and stored in the instruction, so it must always belong to the
  // final opcode, variant included.
  code.handler = scriptOpcode(opcode).handler;
  return emitCode(code);
}

std::int32_t ScriptCodeWriter::emitEndOfLine() {
  return emit(kByteCodeControl, Op::kEndOfLine, 0, 0, line);
}

namespace {

// The opcode and operands that load an operand of this kind into a register, or store a
// register into it; false for kinds that cannot be stored to (arrays, constants, results).
bool describeAccess(ByteCode& code, const PreCode& e, bool store) {
  switch (e.kind) {
    case kFloatVariable:
      code.opcode = store ? Op::kStoreF : Op::kLoadF;
      code.operand = e.variable->slot;
      return true;
    case kIntVariable:
      code.opcode = store ? Op::kStoreI : Op::kLoadI;
      code.operand = e.variable->slot;
      return true;
    case kFloatElement:
      code.opcode = store ? Op::kStoreElementF : Op::kLoadElementF;
      code.operand = e.variable->slot;
      // For an element the operand is already used for the array's slot, so the int register
      // holding the index travels in the source field.
      code.source = e.indexRegister;
      return true;
    case kIntElement:
      code.opcode = store ? Op::kStoreElementI : Op::kLoadElementI;
      code.operand = e.variable->slot;
      code.source = e.indexRegister;
      return true;
    case kFloatObject:
      code.opcode = store ? Op::kStoreObjF : Op::kLoadObjF;
      code.accessor = e.accessor;
      return true;
    case kIntObject:
      code.opcode = store ? Op::kStoreObjI : Op::kLoadObjI;
      code.accessor = e.accessor;
      return true;
    default:
      break;
  }
  if (store) return false;
  switch (e.kind) {
    case kFloatArray:
    case kIntArray:
      // An array loads as its slot number.
      code.opcode = Op::kLoadConstI;
      code.operand = e.variable->slot;
      return true;
    case kFloatConstant:
      code.opcode = Op::kLoadConstF;
      code.floatOperand = e.floatValue;
      return true;
    case kIntConstant:
      code.opcode = Op::kLoadConstI;
      code.operand = e.intValue;
      return true;
    default:
      return false;
  }
}

}  // namespace

std::int32_t ScriptCodeWriter::load(PreCode& e) {
  // Loading it again would take a second register for a value that is already computed.
  if (e.kind == kFloatResult || e.kind == kIntResult) return 0;  // already in its register
  // The kinds up to kIntObject are the loadable ones.
  if (e.kind > kIntObject) {
    AM_STD::debugPrintf("BUG: Can't load specified type %d\n", e.kind);
    return 0;
  }
  std::int32_t reg = 0;
  const std::int32_t err = inIntRegister(e.kind) ? takeIntRegister(reg) : takeFloatRegister(reg);
  if (err < 0) return err;
  ByteCode code;
  code.type = e.kind;
  code.destination = std::uint8_t(reg);
  describeAccess(code, e, false);
  code.handler = scriptOpcode(code.opcode).handler;
  // Kept in the entry because later operators and stores find the value through it.
  e.reg = std::uint8_t(reg);
  const std::int32_t index = emitCode(code);
  return index < 0 ? index : 0;
}

std::int32_t ScriptCodeWriter::emitStore(const PreCode& e) {
  ByteCode code;
  code.type = e.kind;
  code.destination = e.reg;
  if (!describeAccess(code, e, true)) return ScriptError::kAssignNeedsTarget;
  code.handler = scriptOpcode(code.opcode).handler;
  const std::int32_t index = emitCode(code);
  return index < 0 ? index : 0;
}

// Walks backwards from the operand, so the prefix nearest to it acts first: in «-!x» the "!" is
// applied, then the minus. A constant is changed in its entry before its load is emitted; other
// operands must be loaded already, since the instructions here work on e.reg.
std::int32_t ScriptCodeWriter::applyPrefixes(std::int32_t first, std::int32_t index) {
  PreCode& e = mEntries[index];
  std::int32_t j = index - 1;
  // A prefix before a postfixed operand («-x++») belongs to the value copy, not to the
  // incremented one.
  if (j >= first && isPostfix(mEntries[j].opcode)) --j;
  const bool constant = e.kind == kFloatConstant || e.kind == kIntConstant;
  for (; j >= first && isPrefix(mEntries[j].opcode); --j) {
    const std::uint8_t op = mEntries[j].opcode;
    if (constant) {
      // Folded into the constant's load.
      if (e.kind == kFloatConstant) {
        float& v = e.floatValue;
        if (op == Op::kPreIncrement) v += 1.0f;
        if (op == Op::kPreDecrement) v -= 1.0f;
        // Flipping the sign bit also gives -0.0 for 0.0.
        if (op == Op::kNegate)
          v = std::bit_cast<float>(std::bit_cast<std::uint32_t>(v) ^ 0x80000000u);
        if (op == Op::kNot) v = v != 0.0f ? 1.0f : 0.0f;
      } else {
        // Unsigned arithmetic wraps where signed arithmetic would be undefined: negating 3 gives
        // 0xFFFFFFFD, which is -3, and the smallest int stays itself.
        const std::uint32_t u = std::uint32_t(e.intValue);
        if (op == Op::kPreIncrement) e.intValue = std::int32_t(u + 1u);
        if (op == Op::kPreDecrement) e.intValue = std::int32_t(u - 1u);
        if (op == Op::kNegate) e.intValue = std::int32_t(0u - u);
        if (op == Op::kNot) e.intValue = e.intValue == 0 ? 1 : 0;
      }
      continue;
    }
    if (e.kind == kEmpty) {
      AM_STD::debugPrintf("WARNING: Prefixing non-Value Type in Line %d\n", line);
      continue;
    }
    // The int form of a prefix opcode stands directly behind its float form, an order the opcode
    // table has to keep.
    const std::uint8_t variant = inIntRegister(e.kind) ? 1 : 0;
    const std::int32_t index2 = emit(e.kind, std::uint8_t(op + variant), e.reg, 0, 0);
    if (index2 < 0) return index2;
    // An increment or decrement also writes back to the variable, element or object. A minus
    // changes only the register, and so does an increment of a computed result, which has nowhere
    // to be stored.
    if ((op == Op::kPreIncrement || op == Op::kPreDecrement) && isAssignable(e.kind)) {
      const std::int32_t err = emitStore(e);
      if (err < 0) return err;
    }
  }
  return 0;
}

// Lowers the entries from `first` to the current one; those below belong to an enclosing
// expression and are not touched. On an error it returns at once: instructions already appended
// stay, and the register counters are not rewound.
std::int32_t ScriptCodeWriter::write(std::int32_t first, ResultDescription* results) {
  const std::int32_t last = prePointer;
  const std::int32_t floatStart = fIx;
  const std::int32_t intStart = iIx;
  std::int32_t err = 0;

  // 1. Prefix slots take the operand behind them; every expression end reserves one register
  // of each kind for its result, so that the loads below land above the result registers.
  for (std::int32_t i = last; i >= first; --i) {
    PreCode& e = mEntries[i];
    if (e.kind == kPrefixSlot) {
      if (i == last || mEntries[i + 1].kind == kEmpty) return ScriptError::kMissingOperand;
      const PreCode& behind = mEntries[i + 1];
      const std::uint8_t op = e.opcode;
      e = behind;
      e.opcode = op;
    }
    // An operand with no operator behind it ends its expression.
    if (e.opcode == Op::kNop) e.opcode = Op::kEndOfExpression;
    if (endsExpression(e.opcode)) {
      std::int32_t reg = 0;
      // Take «a, b» with a an int and b a float, both wanted as floats, counters at 0. Float
      // registers 0 and 1 are reserved, so b loads into float 2. Without the reservation b would
      // sit in float 0 and be overwritten when a is converted into it.
      if ((err = takeFloatRegister(reg)) < 0) return err;
      if ((err = takeIntRegister(reg)) < 0) return err;
    }
  }

  // 2. Operands into registers, each followed by its prefix operators.
  for (std::int32_t i = first; i <= last; ++i) {
    PreCode& e = mEntries[i];
    if (isPrefix(e.opcode)) continue;
    if (e.kind == kEmpty) return ScriptError::kMissingOperand;
    const bool constant = e.kind == kFloatConstant || e.kind == kIntConstant;
    // Constants take their prefixes before the load, because folding changes the value that the
    // load carries; the other operands take theirs after it, further down.
    if (constant && (err = applyPrefixes(first, i)) < 0) return err;
    // A class 2 operator overwrites its left operand, so that operand gets a register but no load.
    // Class 3 also stores afterwards, but its operand is loaded first.
    if (scriptOpcode(e.opcode).opClass == 2) {
      if (!isAssignable(e.kind)) return ScriptError::kAssignNeedsTarget;
      std::int32_t reg = 0;
      err = inIntRegister(e.kind) ? takeIntRegister(reg) : takeFloatRegister(reg);
      if (err < 0) return err;
      e.reg = std::uint8_t(reg);
    } else if ((err = load(e)) < 0) {
      return err;
    }
    if (!constant && !isPostfix(e.opcode) && (err = applyPrefixes(first, i)) < 0) return err;
  }

  // 3. Binary operators, level by level; each left operand takes its right operand (the next
  // entry whose operator binds no tighter), then the operator behind it, and is looked at again.
  for (std::int32_t level = 5; level <= 12; ++level) {
    for (std::int32_t i = first; i <= last; ++i) {
      // Repeating on the same left entry groups operators of one level from the left: in 10 - 4 -
      // 3 the first entry becomes 6 and inherits the second minus, then becomes 3.
      for (;;) {
        PreCode& left = mEntries[i];
        const ScriptOpcode& row = scriptOpcode(left.opcode);
        if (left.opcode == Op::kDone || row.binary != 1 || row.level != level) break;
        std::int32_t j = i + 1;
        while (j <= last && scriptOpcode(mEntries[j].opcode).level < level) ++j;
        if (j > last) return ScriptError::kMissingOperand;
        PreCode& right = mEntries[j];
        const bool leftInt = inIntRegister(left.kind);
        const bool rightInt = inIntRegister(right.kind);
        // Offset from the base opcode: 0 for two floats, 1 for two ints, 2 for a float with an int
        // on the right, 3 for an int with a float on the right. The four forms must stay adjacent
        // in this order in the opcode table.
        const int variant = leftInt == rightInt ? (leftInt ? 1 : 0) : (leftInt ? 3 : 2);
        ByteCode code;
        code.type = left.kind;
        code.opcode = std::uint8_t(left.opcode + variant);
        // The result replaces the left operand in its register and keeps its kind, so the leftmost
        // operand decides the type of an expression.
        code.destination = left.reg;
        code.source = right.reg;
        code.handler = scriptOpcode(code.opcode).handler;
        if (const std::int32_t index = emitCode(code); index < 0) return index;
        if ((row.opClass == 2 || row.opClass == 3) && (err = emitStore(left)) < 0) return err;
        // The left keeps its own index register: a chained assignment into an element stores
        // into the element it names.
        left.opcode = right.opcode;
        // Marks the entry as used up, so the later steps pass over it.
        right.opcode = Op::kDone;
      }
    }
  }

  // 4. Postfix operators, after the rest of the statement.
  for (std::int32_t i = first; i <= last; ++i) {
    PreCode& e = mEntries[i];
    if (!isPostfix(e.opcode)) continue;
    // The postfixed entry has its own register, apart from the copy the expression used. With x at
    // 5, «y = x++» stores 5 into y first and 6 into x here.
    const std::uint8_t variant = inIntRegister(e.kind) ? 1 : 0;
    if (const std::int32_t index = emit(e.kind, std::uint8_t(e.opcode + variant), e.reg, 0, 0);
        index < 0)
      return index;
    if (isAssignable(e.kind) && (err = emitStore(e)) < 0) return err;
    e.opcode = Op::kDone;
  }

  // 5. Results into the registers the caller asked for.
  if ((err = moveResults(first, last, results, floatStart, intStart)) < 0) return err;

  // 6. Assignments left without a right operand still store.
  for (std::int32_t i = first; i <= last; ++i) {
    PreCode& e = mEntries[i];
    const std::int32_t cls = scriptOpcode(e.opcode).opClass;
    if (e.opcode == Op::kDone || (cls != 2 && cls != 3)) continue;
    if ((err = emitStore(e)) < 0) return err;
    e.opcode = Op::kDone;
  }
  prePointer = first;
  return 0;
}

// Expects `results` to be an array closed by a kEnd element, one element per expression of the
// list. Rewinding the counters first frees the registers of the loads, so the results take the
// lowest ones and only these stay reserved for the caller.
std::int32_t ScriptCodeWriter::moveResults(std::int32_t first, std::int32_t last,
                                           ResultDescription* results, std::int32_t floatStart,
                                           std::int32_t intStart) {
  fIx = floatStart;
  iIx = intStart;
  // Without descriptions the values are dropped.
  if (!results) return 0;
  ResultDescription* d = results;
  if (d->registerType == ResultDescription::kUnknown)
    d->registerType = inIntRegister(mEntries[first].kind) ? 1 : 0;
  std::int32_t err = 0;
  for (std::int32_t i = first; i <= last; ++i) {
    const PreCode& e = mEntries[i];
    // After the binary step the end mark of an expression has moved to its leftmost operand, whose
    // register holds the value.
    if (!endsExpression(e.opcode)) continue;
    std::int32_t target = 0;
    bool targetInt = false;
    // Expressions beyond the descriptions all end up at the kEnd element; its `written` flag then
    // tells the caller that there were too many.
    if (d->registerType == ResultDescription::kEnd) {
      target = 0;
    } else if (d->fixedRegisterZero) {
      // Register 0 is used without being taken, so the counters do not protect this result from
      // later statements.
      targetInt = d->registerType != 0;
    } else if (d->registerType == 0) {
      if ((err = takeFloatRegister(target)) < 0) return err;
    } else {
      targetInt = true;
      if ((err = takeIntRegister(target)) < 0) return err;
    }
    // A wrong array kind is only reported, and the value is still moved.
    if (d->registerType == 2 && e.kind != kFloatArray)
      AM_STD::debugPrintf("WARNING: expected float[]\n");
    if (d->registerType == 3 && e.kind != kIntArray)
      AM_STD::debugPrintf("WARNING: expected int[]\n");
    const bool entryInt = inIntRegister(e.kind);
    std::int32_t index = 0;
    // A value in the other register file needs a converting move; in the same file a move is
    // emitted only when the register differs.
    if (entryInt != targetInt)
      index = emit(e.kind, targetInt ? Op::kMoveIF : Op::kMoveFI, target, e.reg, 0);
    else if (target != e.reg)
      index = emit(e.kind, targetInt ? Op::kMoveII : Op::kMoveFF, target, e.reg, 0);
    if (index < 0) return index;
    d->reg = target;
    d->written = true;
    if (e.opcode == Op::kListSeparator && d->registerType != ResultDescription::kEnd) ++d;
  }
  return 0;
}
