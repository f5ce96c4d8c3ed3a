#pragma once
// ScriptBuiltin: the 17 built-in functions scripts can call by name ("abs" ... "paramTest"), in
// a constant table that the keyword manager searches before the script's own functions. A call
// compiles to one instruction whose handler is the row's routine: the float arguments sit in
// float registers r, r+1, ... and the int arguments in int registers s, s+1, ... (r and s are the
// instruction's destination and source), and the result goes into float register r.
//
// All arithmetic is single precision. "rand" steps the process-wide generator (ProcessRandom).
//
// Thread: the table is constant ([any]); the handlers run on the thread that reads the preset
// text.
#include <cstdint>

#include "ScriptOpcode.h"

struct ScriptBuiltin {
  char name[32];
  char signature[16];  // result letter first, then one letter per argument
  std::int32_t letterCount;
  ScriptHandler handler;
  const void* context;  // none for every built-in
};

inline constexpr int kScriptBuiltinCount = 17;
// The table: kScriptBuiltinCount rows and an end row named "!" without signature or handler.
extern const ScriptBuiltin kScriptBuiltins[kScriptBuiltinCount + 1];

// The first row of that name, comparing rows in order and stopping before the end row (so "!"
// itself is never found), or null.
const ScriptBuiltin* findScriptBuiltin(const char* name);
