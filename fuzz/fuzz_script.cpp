// Fuzzes the script compiler and machine with arbitrary script sections, as a downloaded preset
// would hand them over: every section of the input is compiled and run on one machine, and the
// machine is released at the end, as after a preset text. A small keyword manager answers a few
// object paths and methods so that the object instructions run too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "AMM_ObjectAccessor.h"
#include "AM_DebugLog.h"
#include "AM_DebugOutput.h"
#include "KeyWordMan.h"
#include "ScriptMachine.h"

namespace {

// The log is formatted as usual but written nowhere.
class DiscardingOutput final : public AM_Platform::DebugOutput {
 public:
  void write(std::string_view) override {}
};

float gValues[4];

class Property final : public AMM_ObjectAccessor {
 public:
  explicit Property(std::int32_t kind) : AMM_ObjectAccessor(kind) {}
  std::int32_t readInt() override { return std::int32_t(readFloat()); }
  float readFloat() override { return gValues[std::uint16_t(indexValues[0]) % 4]; }
  void writeInt(std::int32_t v) override { writeFloat(float(v)); }
  void writeFloat(float v) override { gValues[std::uint16_t(indexValues[0]) % 4] = v; }
};

class Method final : public AM_AudioObjectMethod {
 public:
  explicit Method(const char* signature) : AM_AudioObjectMethod(signature) {}
  std::int32_t readInt() override { return arguments[1].i; }
  float readFloat() override { return arguments[1].f; }
};

class FuzzKeyWords final : public KeyWordMan {
 public:
  AMM_ObjectAccessor* getObjectAccessor(const char* path) override {
    const std::int32_t words = splitDottedName(this, path);
    if (words < 2 || std::strncmp(pathWord(0), "Obj", 3) != 0) return nullptr;
    auto* accessor = new Property(pathWord(1)[0] == 'i' ? AMM_ObjectAccessor::kIntValue
                                                        : AMM_ObjectAccessor::kFloatValue);
    addAccessor(accessor);
    return accessor;
  }
  AM_AudioObjectMethod* getObjectMethod(const char* path) override {
    if (splitDottedName(this, path) < 2 || std::strncmp(pathWord(0), "Obj", 3) != 0) return nullptr;
    // The method's signature is its second word: "Obj.FIf(...)" takes a float, an int and a
    // float array and answers a float.
    auto* method = new Method(pathWord(1));
    addAccessor(method);
    return method;
  }
  std::int32_t getReadPosition() override { return 0; }
  void setReadPosition(std::int32_t) override {}
  bool readByPath(const char*, float& result) override {
    result = 0.0f;
    return false;
  }
  bool writeByPath(const char*, float) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static DiscardingOutput output;
  static const bool installed = [] {
    AM_Platform::installDebugOutput(&output);
    AM_STD::resetLogForTesting();
    return true;
  }();
  (void)installed;
  // Keep the log formatting every message instead of falling silent after its cap.
  AM_STD::setLogMessageCountForTesting(0);

  std::string_view text(reinterpret_cast<const char*>(data), size);
  FuzzKeyWords keywords;
  ScriptMachine machine(keywords);
  std::int32_t line = 1;
  while (!text.empty()) {
    const std::int32_t used = machine.compileAndRun(text, line);
    line = machine.line();
    if (used <= 0 || std::size_t(used) >= text.size()) break;
    text.remove_prefix(std::size_t(used));
  }
  machine.reportAndRelease();
  return 0;
}
