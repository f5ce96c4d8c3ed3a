// Fuzzes the MIDI-assign file reader: arbitrary texts through parseText with a small parameter
// provider (one module with aliases), and every assign read is written back and read again to
// the same assign.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AM_IParameterProvider.h"
#include "MidiAssignMap.h"

namespace {

// Fixed table of two modules and three parameters: Atk and Dec belong to module 0, Rate to module
// 1. The lookups return pointers into this object, so it must outlive whatever keeps them.
class SmallProvider : public AM_IParameterProvider {
 public:
  SmallProvider() {
    std::strcpy(mModules[0].idText, "ENV1");
    std::strcpy(mModules[0].displayName, "Env1");
    mModules[0].moduleId = 0;
    // An alias list: "LFO1", "LF", then the empty name.
    std::memcpy(mModules[1].idText, "LFO1\0LF\0", 8);
    mModules[1].aliasFlag = 1;
    std::strcpy(mModules[1].displayName, "Lfo");
    mModules[1].moduleId = 1;
    makeParameterInfo(mParams[0], "Atk", "Attack", k_float, 0, 1, 0, "");
    mParams[0].moduleID = 0;
    makeParameterInfo(mParams[1], "Rate", "Rate", k_float, 0, 1, 0, "");
    // Copied by length because strcpy would stop at the first zero and lose "Rt": 4 letters, a
    // zero, 2 letters and a zero make the 8 bytes. It has to follow makeParameterInfo, which is
    // given the plain name.
    std::memcpy(mParams[1].shortName, "Rate\0Rt\0", 8);
    mParams[1].hasAliases = 1;
    mParams[1].moduleID = 1;
    makeParameterInfo(mParams[2], "Dec", "Decay", k_float, 0, 1, 0, "");
    mParams[2].moduleID = 0;
    // Each ParamID equals its array index, so getParameterInfo finds the same entry by either
    // number.
    for (std::int32_t i = 0; i < 3; ++i) mParams[i].ParamID = i;
  }
  const ParameterInfo* getParameterInfo(std::int32_t index, bool) override {
    return index >= 0 && index < 3 ? &mParams[index] : nullptr;
  }
  std::int32_t getNumParameters(bool) override { return 3; }
  std::int32_t getNumAllParameters() override { return 3; }
  std::int32_t getNumModuleInfos() override { return 2; }
  // Both aliases of the second module lead to the same entry; matching is exact and
  // case-sensitive, and an unknown name gives null.
  const AM_ModuleDescription* findModuleInfo(const char* name) override {
    if (std::strcmp(name, "ENV1") == 0) return &mModules[0];
    if (std::strcmp(name, "LFO1") == 0 || std::strcmp(name, "LF") == 0) return &mModules[1];
    return nullptr;
  }
  const AM_ModuleDescription* getModuleInfo(std::int32_t index) override {
    return index >= 0 && index < 2 ? &mModules[index] : nullptr;
  }
  float getParameterValue(std::int32_t, bool) override { return 0.f; }
  void setParameterValue(std::int32_t, float, bool) override {}

 private:
  AM_ModuleDescription mModules[2];
  ParameterInfo mParams[3];
};

bool sameAssign(const MidiAssign& a, const MidiAssign& b) {
  return a.channel == b.channel && a.controller == b.controller && a.parameter == b.parameter &&
         a.valueMode == b.valueMode && a.page == b.page && a.controllerMode == b.controllerMode &&
         a.pageOnly == b.pageOnly;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SmallProvider provider;
  // The copy adds the terminator that the raw input lacks. A zero byte inside the input ends the
  // text early: "ab", zero, "cd" is parsed as "ab".
  const std::string text(reinterpret_cast<const char*>(data), size);
  MidiAssignMap map;
  map.parseText(text.c_str(), &provider);
  if (map.assignCount() > MidiAssignMap::kMaxAssigns || map.pageCount() > MidiAssignMap::kMaxPages)
    std::abort();

  for (std::int32_t i = 0; i < map.assignCount(); ++i) {
    const MidiAssign assign = *map.assignAt(i);
    if (assign.channel > 16) std::abort();  // numbers out of range are refused, never wrapped
    char line[512];
    MidiAssignMap::formatAssignLine(line, sizeof line, assign, &provider);
    MidiAssign back;
    // The written line must parse whatever the controller number; above 127 only the comparison
    // below is skipped.
    if (!MidiAssignMap::parseLine(line, &back, &provider)) std::abort();
    // A controller above 127 drops its parameter on reading; everything else survives.
    if (assign.controller <= 127 && !sameAssign(assign, back)) std::abort();
  }
  MidiAssign single;
  // Hands the whole input to the line parser unsplit, line breaks included; either result is
  // accepted, so only a crash or a sanitizer report counts.
  MidiAssignMap::parseLine(text.c_str(), &single, &provider);
  return 0;
}
