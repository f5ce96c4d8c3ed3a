#pragma once
// Test support: runs script sections on a fresh machine and reads the results back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "LogCapture.h"
#include "ScriptMachine.h"
#include "ScriptVariable.h"
#include "TestKeyWords.h"

namespace trx_test {

class ScriptRun {
 public:
  ScriptRun() : machine(keywords) {}

  // Compiles and runs one section; answers the characters consumed.
  std::int32_t run(const std::string& section, std::int32_t line = 1) {
    return machine.compileAndRun(section, line);
  }
  std::int32_t error() const { return machine.lastError(); }

  const ScriptVariable& variable(const char* name) const {
    const ScriptVariable* v = machine.variables().find(name);
    if (!v) {
      ADD_FAILURE() << "no variable " << name;
      static ScriptVariable none;
      return none;
    }
    return *v;
  }
  float f(const char* name) const { return machine.variables().floatValue(variable(name).slot); }
  std::int32_t i(const char* name) const {
    return machine.variables().intValue(variable(name).slot);
  }
  float fAt(const char* name, std::int32_t k) const {
    const ScriptVariable& v = variable(name);
    return machine.variables().floatArray(v.slot)[k];
  }
  std::int32_t iAt(const char* name, std::int32_t k) const {
    const ScriptVariable& v = variable(name);
    return machine.variables().intArray(v.slot)[k];
  }
  bool logged(const std::string& text) const { return log.contains(text); }

  LogCapture log;  // first, so that it outlives the machine's report
  TestKeyWords keywords;
  ScriptMachine machine;
};

// A script and the error code its section must stop with.
struct ScriptErrorCase {
  std::string script;
  std::int32_t code;
};

// Runs each case's script on a fresh machine and expects its error code; the machine's log
// shows with a failure.
inline void expectScriptErrors(std::span<const ScriptErrorCase> cases) {
  for (const ScriptErrorCase& c : cases) {
    ScriptRun s;
    s.run(c.script);
    EXPECT_EQ(s.error(), c.code) << c.script << "\n" << s.log.text();
  }
}

}  // namespace trx_test
