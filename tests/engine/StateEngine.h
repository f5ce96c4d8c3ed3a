#pragma once
// Test support for the preset/state text: an engine with modules of every value kind, named
// modulation sources and list sources, and helpers to take and read state texts.
//
//   StateEngine e;                      // engaged
//   std::string text = e.takeState();  // getState's bytes, outSize long
//   e.readState(text, 0);
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "AM_ParaMan.h"
#include "TestEngine.h"

namespace trx_test {

// A module whose modulation sources carry the given names and flags.
class SourceModule : public TestModule {
 public:
  SourceModule(AM_AudioMan* engine, const char* name, std::vector<ParameterInfo> params,
               std::vector<std::pair<std::string, std::uint32_t>> sources)
      : TestModule(engine, name, std::move(params), 0, std::int32_t(sources.size())),
        mSources(std::move(sources)) {}
  void getModSourceInfo(std::int32_t n, ModSourceName& entry) override {
    entry = ModSourceName{};
    setModSourceName(entry, mSources[std::size_t(n)].first.c_str());
    entry.flags = mSources[std::size_t(n)].second;
    entry.laneCount = 1;
  }

 private:
  std::vector<std::pair<std::string, std::uint32_t>> mSources;
};

// The parameters of an envelope-like module: continuous, named integer, selector, target,
// text and data chunks, and a per-instance value.
inline std::vector<ParameterInfo> stateParams() {
  return {
      param("Atk", "Attack", k_float, 0, 100, 10, k_smooth | k_automatable),
      param("Mode", "Mode", k_int, 0, 23, 4, k_valueNames),
      param("Src", "Source", k_int, 0, 0, 0, k_modSource),
      param("Tgt", "Target", k_target, -1, 0, -1),
      param("Name", "Name", k_chunkText, 0, 16, 0),
      param("Data", "Data", k_chunk, 0, 8, 0),
      param("Inst", "Instance", k_int, 0, 10, 0, k_instance),
      param("Hid", "Hidden", k_float, 0, 1, 0, k_internal),
      param("Lvl", "Level", k_meter, 0, 1, 0),
      param("Cnt", "Count", k_int, -10, 10, 0),
  };
}

// Local indices of stateParams.
enum StateParam : std::int32_t { kAtk, kMode, kSrc, kTgt, kName, kData, kInst, kHid, kLvl, kCnt };

struct StateEngine {
  TestEngine engine;
  SourceModule* sources = nullptr;  // "LFO1: Lfo1", sources "Lfo1", "ArpMod", "Control A"
  TestModule* env = nullptr;        // "ENV1: Env1"
  TestModule* osc1 = nullptr;       // "OSC1: Osc1"
  TestModule* osc2 = nullptr;       // "OSC2: Osc2"
  AM_ParaMan* pm = nullptr;

  StateEngine() {
    sources = engine.add(
        new SourceModule(&engine, "LFO1: Lfo1", {param("Rate", "Rate", k_float, 0, 10, 1)},
                         {{"Lfo1", k_srcListMark}, {"ArpMod", 0}, {"Control A", k_srcListMark}}));
    env = engine.add(new TestModule(&engine, "ENV1: Env1", stateParams()));
    env->setNamedParameter(kMode);
    osc1 = engine.add(new TestModule(&engine, "OSC1: Osc1", oscParams()));
    osc2 = engine.add(new TestModule(&engine, "OSC2: Osc2", oscParams()));
    engine.getProcessDescription().versionCode = 0x10002;
    std::strcpy(engine.getProcessDescription().productName, "Trommelux");
    engine.engage();
    pm = engine.paraMan();
    engine.info()->presetVersion = 0x10002;
  }

  static std::vector<ParameterInfo> oscParams() {
    return {param("Pitch", "Pitch", k_float, -24, 24, 0, k_automatable),
            param("Wave", "Wave", k_int, 0, 3, 0, k_automatable)};
  }

  std::int32_t index(const AM_AudioObject* module, std::int32_t k) const {
    return engine.indexOf(module, k);
  }
  float value(const AM_AudioObject* module, std::int32_t k) const {
    return pm->getParamValue(index(module, k), false);
  }
  void set(const AM_AudioObject* module, std::int32_t k, float v) {
    pm->setParam(index(module, k), v, 44100.f, true);
  }
  void setText(const AM_AudioObject* module, std::int32_t k, const char* text) {
    pm->setParameterValueComplex(index(module, k), text, std::int32_t(std::strlen(text)) + 1);
  }
  std::string text(const AM_AudioObject* module, std::int32_t k) {
    return static_cast<const char*>(engine.getParameterValueComplex(index(module, k)));
  }
  std::int32_t coreIndex(std::int32_t fixedRow) const {
    return pm->coreIndex(pm->coreTable().fixedLocalIndex(fixedRow));
  }

  // getState's bytes, as many as it reports.
  std::string takeState(const char* firstLine = nullptr) {
    std::int32_t size = 0;
    const char* state = pm->getState(size, 0, firstLine);
    return state ? std::string(state, std::size_t(size)) : std::string();
  }
  // The text alone, without the binary section.
  std::string takeText() {
    const std::string state = takeState();
    std::int32_t length = 0;
    pm->createSetting(measureSettingLine, &length);
    return state.substr(0, std::size_t(length));
  }
  void readState(const std::string& text, std::int32_t mode) {
    pm->setState(text.c_str(), text.size(), mode);
  }
};

// The lines of a text, without their line feeds.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      if (start < text.size()) lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace trx_test
