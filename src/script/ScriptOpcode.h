#pragma once
// The instruction set of the script machine: the ByteCode record the compiler writes, the handler
// type that executes one, and the constant opcode table whose rows the compiler also consults
// for operator precedence and operand classes.
//
// Binary rows come in families of four consecutive opcodes, in the order both float, both int,
// float left and int right, int left and float right ("f < f", "i < i", "f < i", "i < f"). The
// result always goes into the destination register (the left operand); the right operand is
// converted to the left's kind first (int to float exactly, float to int by truncation toward
// zero, saturating, NaN giving 0). Integer arithmetic wraps; integer division and remainder by
// zero give 0, and INT_MIN / -1 gives INT_MIN, so no instruction can trap.
//
// Thread: the table is constant and may be read from [any] thread; the handlers run on the
// thread that reads the preset text (see ScriptMachine).
#include <cstdint>

class ScriptMachine;
class AMM_ObjectAccessor;
struct AM_Symbol;
struct ByteCode;

// Executes the instruction at the machine's InstructionPointer and moves the pointer on (to the
// next instruction or a branch target). Answers true to let the dispatch loop continue with the
// instruction now at the pointer, false to end the chain with the pointer left where it is.
using ScriptHandler = bool (*)(ScriptMachine& machine, const ByteCode& code);

// One instruction.
struct ByteCode {
  // 16 for control instructions, 25 for a break not yet patched, otherwise the kind of the value
  // the instruction deals with (the operand kinds of ScriptCodeWriter; 12 and 13 for calls of
  // built-in and script functions, 10 and 11 for object method calls). Not read at run time.
  std::uint8_t type = 0;
  std::uint8_t source = 0;            // second operand's register, or the int register of an index
  std::uint8_t destination = 0;       // written by most handlers; tested by conditional branches
  std::uint8_t opcode = 0;            // row of the opcode table
  std::int32_t operand = 0;           // variable slot, int constant, jump offset (relative), line
  float floatOperand = 0.0f;          // float constant
  const AM_Symbol* symbol = nullptr;  // script function of a call
  AMM_ObjectAccessor* accessor = nullptr;  // object value or object method
  ScriptHandler handler = nullptr;         // none marks the end of the code
};

inline constexpr std::uint8_t kByteCodeControl = 16;
inline constexpr std::uint8_t kByteCodeBreak = 25;

// One row of the opcode table.
struct ScriptOpcode {
  std::int32_t opcode;  // the row's position; -1 in the end row
  // 0 control or move, 1 produces a value, 2 plain assignment, 3 compound assignment,
  // 4 increment or decrement; -1 in the end row.
  std::int32_t opClass;
  std::int32_t binary;  // 1 when the row combines a left and a right operand
  std::int32_t level;   // precedence: lower binds tighter; 5 to 12 are combined in that order
  ScriptHandler handler;
  const char* name;
};

// Opcodes the compiler names directly.
namespace ScriptOp {
inline constexpr std::uint8_t kEndOfLine = 0;
inline constexpr std::uint8_t kStop = 1;
inline constexpr std::uint8_t kNop = 2;
inline constexpr std::uint8_t kBranch = 4;
inline constexpr std::uint8_t kBranchTrue = 5;
inline constexpr std::uint8_t kBranchFalse = 6;
inline constexpr std::uint8_t kJsr = 7;
inline constexpr std::uint8_t kRts = 8;
inline constexpr std::uint8_t kLoadF = 9;
inline constexpr std::uint8_t kLoadI = 10;
inline constexpr std::uint8_t kLoadElementF = 11;
inline constexpr std::uint8_t kLoadElementI = 12;
inline constexpr std::uint8_t kLoadConstF = 13;
inline constexpr std::uint8_t kLoadConstI = 14;
inline constexpr std::uint8_t kLoadObjF = 15;
inline constexpr std::uint8_t kLoadObjI = 16;
inline constexpr std::uint8_t kStoreF = 17;
inline constexpr std::uint8_t kStoreI = 18;
inline constexpr std::uint8_t kStoreElementF = 19;
inline constexpr std::uint8_t kStoreElementI = 20;
inline constexpr std::uint8_t kStoreObjF = 21;
inline constexpr std::uint8_t kStoreObjI = 22;
inline constexpr std::uint8_t kEndOfExpression = 23;
inline constexpr std::uint8_t kListSeparator = 24;
inline constexpr std::uint8_t kPreIncrement = 25;
inline constexpr std::uint8_t kPreDecrement = 27;
inline constexpr std::uint8_t kNegate = 29;
inline constexpr std::uint8_t kNot = 31;
inline constexpr std::uint8_t kMoveFF = 37;
inline constexpr std::uint8_t kMoveII = 38;
inline constexpr std::uint8_t kMoveFI = 39;  // "f<-i"
inline constexpr std::uint8_t kMoveIF = 40;  // "i<-f"
inline constexpr std::uint8_t kMultiply = 41;
inline constexpr std::uint8_t kDivide = 45;
inline constexpr std::uint8_t kAdd = 53;
inline constexpr std::uint8_t kSubtract = 57;
inline constexpr std::uint8_t kShiftLeft = 61;
inline constexpr std::uint8_t kShiftRight = 65;
inline constexpr std::uint8_t kLess = 69;
inline constexpr std::uint8_t kLessEqual = 73;
inline constexpr std::uint8_t kGreater = 77;
inline constexpr std::uint8_t kGreaterEqual = 81;
inline constexpr std::uint8_t kEqual = 85;
inline constexpr std::uint8_t kNotEqual = 89;
inline constexpr std::uint8_t kPostIncrement = 121;
inline constexpr std::uint8_t kPostDecrement = 123;
inline constexpr std::uint8_t kAssign = 125;
inline constexpr std::uint8_t kAddAssign = 129;
inline constexpr std::uint8_t kSubtractAssign = 133;
inline constexpr std::uint8_t kMultiplyAssign = 137;
inline constexpr std::uint8_t kDivideAssign = 141;
inline constexpr std::uint8_t kCallF = 169;
inline constexpr std::uint8_t kCallI = 170;
inline constexpr std::uint8_t kCallObjF = 171;
inline constexpr std::uint8_t kCallObjI = 172;
inline constexpr std::uint8_t kDone = 173;
inline constexpr std::int32_t kRowCount = 174;
}  // namespace ScriptOp

// The table: kRowCount rows followed by an end row (opcode -1, no handler, name "").
extern const ScriptOpcode kScriptOpcodes[ScriptOp::kRowCount + 1];

// The row of an opcode (the end row for values beyond the table).
const ScriptOpcode& scriptOpcode(std::int32_t opcode);

// The empty handler: ends the chain without moving the InstructionPointer ("end of line",
// "RTS" and the rows that only mark something for the compiler).
bool scriptEmptyHandler(ScriptMachine& machine, const ByteCode& code);
// The call of a script function ("JSR", and every call instruction of a script function).
bool scriptCallHandler(ScriptMachine& machine, const ByteCode& code);
// `inst_objectFunc`: the call of an object method.
bool inst_objectFunc(ScriptMachine& machine, const ByteCode& code);

// Float to int as the machine converts: truncation toward zero, saturating at the int range,
// NaN giving 0 (the conversion of C++ would be undefined for those).
std::int32_t scriptTruncate(float value);
