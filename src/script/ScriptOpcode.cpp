/*
 * Holds the operations a compiled script is made of, and the table that gives each opcode its
 * handler and listing name. A handler works on the machine's float and int registers, its
 * variables or an object accessor, as the instruction's destination, source and operand say. It
 * also moves the instruction pointer, because the dispatch loop in runChain doesn't; returning
 * true lets the chain go on, and false ends it. Integer arithmetic is written so that overflow,
 * zero divisors and large shift counts give defined results instead of undefined behaviour.
 */
#include "ScriptOpcode.h"

#include <bit>
#include <climits>

#include "AMM_ObjectAccessor.h"
#include "ScriptMachine.h"

// Drops the fraction toward zero and saturates: 3.9 gives 3, -3.9 gives -3, 3e9 gives INT_MAX. The
// tests come first because casting a float outside the int range is undefined in C++.
std::int32_t scriptTruncate(float value) {
  // Only NaN differs from itself; it would slip through both range tests below, since its
  // comparisons are false.
  if (!(value == value)) return 0;
  // The bound is 2^31 because INT_MAX has no exact float form; the largest float below it,
  // 2147483520, still fits the cast.
  if (value >= 2147483648.0f) return INT_MAX;
  if (value <= -2147483648.0f) return INT_MIN;
  return static_cast<std::int32_t>(value);
}

namespace {

using M = ScriptMachine;
using I32 = std::int32_t;
using U32 = std::uint32_t;

// Common ending of the straight-line handlers. A handler that returned true without moving the
// pointer would be called again for the same instruction.
inline bool next(M& m) {
  ++m.instructionPointer();
  return true;
}

// Signed overflow is undefined, so the int operators compute in unsigned and convert back here,
// which wraps modulo 2^32: INT_MAX + 1 becomes INT_MIN.
inline I32 wrap(U32 v) { return static_cast<I32>(v); }

// ---- Binary operators: each gives its float and its int form ----

struct Mul {
  static float f(float a, float b) { return a * b; }
  // The low 32 bits of a product are the same for signed and unsigned factors, so -3 * 5 still
  // gives -15, while 65536 * 65536 gives 0.
  static I32 i(I32 a, I32 b) { return wrap(U32(a) * U32(b)); }
};
// Operators whose int form divides: a zero divisor is reported (once per run) and gives 0.
struct Div {
  static constexpr bool kIntDivision = true;
  static constexpr bool kFloatDivision = false;
  // A zero divisor follows IEEE rules here, giving an infinity or NaN, and is not reported because
  // kFloatDivision is false.
  static float f(float a, float b) { return a / b; }
  // Division by zero and INT_MIN / -1 would trap: they give 0 and INT_MIN.
  static I32 i(I32 a, I32 b) {
    if (b == 0) return 0;
    // Negating in unsigned gives the quotient for each dividend: 7 becomes -7, and INT_MIN wraps
    // to itself.
    if (b == -1) return wrap(0u - U32(a));
    return a / b;
  }
};
struct Mod {
  static constexpr bool kIntDivision = true;
  static constexpr bool kFloatDivision = true;  // the float forms divide truncated operands
  static I32 i(I32 a, I32 b) {
    // A remainder by -1 is 0 for each dividend, and INT_MIN % -1 would be undefined. Otherwise the
    // sign follows the dividend: -7 mod 3 gives -1.
    if (b == 0 || b == -1) return 0;
    return a % b;
  }
  // Both operands lose their fraction first: 7.9 mod 2.5 is 7 % 2, so 1.0. A divisor such as 0.5
  // truncates to 0 and counts as a zero divisor.
  static float f(float a, float b) { return float(i(scriptTruncate(a), scriptTruncate(b))); }
};
struct Add {
  static float f(float a, float b) { return a + b; }
  static I32 i(I32 a, I32 b) { return wrap(U32(a) + U32(b)); }
};
struct Sub {
  static float f(float a, float b) { return a - b; }
  static I32 i(I32 a, I32 b) { return wrap(U32(a) - U32(b)); }
};
struct Shl {
  // Shifting by 32 or more, or by a negative count, is undefined, so just the low five bits count:
  // 33 shifts by 1 and -1 shifts by 31.
  static I32 i(I32 a, I32 b) { return wrap(U32(a) << (U32(b) & 31u)); }
  static float f(float a, float b) { return float(i(scriptTruncate(a), scriptTruncate(b))); }
};
struct Shr {
  // The left operand stays signed, so the sign bit is copied in: -8 >> 1 gives -4.
  static I32 i(I32 a, I32 b) { return a >> (U32(b) & 31u); }
  static float f(float a, float b) { return float(i(scriptTruncate(a), scriptTruncate(b))); }
};
// In the float forms of the comparisons, a NaN operand gives 0.0, except in NotEqual, where it
// gives 1.0.
struct Less {
  static float f(float a, float b) { return a < b ? 1.0f : 0.0f; }
  static I32 i(I32 a, I32 b) { return a < b ? 1 : 0; }
};
struct LessEqual {
  static float f(float a, float b) { return a <= b ? 1.0f : 0.0f; }
  static I32 i(I32 a, I32 b) { return a <= b ? 1 : 0; }
};
struct Greater {
  static float f(float a, float b) { return a > b ? 1.0f : 0.0f; }
  static I32 i(I32 a, I32 b) { return a > b ? 1 : 0; }
};
struct GreaterEqual {
  static float f(float a, float b) { return a >= b ? 1.0f : 0.0f; }
  static I32 i(I32 a, I32 b) { return a >= b ? 1 : 0; }
};
struct Equal {
  static float f(float a, float b) { return a == b ? 1.0f : 0.0f; }
  static I32 i(I32 a, I32 b) { return a == b ? 1 : 0; }
};
struct NotEqual {
  static float f(float a, float b) { return a != b ? 1.0f : 0.0f; }
  static I32 i(I32 a, I32 b) { return a != b ? 1 : 0; }
};
struct And {
  static I32 i(I32 a, I32 b) { return a & b; }
  // Works on the bits of the truncated values: 6.7 & 3.2 is 6 & 3, so 2.0. Results beyond 2^24 may
  // be rounded on the way back to float.
  static float f(float a, float b) { return float(i(scriptTruncate(a), scriptTruncate(b))); }
};
struct Xor {
  static I32 i(I32 a, I32 b) { return a ^ b; }
  static float f(float a, float b) { return float(i(scriptTruncate(a), scriptTruncate(b))); }
};
struct Or {
  static I32 i(I32 a, I32 b) { return a | b; }
  static float f(float a, float b) { return float(i(scriptTruncate(a), scriptTruncate(b))); }
};
// A float NaN counts as nonzero (NaN != 0 holds).
struct LogicalAnd {
  static float f(float a, float b) { return (a != 0.0f && b != 0.0f) ? 1.0f : 0.0f; }
  static I32 i(I32 a, I32 b) { return (a != 0 && b != 0) ? 1 : 0; }
};
struct LogicalOr {
  static float f(float a, float b) { return (a != 0.0f || b != 0.0f) ? 1.0f : 0.0f; }
  static I32 i(I32 a, I32 b) { return (a != 0 || b != 0) ? 1 : 0; }
};

// An operator without the kIntDivision member simply fails the concept instead of breaking the
// build, so only Div and Mod get the zero check in binaryOp.
template <class Op>
concept Dividing = Op::kIntDivision;

// Variant 0 both float, 1 both int, 2 float left and int right, 3 int left and float right.
template <class Op, int Variant>
bool binaryOp(M& m, const ByteCode& c) {
  // The destination register is both left operand and result, and its type decides the arithmetic:
  // variants 0 and 2 compute in float, 1 and 3 in int.
  float* f = m.floatRegisters();
  I32* i = m.intRegisters();
  const int d = c.destination;
  const int s = c.source;
  if constexpr (Dividing<Op>) {
    // Variants 1 and 3 use the operator's int form. Variants 0 and 2 use the float form, which
    // needs the report only for Mod, as that divides integers internally.
    const bool intDivisor = Variant == 1 || Variant == 3 || Op::kFloatDivision;
    // Takes the divisor as the operator will see it, so 0.5 in variant 3 is tested as 0. It is
    // read before the result is written, which could overwrite it if both fields name one
    // register.
    const I32 divisor = (Variant == 1 || Variant == 2) ? i[s] : scriptTruncate(f[s]);
    if (intDivisor && divisor == 0) m.noteDivisionByZero();
  }
  if constexpr (Variant == 0) f[d] = Op::f(f[d], f[s]);
  if constexpr (Variant == 1) i[d] = Op::i(i[d], i[s]);
  if constexpr (Variant == 2) f[d] = Op::f(f[d], float(i[s]));
  // The float operand is truncated before the operation, not the result after it: 10 * 2.5 gives
  // 20, and 5 < 5.5 compares 5 with 5 and gives 0.
  if constexpr (Variant == 3) i[d] = Op::i(i[d], scriptTruncate(f[s]));
  return next(m);
}

// ---- Moves ("f<-f", "i<-i", "f<-i", "i<-f"); int results pass through single precision ----

template <int Variant>
bool move(M& m, const ByteCode& c) {
  float* f = m.floatRegisters();
  I32* i = m.intRegisters();
  const int d = c.destination;
  const int s = c.source;
  if constexpr (Variant == 0) f[d] = f[s];
  // The detour through float rounds ints beyond 2^24: 16777217 arrives as 16777216. INT_MAX rounds
  // up to 2^31 and saturates back to INT_MAX.
  if constexpr (Variant == 1) i[d] = scriptTruncate(float(i[s]));
  if constexpr (Variant == 2) f[d] = float(i[s]);
  if constexpr (Variant == 3) i[d] = scriptTruncate(f[s]);
  return next(m);
}

// ---- Unary operators ----

bool incF(M& m, const ByteCode& c) {
  m.floatRegisters()[c.destination] += 1.0f;
  return next(m);
}
bool incI(M& m, const ByteCode& c) {
  I32& v = m.intRegisters()[c.destination];
  v = wrap(U32(v) + 1u);
  return next(m);
}
bool decF(M& m, const ByteCode& c) {
  m.floatRegisters()[c.destination] -= 1.0f;
  return next(m);
}
bool decI(M& m, const ByteCode& c) {
  I32& v = m.intRegisters()[c.destination];
  v = wrap(U32(v) - 1u);
  return next(m);
}
bool negF(M& m, const ByteCode& c) {
  float& v = m.floatRegisters()[c.destination];
  // Flips just the sign bit, so 0.0 becomes -0.0, which 0.0 - v would not give.
  v = std::bit_cast<float>(std::bit_cast<U32>(v) ^ 0x80000000u);
  return next(m);
}
bool negI(M& m, const ByteCode& c) {
  I32& v = m.intRegisters()[c.destination];
  v = wrap(0u - U32(v));
  return next(m);
}
// "!f" gives the operand's own truth value: 1.0 for any nonzero value (NaN included).
bool notF(M& m, const ByteCode& c) {
  float& v = m.floatRegisters()[c.destination];
  v = v != 0.0f ? 1.0f : 0.0f;
  return next(m);
}
bool notI(M& m, const ByteCode& c) {
  I32& v = m.intRegisters()[c.destination];
  v = v == 0 ? 1 : 0;
  return next(m);
}
bool complementF(M& m, const ByteCode& c) {
  float& v = m.floatRegisters()[c.destination];
  // For an int n, ~n is -n - 1: 2.7 truncates to 2 and gives -3.0.
  v = float(~scriptTruncate(v));
  return next(m);
}
bool complementI(M& m, const ByteCode& c) {
  I32& v = m.intRegisters()[c.destination];
  v = ~v;
  return next(m);
}

// ---- Control ----

bool nop(M& m, const ByteCode&) { return next(m); }
// Targets are relative to the jump's own index, as the listing shows them: operand 3 at index 10
// continues at 13. The chain goes on at the target, and runChain ends it if that lies outside the
// code.
bool jump(M& m, const ByteCode& c) {
  m.instructionPointer() += c.operand;
  return true;
}
// The condition is an int register. A float comparison leaves its 1.0 or 0.0 in the float
// registers, which this doesn't look at.
bool branchTrue(M& m, const ByteCode& c) {
  if (m.intRegisters()[c.destination] != 0)
    m.instructionPointer() += c.operand;
  else
    ++m.instructionPointer();
  return true;
}
bool branchFalse(M& m, const ByteCode& c) {
  if (m.intRegisters()[c.destination] == 0)
    m.instructionPointer() += c.operand;
  else
    ++m.instructionPointer();
  return true;
}

// ---- Loads and stores ----

bool loadF(M& m, const ByteCode& c) {
  m.floatRegisters()[c.destination] = m.variables().floatValue(c.operand);
  return next(m);
}
bool loadI(M& m, const ByteCode& c) {
  m.intRegisters()[c.destination] = m.variables().intValue(c.operand);
  return next(m);
}
// The operand names the array and the source names the int register holding the element index.
// That index is known only at run time, so it is checked here; a missing array or an index outside
// it reads as 0.
bool loadElementF(M& m, const ByteCode& c) {
  const I32 k = m.intRegisters()[c.source];
  const float* block = m.variables().floatArray(c.operand);
  const bool inside = block && k >= 0 && k < m.variables().floatArrayCount(c.operand);
  m.floatRegisters()[c.destination] = inside ? block[k] : 0.0f;
  return next(m);
}
bool loadElementI(M& m, const ByteCode& c) {
  const I32 k = m.intRegisters()[c.source];
  const I32* block = m.variables().intArray(c.operand);
  const bool inside = block && k >= 0 && k < m.variables().intArrayCount(c.operand);
  m.intRegisters()[c.destination] = inside ? block[k] : 0;
  return next(m);
}
bool loadConstF(M& m, const ByteCode& c) {
  m.floatRegisters()[c.destination] = c.floatOperand;
  return next(m);
}
bool loadConstI(M& m, const ByteCode& c) {
  m.intRegisters()[c.destination] = c.operand;
  return next(m);
}
// The accessor gets the int registers before the read, because readFloat itself takes no index.
// Without an accessor the destination register keeps its old value.
bool loadObjF(M& m, const ByteCode& c) {
  if (c.accessor) {
    c.accessor->fillIndexValues(m.intRegisters());
    m.floatRegisters()[c.destination] = c.accessor->readFloat();
  }
  return next(m);
}
bool loadObjI(M& m, const ByteCode& c) {
  if (c.accessor) {
    c.accessor->fillIndexValues(m.intRegisters());
    m.intRegisters()[c.destination] = c.accessor->readInt();
  }
  return next(m);
}
// In the stores, the destination field names the register that is read. The register keeps its
// value, so it can still serve as the result of the assignment.
bool storeF(M& m, const ByteCode& c) {
  m.variables().setFloat(c.operand, m.floatRegisters()[c.destination]);
  return next(m);
}
bool storeI(M& m, const ByteCode& c) {
  m.variables().setInt(c.operand, m.intRegisters()[c.destination]);
  return next(m);
}
// A write outside the array is dropped silently, and the script goes on with the next instruction.
bool storeElementF(M& m, const ByteCode& c) {
  const I32 k = m.intRegisters()[c.source];
  float* block = m.variables().floatArray(c.operand);
  if (block && k >= 0 && k < m.variables().floatArrayCount(c.operand))
    block[k] = m.floatRegisters()[c.destination];
  return next(m);
}
bool storeElementI(M& m, const ByteCode& c) {
  const I32 k = m.intRegisters()[c.source];
  I32* block = m.variables().intArray(c.operand);
  if (block && k >= 0 && k < m.variables().intArrayCount(c.operand))
    block[k] = m.intRegisters()[c.destination];
  return next(m);
}
bool storeObjF(M& m, const ByteCode& c) {
  if (c.accessor) {
    c.accessor->fillIndexValues(m.intRegisters());
    c.accessor->writeFloat(m.floatRegisters()[c.destination]);
  }
  return next(m);
}
bool storeObjI(M& m, const ByteCode& c) {
  if (c.accessor) {
    c.accessor->fillIndexValues(m.intRegisters());
    c.accessor->writeInt(m.intRegisters()[c.destination]);
  }
  return next(m);
}

}  // namespace

// Ends the chain and leaves the pointer on this instruction. The callers depend on that: run steps
// past it to the next statement, and callScriptFunction looks there for the RTS that ends a
// function.
bool scriptEmptyHandler(ScriptMachine&, const ByteCode&) { return false; }

// No step forward here: callScriptFunction itself sets the pointer behind the call. Its false,
// given when the run is stopped, ends the chain.
bool scriptCallHandler(ScriptMachine& machine, const ByteCode& code) {
  return machine.callScriptFunction(code);
}

// callObjectMethod advances the pointer itself, also when the call has no accessor.
bool inst_objectFunc(ScriptMachine& machine, const ByteCode& code) {
  return machine.callObjectMethod(code);
}

namespace {

constexpr ScriptHandler kEmptyHandler = scriptEmptyHandler;

}  // namespace

#define TRX_ROW(op, cls, bin, lvl, handler, name) \
  { op, cls, bin, lvl, handler, name }
// Makes four consecutive rows in the variant order of binaryOp, so an opcode is the family's base
// plus the variant: with Add at 53, 55 is "f+i". The parentheses keep the comma in binaryOp<Op, 0>
// from splitting the macro argument.
#define TRX_FAMILY(op, cls, lvl, Op, sym)                           \
  TRX_ROW(op, cls, 1, lvl, (binaryOp<Op, 0>), "f" sym "f"),         \
      TRX_ROW(op + 1, cls, 1, lvl, (binaryOp<Op, 1>), "i" sym "i"), \
      TRX_ROW(op + 2, cls, 1, lvl, (binaryOp<Op, 2>), "f" sym "i"), \
      TRX_ROW(op + 3, cls, 1, lvl, (binaryOp<Op, 3>), "i" sym "f")
// Gives the four type combinations a number and a listing name, but a handler that just ends the
// chain.
#define TRX_EMPTY_FAMILY(op, sym)                            \
  TRX_ROW(op, 1, 1, 11, kEmptyHandler, "f" sym "f"),         \
      TRX_ROW(op + 1, 1, 1, 11, kEmptyHandler, "i" sym "i"), \
      TRX_ROW(op + 2, 1, 1, 11, kEmptyHandler, "f" sym "i"), \
      TRX_ROW(op + 3, 1, 1, 11, kEmptyHandler, "i" sym "f")

// scriptOpcode uses the opcode as index, so rows must stay in number order without gaps, and the
// closing -1 row must sit at index kRowCount. The compound assignments share handlers with the
// plain operators because binaryOp already writes over its left operand: 53 and 129 both run
// binaryOp<Add, 0>.
const ScriptOpcode kScriptOpcodes[ScriptOp::kRowCount + 1] = {
    TRX_ROW(0, 1, 0, 2, kEmptyHandler, "end of line"),
    TRX_ROW(1, 0, 0, 2, kEmptyHandler, "stop"),
    TRX_ROW(2, 0, 0, 2, nop, "nop"),
    TRX_ROW(3, 0, 0, 2, jump, "Jump"),
    TRX_ROW(4, 0, 0, 2, jump, "branch"),
    TRX_ROW(5, 0, 0, 2, branchTrue, "branch equal/true"),
    TRX_ROW(6, 0, 0, 2, branchFalse, "branch not equal/false"),
    TRX_ROW(7, 0, 0, 2, scriptCallHandler, "JSR"),
    TRX_ROW(8, 0, 0, 2, kEmptyHandler, "RTS"),
    TRX_ROW(9, 1, 0, 3, loadF, "Load f"),
    TRX_ROW(10, 1, 0, 3, loadI, "Load I"),
    TRX_ROW(11, 1, 0, 3, loadElementF, "Load f[i]"),
    TRX_ROW(12, 1, 0, 3, loadElementI, "Load i[i]"),
    TRX_ROW(13, 1, 0, 3, loadConstF, "Load #f"),
    TRX_ROW(14, 1, 0, 3, loadConstI, "Load #i"),
    TRX_ROW(15, 1, 0, 3, loadObjF, "Load Obj f"),
    TRX_ROW(16, 1, 0, 3, loadObjI, "Load Obj I"),
    TRX_ROW(17, 2, 0, 3, storeF, "Store f"),
    TRX_ROW(18, 2, 0, 3, storeI, "Store i"),
    TRX_ROW(19, 2, 0, 3, storeElementF, "Store f[i]"),
    TRX_ROW(20, 2, 0, 3, storeElementI, "Store i[i]"),
    TRX_ROW(21, 2, 0, 3, storeObjF, "Store Obj f"),
    TRX_ROW(22, 2, 0, 3, storeObjI, "Store Obj i"),
    TRX_ROW(23, 1, 0, 13, kEmptyHandler, "ix->ix(result)"),
    TRX_ROW(24, 1, 0, 13, kEmptyHandler, "ix->ix(result(ix))"),
    TRX_ROW(25, 4, 0, 4, incF, "++f"),
    TRX_ROW(26, 4, 0, 4, incI, "++i"),
    TRX_ROW(27, 4, 0, 4, decF, "--f"),
    TRX_ROW(28, 4, 0, 4, decI, "--i"),
    TRX_ROW(29, 1, 0, 4, negF, "-f"),
    TRX_ROW(30, 1, 0, 4, negI, "-i"),
    TRX_ROW(31, 1, 0, 4, notF, "!f"),
    TRX_ROW(32, 1, 0, 4, notI, "!i"),
    TRX_ROW(33, 1, 0, 4, complementF, "~f"),
    TRX_ROW(34, 1, 0, 4, complementI, "~i"),
    TRX_ROW(35, 0, 0, 2, kEmptyHandler, "&f[0]->ix"),
    TRX_ROW(36, 0, 0, 2, kEmptyHandler, "&i[0]->ix"),
    TRX_ROW(37, 0, 0, 2, move<0>, "f<-f"),
    TRX_ROW(38, 0, 0, 2, move<1>, "i<-i"),
    TRX_ROW(39, 0, 0, 2, move<2>, "f<-i"),
    TRX_ROW(40, 0, 0, 2, move<3>, "i<-f"),
    TRX_FAMILY(41, 1, 5, Mul, "*"),
    TRX_FAMILY(45, 1, 5, Div, "/"),
    TRX_FAMILY(49, 1, 5, Mod, " mod "),
    TRX_FAMILY(53, 1, 6, Add, "+"),
    TRX_FAMILY(57, 1, 6, Sub, "-"),
    TRX_FAMILY(61, 1, 7, Shl, " << "),
    TRX_FAMILY(65, 1, 7, Shr, " >> "),
    TRX_FAMILY(69, 1, 8, Less, " < "),
    TRX_FAMILY(73, 1, 8, LessEqual, " <= "),
    TRX_FAMILY(77, 1, 8, Greater, " > "),
    TRX_FAMILY(81, 1, 8, GreaterEqual, " >= "),
    TRX_FAMILY(85, 1, 8, Equal, " == "),
    TRX_FAMILY(89, 1, 8, NotEqual, " != "),
    TRX_FAMILY(93, 1, 9, And, " & "),
    TRX_FAMILY(97, 1, 9, Xor, " ^ "),
    TRX_FAMILY(101, 1, 9, Or, " | "),
    TRX_FAMILY(105, 1, 10, LogicalAnd, " && "),
    TRX_FAMILY(109, 1, 10, LogicalOr, " || "),
    TRX_EMPTY_FAMILY(113, " ? "),
    TRX_EMPTY_FAMILY(117, " : "),
    TRX_ROW(121, 4, 0, 1, incF, "f ++"),
    TRX_ROW(122, 4, 0, 1, incI, "i ++"),
    TRX_ROW(123, 4, 0, 1, decF, "f --"),
    TRX_ROW(124, 4, 0, 1, decI, "i --"),
    TRX_ROW(125, 2, 1, 12, move<0>, "f = f"),
    TRX_ROW(126, 2, 1, 12, move<1>, "i = i"),
    TRX_ROW(127, 2, 1, 12, move<2>, "f = i"),
    TRX_ROW(128, 2, 1, 12, move<3>, "i = f"),
    TRX_FAMILY(129, 3, 12, Add, " += "),
    TRX_FAMILY(133, 3, 12, Sub, " -= "),
    TRX_FAMILY(137, 3, 12, Mul, " *= "),
    TRX_FAMILY(141, 3, 12, Div, " /= "),
    TRX_FAMILY(145, 3, 12, Mod, " mod= "),
    TRX_FAMILY(149, 3, 12, And, " &= "),
    TRX_FAMILY(153, 3, 12, Or, " |= "),
    TRX_FAMILY(157, 3, 12, Xor, " ^= "),
    TRX_FAMILY(161, 3, 12, Shl, " <<= "),
    TRX_FAMILY(165, 3, 12, Shr, " >>= "),
    TRX_ROW(169, 1, 0, 3, scriptCallHandler, "f()"),
    TRX_ROW(170, 1, 0, 3, scriptCallHandler, "i()"),
    TRX_ROW(171, 1, 0, 3, inst_objectFunc, "f callObj()"),
    TRX_ROW(172, 1, 0, 3, inst_objectFunc, "i callObj()"),
    TRX_ROW(173, 0, 0, 0, kEmptyHandler, "done"),
    TRX_ROW(-1, -1, -1, 0, nullptr, ""),
};

#undef TRX_ROW
#undef TRX_FAMILY
#undef TRX_EMPTY_FAMILY

// A number outside the table gets the closing row, with an empty name and a null handler, so a
// caller such as writeListing can use the result without a check.
const ScriptOpcode& scriptOpcode(std::int32_t opcode) {
  if (opcode < 0 || opcode >= ScriptOp::kRowCount) return kScriptOpcodes[ScriptOp::kRowCount];
  return kScriptOpcodes[opcode];
}
