#pragma once
// ScriptCodeWriter: the back end of the script compiler. It keeps the pending operands and
// operators of the statement being compiled (the PreCode list), hands out registers, and turns
// the list into instructions (`write`): loads, prefix operators, the binary operators level by
// level from 5 to 12 (each grouping from left to right), stores, postfix operators and the moves
// of the results into the registers a nested compile asked for.
//
// Every bound is checked: 128 PreCode entries (error -34), 128 float and 128 int registers
// (-36, -35), and the machine's instruction array (-20).
//
// Thread: used by one ScriptCompiler on the thread that reads the preset text.
#include <cstdint>

#include "ScriptOpcode.h"

class AMM_ObjectAccessor;
class ScriptMachine;
struct ScriptVariable;

// Kinds of PreCode operands (also the type byte of the instructions that deal with them).
namespace ScriptKind {
inline constexpr std::uint8_t kFloatVariable = 0;
inline constexpr std::uint8_t kIntVariable = 1;
inline constexpr std::uint8_t kFloatElement = 2;
inline constexpr std::uint8_t kIntElement = 3;
inline constexpr std::uint8_t kFloatArray = 4;  // a whole array: travels as its slot number
inline constexpr std::uint8_t kIntArray = 5;
inline constexpr std::uint8_t kFloatConstant = 6;
inline constexpr std::uint8_t kIntConstant = 7;
inline constexpr std::uint8_t kFloatObject = 8;
inline constexpr std::uint8_t kIntObject = 9;
inline constexpr std::uint8_t kFloatResult = 14;  // already in a register
inline constexpr std::uint8_t kIntResult = 15;
inline constexpr std::uint8_t kPrefixSlot = 17;
inline constexpr std::uint8_t kEmpty = 25;

// Whether the operand's value lives in an int register.
bool inIntRegister(std::uint8_t kind);
// Whether the operand can be assigned to (variable, array element or object value).
bool isAssignable(std::uint8_t kind);
}  // namespace ScriptKind

// An operand of the current statement and the operator that follows it.
struct PreCode {
  std::uint8_t kind = ScriptKind::kEmpty;
  std::uint8_t indexRegister = 0;  // int register of an element index
  std::uint8_t reg = 0;            // register the value is in
  std::uint8_t opcode = 0;         // operator behind the operand (0 none)
  std::int32_t intValue = 0;
  float floatValue = 0.0f;
  ScriptVariable* variable = nullptr;
  AMM_ObjectAccessor* accessor = nullptr;
};

// What a nested compile delivers: the kind of a value and the register that receives it.
struct ResultDescription {
  static constexpr std::int32_t kUnknown = -1;
  static constexpr std::int32_t kEnd = -2;  // ends a list of descriptions
  std::int32_t registerType = kUnknown;     // 0 float, 1 int, 2 float array, 3 int array
  std::int32_t reg = 0;
  // A function's result always goes into register 0 of its kind.
  bool fixedRegisterZero = false;
  // An empty statement yields 1 (the condition of «for (;;)»).
  bool emptyMeansTrue = false;
  bool written = false;
};

class ScriptCodeWriter {
 public:
  static constexpr std::int32_t kEntries = 128;

  explicit ScriptCodeWriter(ScriptMachine& machine);

  PreCode& entry(std::int32_t index) { return mEntries[index]; }
  PreCode& current() { return mEntries[prePointer]; }
  // Moves to a fresh empty entry; -34 when the statement has no room left.
  std::int32_t newEntry();
  // Empties the entries first .. prePointer and sets the PrePointer to first.
  void resetEntries(std::int32_t first);

  // Hands out the next register of a kind; -36 or -35 when none is left.
  std::int32_t takeFloatRegister(std::int32_t& reg);
  std::int32_t takeIntRegister(std::int32_t& reg);

  // `Write`: emits the instructions of the entries first .. prePointer and moves the results
  // into the registers of the descriptions (none: results are dropped). Answers 0 or an error.
  std::int32_t write(std::int32_t first, ResultDescription* results);

  // Appends an instruction; answers its index or -20 when the array is full.
  std::int32_t emit(std::uint8_t type, std::uint8_t opcode, std::int32_t destination,
                    std::int32_t source, std::int32_t operand);
  std::int32_t emitCode(const ByteCode& code);
  std::int32_t emitEndOfLine();

  std::int32_t prePointer = 0;
  std::int32_t fIx = 0;  // next free float register
  std::int32_t iIx = 0;  // next free int register
  std::int32_t line = 0;

 private:
  std::int32_t load(PreCode& e);
  std::int32_t applyPrefixes(std::int32_t first, std::int32_t index);
  std::int32_t emitStore(const PreCode& e);
  std::int32_t moveResults(std::int32_t first, std::int32_t last, ResultDescription* results,
                           std::int32_t floatStart, std::int32_t intStart);

  ScriptMachine& mMachine;
  PreCode mEntries[kEntries + 1];
};
