#pragma once
// The accessors a script's object paths resolve to on the engine: properties of the engine, of
// modules and of parameters. ParamKeyWords makes them when a path compiles, with the module and
// parameter names already resolved; the script machine fills the index values of the path's
// words (AMM_ObjectAccessor::indexValues) before each read or write.
//
//   AM_GlobalProperty     «Global.numModules», «Global.numParameters»
//   AM_AnyModuleProperty  «Osc1.id», «Osc[k].active», «Module[k].numParameters»
//   AM_AnyParamProperty   «Osc1.Parameter[k]», «Module[k].Parameter[j].min»
//   AM_ParamProperty      «Osc1.Detune», «Osc[k].Gain[j].max», «Global.Parameter[k]»
//
// Index conventions: «Module[k]» counts the engine's modules from 0; a numbered module array
// «Osc[k]» (Osc1, Osc2, ...) counts from 1, 0 also selecting the first; «Parameter[k]» after a
// module counts the module's parameters from 0; «Global.Parameter[k]» is the engine-wide index;
// a numbered parameter «Gain[k]» (Gain1, Gain2, ...) and a numbered sub-parameter count from 1,
// 0 also selecting the first. An index outside its range reads 0 and writes nothing.
//
// Parameter property words: none (the value), "type", "id", "min", "max", "moduleID",
// "modSource". Only the value can be written, through AM_ParaMan::setParam, and only where a
// script may write: never a meter, chunk, internal, transient, per-instance, preset-only or
// script-protected parameter, and a modulation target only with the index of a continuous
// parameter that can be modulated.
//
// Thread: the thread that reads the preset text (reads and writes go through the manager, which
// takes care of the engine's other threads).
#include <cstdint>

#include "AMM_ObjectAccessor.h"
#include "ParameterInfo.h"

class AM_AudioObject;
class AM_IParameterProvider;
class AM_ParaMan;

// What the four property accessors share: the property codes and the parameter reads and the
// checked write.
class AMM_ObjectProperty : public AMM_ObjectAccessor {
 public:
  static constexpr std::int32_t kMaxModules = 8;

  // Property codes (the word after the parameter; kValue when there is none).
  static constexpr std::int32_t kValue = 0;
  static constexpr std::int32_t kType = 1;
  static constexpr std::int32_t kId = 2;
  static constexpr std::int32_t kMin = 3;
  static constexpr std::int32_t kMax = 4;
  static constexpr std::int32_t kModuleId = 5;
  static constexpr std::int32_t kModSource = 6;

  // The code of a property word, or -1 when the word is no property.
  static std::int32_t propertyCode(const char* word);
  // Codes whose values are whole numbers (type, id, moduleID, modSource).
  static bool isIntCode(std::int32_t code);

  // A property of the parameter at global index `index` (the manager's record).
  static std::int32_t readParameterInt(AM_ParaMan& owner, std::int32_t index, std::int32_t code);
  static float readParameterFloat(AM_ParaMan& owner, std::int32_t index, std::int32_t code);
  // Sets the value of the parameter at `index` when a script may write it (see above); with
  // `log` the write is logged. Answers whether the value was set.
  static bool writeParameter(AM_ParaMan& owner, std::int32_t index, float value, bool log);

  // A float as an int, cut towards zero; NaN gives 0 and values beyond the range its ends.
  static std::int32_t truncateToInt(float value);

  std::int32_t propertyCode() const { return mCode; }

 protected:
  AMM_ObjectProperty(std::int32_t valueKind, std::int32_t code)
      : AMM_ObjectAccessor(valueKind), mCode(code) {}

  std::int32_t mCode = kValue;
};

// «Global.numModules» (selector 0) and «Global.numParameters» (selector 1): counts of the
// engine's parameter provider. Read only.
class AM_GlobalProperty final : public AMM_ObjectProperty {
 public:
  static constexpr std::int32_t kNumModules = 0;
  static constexpr std::int32_t kNumParameters = 1;

  AM_GlobalProperty(AM_IParameterProvider* provider, std::int32_t selector);

  std::int32_t readInt() override;
  float readFloat() override { return float(readInt()); }
  void writeInt(std::int32_t) override {}
  void writeFloat(float) override {}

 private:
  AM_IParameterProvider* mProvider;
  std::int32_t mSelector;
};

// The modules a path names: the engine's module indexes found when the path compiled, or, for
// «Module[k]», any module chosen by the index at run time (first index -1).
struct AM_PathModules {
  std::int32_t count = 0;
  std::int32_t indexes[AMM_ObjectProperty::kMaxModules] = {-1, -1, -1, -1, -1, -1, -1, -1};

  bool anyModule() const { return count > 0 && indexes[0] == -1; }
  // The module for the index value of the module word (conventions above), or null.
  AM_AudioObject* resolve(AM_ParaMan& owner, std::int16_t indexValue) const;
};

// «X.active» (selector 0: the module runs), «X.id» (1: its module id), «X.numParameters» (2: its
// own parameter count). Read only.
class AM_AnyModuleProperty final : public AMM_ObjectProperty {
 public:
  static constexpr std::int32_t kActive = 0;
  static constexpr std::int32_t kModuleIdSelector = 1;
  static constexpr std::int32_t kNumParameters = 2;

  AM_AnyModuleProperty(AM_ParaMan& owner, std::int32_t selector, const AM_PathModules& modules);

  std::int32_t readInt() override;
  float readFloat() override { return float(readInt()); }
  void writeInt(std::int32_t) override {}
  void writeFloat(float) override {}

  const AM_PathModules& modules() const { return mModules; }

 private:
  AM_ParaMan& mOwner;
  std::int32_t mSelector;
  AM_PathModules mModules;
};

// «X.Parameter[k]» with an optional property word: the module's parameter k (from 0).
class AM_AnyParamProperty final : public AMM_ObjectProperty {
 public:
  AM_AnyParamProperty(AM_ParaMan& owner, std::int32_t code, const AM_PathModules& modules);

  std::int32_t readInt() override;
  float readFloat() override;
  void writeInt(std::int32_t value) override { writeFloat(float(value)); }
  void writeFloat(float value) override;

  // The global index the index values name, or -1.
  std::int32_t resolve() const;

 private:
  AM_ParaMan& mOwner;
  AM_PathModules mModules;
};

// A named parameter, or a run of numbered parameters and sub-parameters, with an optional
// property word; in direct mode («Global.Parameter[k]») any parameter of the engine-wide table.
class AM_ParamProperty final : public AMM_ObjectProperty {
 public:
  struct Layout {
    std::int32_t moduleCount = 1;
    std::int32_t parameterCount = 1;
    std::int32_t parameterStride = 0;  // records between numbered parameters
    std::int32_t subCount = 1;
    std::int32_t subStride = 0;  // records between numbered sub-parameters
    bool direct = false;
    // Global index of the base record in each module (-1: the module lacks it).
    std::int32_t records[AMM_ObjectProperty::kMaxModules] = {-1, -1, -1, -1, -1, -1, -1, -1};
  };

  AM_ParamProperty(AM_ParaMan& owner, const Layout& layout, std::int32_t code,
                   std::int32_t valueKind);

  std::int32_t readInt() override;
  float readFloat() override;
  void writeInt(std::int32_t value) override { writeFloat(float(value)); }
  void writeFloat(float value) override;

  // The global index the index values name, or -1.
  std::int32_t resolve() const;
  const Layout& layout() const { return mLayout; }

 private:
  AM_ParaMan& mOwner;
  Layout mLayout;
};
