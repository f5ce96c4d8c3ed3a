/*
 * Holds the table that maps script function names to handlers, and the search over it. Most rows
 * share two templates, which wrap a plain float function of one or two arguments into a handler at
 * compile time. Each handler works on the machine's registers in place and must step the
 * instruction pointer itself, or the same instruction would stay current.
 */
#include "ScriptBuiltin.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "AM_DebugLog.h"
#include "ProcessRandom.h"
#include "ScriptMachine.h"

namespace {

// Each built-in computes in single precision from its float arguments and writes float
// register r, then the chain goes on with the next instruction.
template <float (*Fn)(float)>
bool unary(ScriptMachine& m, const ByteCode& c) {
  float* f = m.floatRegisters();
  f[c.destination] = Fn(f[c.destination]);
  ++m.instructionPointer();
  return true;
}

template <float (*Fn)(float, float)>
bool binary(ScriptMachine& m, const ByteCode& c) {
  float* f = m.floatRegisters();
  // Both arguments are read before the write, which matters because the result replaces the first
  // one.
  f[c.destination] = Fn(f[c.destination], f[c.destination + 1]);
  ++m.instructionPointer();
  return true;
}

// Clearing the sign bit also turns -0.0 into 0.0.
float absF(float a) { return std::bit_cast<float>(std::bit_cast<std::uint32_t>(a) & 0x7FFFFFFFu); }
float atanF(float a) { return std::atan(a); }
float cosF(float a) { return std::cos(a); }
float lnF(float a) { return std::log(a); }
float log2F(float a) {
  static const float kFactor = 1.0f / std::log(2.0f);  // once per process, thread-safe
  return std::log(a) * kFactor;
}
float log10F(float a) {
  static const float kFactor = 1.0f / std::log(10.0f);
  return std::log(a) * kFactor;
}
float pow2F(float a) { return std::pow(2.0f, a); }
float sinF(float a) { return std::sin(a); }
// Negative input counts as 0; a NaN fails the comparison and passes through.
float sqrtF(float a) { return std::sqrt(0.0f > a ? 0.0f : a); }
float tanF(float a) { return std::tan(a); }
float tanhF(float a) { return std::tanh(a); }

// The comparisons give the first operand when they hold, else the second (so a NaN operand
// gives the second).
float maxF(float a, float b) { return a > b ? a : b; }
float minF(float a, float b) { return a < b ? a : b; }
// Limits a to the range -b to b: with b = 2, 5 gives 2 and -5 gives -2. With a negative b the
// answer is -b for any a that is not NaN.
float clampF(float a, float b) {
  const float limited = b < a ? b : a;
  return -b > limited ? -b : limited;
}
float powF(float a, float b) { return std::pow(a, b); }
// A draw of 0.25 between 2 and 6 gives 4 * 0.25 + 2 = 3.
float randF(float a, float b) { return ((b - a) * ProcessRandom::nextUnit()) + a; }

// Writes no register, so the result is the first argument, still in float register r.
bool paramTest(ScriptMachine& m, const ByteCode& c) {
  const float* f = m.floatRegisters();
  const std::int32_t* i = m.intRegisters();
  const int r = c.destination;
  const int s = c.source;
  AM_STD::debugPrintf("paramTest( %.2f, %d, %.2f, %d, %d, %.2f )\n", f[r], i[s], f[r + 1], i[s + 1],
                      i[s + 2], f[r + 2]);
  ++m.instructionPointer();
  return true;
}

}  // namespace

// The letter count includes the result: "FFF" with 3 is a function of two arguments and needs the
// binary wrapper. The null handler of the last row ends the search.
const ScriptBuiltin kScriptBuiltins[kScriptBuiltinCount + 1] = {
    {"abs", "FF", 2, unary<absF>, nullptr},
    {"atan", "FF", 2, unary<atanF>, nullptr},
    {"cos", "FF", 2, unary<cosF>, nullptr},
    {"clamp", "FFF", 3, binary<clampF>, nullptr},
    {"ln", "FF", 2, unary<lnF>, nullptr},
    {"log2", "FF", 2, unary<log2F>, nullptr},
    {"log10", "FF", 2, unary<log10F>, nullptr},
    {"max", "FFF", 3, binary<maxF>, nullptr},
    {"min", "FFF", 3, binary<minF>, nullptr},
    {"pow", "FFF", 3, binary<powF>, nullptr},
    {"pow2", "FF", 2, unary<pow2F>, nullptr},
    {"rand", "FFF", 3, binary<randF>, nullptr},
    {"sin", "FF", 2, unary<sinF>, nullptr},
    {"sqrt", "FF", 2, unary<sqrtF>, nullptr},
    {"tan", "FF", 2, unary<tanF>, nullptr},
    {"tanh", "FF", 2, unary<tanhF>, nullptr},
    {"paramTest", "FFIFIIF", 7, paramTest, nullptr},
    {"!", "", 0, nullptr, nullptr},
};

const ScriptBuiltin* findScriptBuiltin(const char* name) {
  if (!name) return nullptr;
  for (int k = 0; kScriptBuiltins[k].handler; ++k) {
    // The compare includes the terminating NUL, so "pow" does not match "pow2".
    if (std::strncmp(kScriptBuiltins[k].name, name, sizeof kScriptBuiltins[k].name) == 0)
      return &kScriptBuiltins[k];
    if (!kScriptBuiltins[k + 1].handler) break;
  }
  return nullptr;
}
