/*
 * Turns the index values of a script path into a module or a global parameter index and then reads
 * or writes through it. Each access resolves again, because the index values may differ from one
 * access to the next. A resolve that fails gives null or -1, which the readers turn into 0 and the
 * writers into no action. Both parameter accessors share readParameterInt, readParameterFloat and
 * writeParameter, so the write rules live in one place.
 */
#include "AMM_ObjectProperty.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>

#include "AM_AudioMan.h"
#include "AM_AudioObject.h"
#include "AM_DebugLog.h"
#include "AM_IParameterProvider.h"
#include "AM_ParaMan.h"

namespace {

// Flags change while the engine runs (locking); read them the way they are written.
std::uint32_t loadFlags(const ParameterInfo& r) {
  // std::atomic_ref needs a non-const object, hence the cast; the flags are only loaded. Relaxed
  // order is enough for testing bits of one word, but it orders no other field of the record.
  return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(r.flags))
      .load(std::memory_order_relaxed);
}

// Any one of these bits is enough to refuse a script's write.
constexpr std::uint32_t kNotScriptWritable = k_internal | k_transient | k_instance | k_presetOnly;

}  // namespace

// --- shared -------------------------------------------------------------------------------

std::int32_t AMM_ObjectProperty::propertyCode(const char* word) {
  // The order must follow the property codes: a word's position plus 1 is its code, as 0 is kValue
  // and has no word. "max" is at position 3 and gives 4, kMax.
  static constexpr const char* kWords[] = {"type", "id", "min", "max", "moduleID", "modSource"};
  if (!word) return -1;
  for (std::int32_t k = 0; k < std::int32_t(std::size(kWords)); ++k)
    if (std::strcmp(word, kWords[k]) == 0) return k + 1;
  return -1;
}

bool AMM_ObjectProperty::isIntCode(std::int32_t code) {
  return code == kType || code == kId || code == kModuleId || code == kModSource;
}

std::int32_t AMM_ObjectProperty::truncateToInt(float value) {
  if (std::isnan(value)) return 0;
  // Converting a float outside the int range is undefined, so the ends are handled before the
  // cast. The bound is 2^31 because INT32_MAX itself has no exact float form. Inside the range
  // -2.7 becomes -2.
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

std::int32_t AMM_ObjectProperty::readParameterInt(AM_ParaMan& owner, std::int32_t index,
                                                  std::int32_t code) {
  const ParameterInfo* r = owner.record(index);
  if (!r) return 0;
  switch (code) {
    case kType:
      return std::int32_t(::valueKind(r->valueType));
    case kId:
      return r->ParamID;
    case kModuleId:
      return r->moduleID;
    case kModSource: {
      const std::uint32_t flags = loadFlags(*r);
      // Answers 1 only for an int parameter that carries the modulation-source flag and neither of
      // the two default-source flags.
      return ::valueKind(r->valueType) == k_int && (flags & k_modSource) &&
                     !(flags & (k_sourceListDefault | k_flaggedSourceDefault))
                 ? 1
                 : 0;
    }
    // The float reader sends int codes back here, but those are all handled by the cases above, so
    // the two functions can't call each other endlessly. A new int code needs both a case here and
    // an entry in isIntCode. An unknown code comes back as 0.
    default:
      return truncateToInt(readParameterFloat(owner, index, code));
  }
}

float AMM_ObjectProperty::readParameterFloat(AM_ParaMan& owner, std::int32_t index,
                                             std::int32_t code) {
  const ParameterInfo* r = owner.record(index);
  if (!r) return 0.f;
  switch (code) {
    case kValue:
      return owner.getParamValue(index, false);
    case kMin:
      return r->minValue;
    case kMax:
      return r->maxValue;
    default:
      return isIntCode(code) ? float(readParameterInt(owner, index, code)) : 0.f;
  }
}

bool AMM_ObjectProperty::writeParameter(AM_ParaMan& owner, std::int32_t index, float value,
                                        bool log) {
  const ParameterInfo* r = owner.record(index);
  // NaN has to be stopped here, as every comparison with it is false and the range checks below
  // would not catch it for each kind.
  if (!r || std::isnan(value)) return false;
  const std::uint32_t kind = ::valueKind(r->valueType);
  if (kind == k_meter || kind == k_chunk) return false;
  if (kind == k_target) {
    // A target selector holds the index of a continuous parameter that can be modulated.
    if (value > r->maxValue) value = r->maxValue;
    // The clamp changes value itself, so the limited value is also what gets set at the end.
    if (value < r->minValue) value = r->minValue;
    // Rounds to the nearest index for the check: 12.6 gives floor(13.1), which is 13.
    const float rounded = std::floor(value + 0.5f);
    // The range is tested while the number is still a float, so the conversion to int below can't
    // overflow.
    if (!(rounded >= 0.f && rounded < float(owner.parameterCount()))) return false;
    const ParameterInfo* target = owner.record(std::int32_t(rounded));
    if (!target || ::valueKind(target->valueType) != k_float || !(loadFlags(*target) & k_modTarget))
      return false;
  }
  // Tests the parameter being written, whereas the block above tested the one a selector points
  // at; a selector has to pass both.
  if ((loadFlags(*r) & kNotScriptWritable) || (r->extFlags & k_extNoScriptSet)) return false;
  if (log)
    AM_STD::debugPrintf("setting Parameter %d (%s) to %.2f\n", r->ParamID, r->longName,
                        double(value));
  owner.setParam(index, value, 44100.f, true);
  return true;
}

// --- global -------------------------------------------------------------------------------

AM_GlobalProperty::AM_GlobalProperty(AM_IParameterProvider* provider, std::int32_t selector)
    : AMM_ObjectProperty(kIntValue, kValue), mProvider(provider), mSelector(selector) {}

std::int32_t AM_GlobalProperty::readInt() {
  if (!mProvider) return 0;
  // Any selector other than kNumModules gives the parameter count.
  return mSelector == kNumModules ? mProvider->getNumModuleInfos()
                                  : mProvider->getNumAllParameters();
}

// --- modules ------------------------------------------------------------------------------

AM_AudioObject* AM_PathModules::resolve(AM_ParaMan& owner, std::int16_t indexValue) const {
  AM_AudioMan* engine = owner.engine();
  if (!engine || count <= 0) return nullptr;
  // Here the index value is the engine's module index, counted from 0, with no shift.
  if (anyModule()) {
    if (indexValue < 0 || indexValue >= engine->getNumModuleInfos()) return nullptr;
    return engine->getModuleById(indexValue);
  }
  // Numbered modules count from 1: index value 3 picks entry 2, while 1 and 0 both pick entry 0.
  const std::int32_t k = indexValue > 0 ? indexValue - 1 : 0;
  // The second test keeps the access inside the fixed array even if count were larger than it.
  if (k >= count || k >= AMM_ObjectProperty::kMaxModules) return nullptr;
  return engine->getModuleById(indexes[k]);
}

AM_AnyModuleProperty::AM_AnyModuleProperty(AM_ParaMan& owner, std::int32_t selector,
                                           const AM_PathModules& modules)
    : AMM_ObjectProperty(kIntValue, kValue),
      mOwner(owner),
      mSelector(selector),
      mModules(modules) {}

std::int32_t AM_AnyModuleProperty::readInt() {
  AM_AudioObject* module = mModules.resolve(mOwner, indexValues[0]);
  if (!module) {
    AM_STD::debugPrintf("NO MODULE FOUND! %d\n", std::int32_t(indexValues[0]));
    return 0;
  }
  switch (mSelector) {
    case kActive:
      return module->isActiveNow() ? 1 : 0;
    case kModuleIdSelector:
      return module->getModuleId();
    // Any selector other than the two above gives the parameter count.
    default:
      return module->ownParameterCount();
  }
}

// --- a module's parameter by index --------------------------------------------------------

AM_AnyParamProperty::AM_AnyParamProperty(AM_ParaMan& owner, std::int32_t code,
                                         const AM_PathModules& modules)
    : AMM_ObjectProperty(isIntCode(code) ? kIntValue : kFloatValue, code),
      mOwner(owner),
      mModules(modules) {}

// A module's parameters lie in one run of the global table, starting at its base. With base 40 and
// index value 3 the result is 43.
std::int32_t AM_AnyParamProperty::resolve() const {
  AM_AudioObject* module = mModules.resolve(mOwner, indexValues[0]);
  if (!module) return -1;
  const std::int32_t k = indexValues[1];
  const std::int32_t count = module->ownParameterCount();
  // Checked against the module's own count, since a larger k would land on a parameter of another
  // module.
  if (k < 0 || k >= count) return -1;
  const std::int32_t index = module->getParameterBase() + k;
  const ParameterInfo* r = mOwner.record(index);
  if (!r) return -1;
  AM_STD::debugPrintf("Module '%s' has %d Params, %d is '%s'\n", module->getName(), count, k,
                      r->longName);
  return index;
}

std::int32_t AM_AnyParamProperty::readInt() {
  const std::int32_t index = resolve();
  return index < 0 ? 0 : readParameterInt(mOwner, index, mCode);
}

float AM_AnyParamProperty::readFloat() {
  const std::int32_t index = resolve();
  return index < 0 ? 0.f : readParameterFloat(mOwner, index, mCode);
}

void AM_AnyParamProperty::writeFloat(float value) {
  // Min, max and the other property words are read only, so the write is dropped before anything
  // is resolved.
  if (mCode != kValue) return;
  const std::int32_t index = resolve();
  // The same rules as a named parameter's write: a parameter's index gives no way around them.
  if (index >= 0) writeParameter(mOwner, index, value, false);
}

// --- a named parameter --------------------------------------------------------------------

AM_ParamProperty::AM_ParamProperty(AM_ParaMan& owner, const Layout& layout, std::int32_t code,
                                   std::int32_t valueKind)
    : AMM_ObjectProperty(valueKind, code), mOwner(owner), mLayout(layout) {}

std::int32_t AM_ParamProperty::resolve() const {
  // Direct mode takes the second index value as the global index, without a shift, and ignores the
  // rest of the layout.
  if (mLayout.direct) {
    const std::int32_t index = indexValues[1];
    return index >= 0 && index < mOwner.parameterCount() ? index : -1;
  }
  std::int32_t module = 0;
  // An index value is looked at only where the path has at least two choices; otherwise the single
  // module, step or sub-step 0 is used whatever the value is.
  if (mLayout.moduleCount >= 2) {
    module = indexValues[0] > 0 ? indexValues[0] - 1 : 0;
    AM_STD::debugPrintf("ModuleIndex %d!\n", module);
  }
  std::int32_t step = 0;
  if (mLayout.parameterCount >= 2) {
    step = indexValues[1] > 0 ? indexValues[1] - 1 : 0;
    AM_STD::debugPrintf("ParamIndex %d!\n", step);
  }
  std::int32_t subStep = 0;
  if (mLayout.subCount >= 2) {
    subStep = indexValues[2] > 0 ? indexValues[2] - 1 : 0;
    AM_STD::debugPrintf("SubParamIndex %d!\n", subStep);
  }
  // Checked before records is read, so module can't run past the array, and a step can't leave its
  // run and reach an unrelated parameter.
  if (module >= mLayout.moduleCount || module >= kMaxModules || step >= mLayout.parameterCount ||
      subStep >= mLayout.subCount)
    return -1;
  const std::int32_t base = mLayout.records[module];
  if (base < 0) return -1;
  // Calculated in 64 bits so the products can't overflow before the range test. With base 100,
  // strides 4 and 1, and index values 3 and 2 for parameter and sub-parameter, step is 2 and
  // subStep 1, giving 100 + 8 + 1 = 109.
  const std::int64_t index = std::int64_t(base) + std::int64_t(step) * mLayout.parameterStride +
                             std::int64_t(subStep) * mLayout.subStride;
  return index >= 0 && index < mOwner.parameterCount() ? std::int32_t(index) : -1;
}

std::int32_t AM_ParamProperty::readInt() {
  const std::int32_t index = resolve();
  return index < 0 ? 0 : readParameterInt(mOwner, index, mCode);
}

// For an int property the value goes through truncation first, so a stored 3.7 reads as 3.0 and
// agrees with readInt.
float AM_ParamProperty::readFloat() {
  const std::int32_t index = resolve();
  if (index < 0) return 0.f;
  // An int property reads as its int value converted.
  if (mValueKind == kIntValue) return float(readParameterInt(mOwner, index, mCode));
  return readParameterFloat(mOwner, index, mCode);
}

void AM_ParamProperty::writeFloat(float value) {
  if (mCode != kValue) return;
  const std::int32_t index = resolve();
  // Unlike the access by «Parameter[k]», a write by name asks for the log line.
  if (index >= 0) writeParameter(mOwner, index, value, true);
}
