/*
 * Resolves dotted paths such as module.parameter.property, either into accessor and method objects
 * that are kept for later use or for one immediate read, write or call. Each entry point first has
 * splitDottedName cut the path into words held by this object, then looks up the module by its
 * name and the parameter as a global record index of the owner. In accessor and method paths a
 * word ending in '@' stands for a numbered array; for parameters it is reduced to a base record, a
 * count and a stride by probing names. The words are shared state that the next split replaces, so
 * one object can work on only one path at a time.
 */
#include "ParamKeyWords.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include "AM_AudioMan.h"
#include "AM_AudioObject.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_ModuleMethod.h"
#include "AM_ParaMan.h"

namespace {

// The length test comes first because an empty word has no last character to look at.
bool endsWithAt(const char* word) {
  const std::size_t length = std::strlen(word);
  return length > 0 && word[length - 1] == '@';
}

// The word without its index mark.
std::string stem(const char* word) {
  std::string s(word);
  if (!s.empty() && s.back() == '@') s.pop_back();
  return s;
}

bool equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

// A run of numbered names, as findRun fills it. The base stays -1 when not even number 1 exists,
// and the stride stays 0 when there is no number 2 to measure it against.
struct ParamKeyWords::Run {
  std::int32_t base = -1;  // global index of the first name
  std::int32_t count = 0;
  std::int32_t stride = 0;  // records from the first name to the second
};

ParamKeyWords::ParamKeyWords(AM_ParaMan& owner) : mOwner(owner) {}

// The position is kept by the owner, not here, so everything that reads through the same owner
// moves the same position.
std::int32_t ParamKeyWords::getReadPosition() { return mOwner.readerPosition(); }

void ParamKeyWords::setReadPosition(std::int32_t position) { mOwner.setReaderPosition(position); }

// --- helpers ------------------------------------------------------------------------------

AM_AudioObject* ParamKeyWords::moduleObject(std::int32_t moduleIndex) const {
  // Gives null without an engine or for a negative index, so a failed lookup can be passed
  // straight in; callers test the result.
  AM_AudioMan* engine = mOwner.engine();
  if (!engine || moduleIndex < 0) return nullptr;
  return engine->getModuleById(moduleIndex);
}

std::int32_t ParamKeyWords::findByName(std::int32_t module, const char* name) {
  if (module < 0) return -1;
  return mOwner.findParameter(module, name);
}

// Probes prefix + number + suffix from 1 upwards. With prefix "Osc" and suffix " Level", finding
// "Osc1 Level" at 40, "Osc2 Level" at 52 and "Osc3 Level" at 64 gives base 40, stride 12, count 3.
// Only the first two names set the stride; later ones are counted but not compared with it, so
// numbered parameters must be registered at even distances.
ParamKeyWords::Run ParamKeyWords::findRun(std::int32_t module, const char* prefix,
                                          const char* suffix) {
  Run run;
  for (std::int32_t i = 1; i <= kMaxNumbered; ++i) {
    const std::string name = AM_STD::format("%s%d%s", prefix, i, suffix);
    const std::int32_t index = findByName(module, name.c_str());
    // The first gap ends the run: with numbers 1, 2 and 4 present the count is 2.
    if (index < 0) break;
    if (i == 1) run.base = index;
    if (i == 2) run.stride = index - run.base;
    run.count = i;
  }
  return run;
}

// For "LFO@" this collects LFO1, LFO2 and so on up to the first missing number, at most
// kMaxModules of them. The answer is false when there is no number 1.
bool ParamKeyWords::findModules(const char* word, AM_PathModules& modules) {
  modules = AM_PathModules();
  const std::string base = stem(word);
  for (std::int32_t i = 1; i <= AMM_ObjectProperty::kMaxModules; ++i) {
    const std::string name = AM_STD::format("%s%d", base.c_str(), i);
    const std::int32_t index = mOwner.findModule(name.c_str());
    // Module 0 is the root circuit, never one of a numbered array.
    if (index <= 0) break;
    modules.indexes[modules.count++] = index;
  }
  return modules.count > 0;
}

bool ParamKeyWords::pathModules(const char* word, AM_PathModules& modules) {
  if (endsWithAt(word)) {
    AM_STD::debugPrintf("found Object Array: %s\n", word);
    return findModules(word, modules);
  }
  // A plain word becomes an array of one, so callers handle single modules and arrays alike.
  // Unlike the numbered search, this accepts module 0.
  modules = AM_PathModules();
  const std::int32_t module = mOwner.findModule(word);
  if (module < 0) return false;
  modules.count = 1;
  modules.indexes[0] = module;
  return true;
}

// Returns a global record index, or one of two failures that callers treat differently: -2 for the
// number 0, which makes a read or write by path return false, and -1 for a parameter that does not
// exist, which they answer with true. A word given as a number ignores the module and may lead to
// a parameter of another one.
std::int32_t ParamKeyWords::pathParameter(std::int32_t module, const char* word) {
  std::int32_t number = 0;
  if (parseParameterKeyIndex(this, word, number)) {
    if (number == 0) return -2;
    return mOwner.record(number) ? number : -1;
  }
  return findByName(module, word);
}

void ParamKeyWords::clearWritten(std::int32_t index) { mOwner.clearWrittenMark(index); }

// Hands out pointers into this object's own words without copying the text, so they must not be
// used after another path has been split.
void ParamKeyWords::wordPointers(const char* words[kPathWords]) const {
  for (std::int32_t k = 0; k < kPathWords; ++k) words[k] = mPathWords[k];
}

// --- accessors ----------------------------------------------------------------------------

AMM_ObjectAccessor* ParamKeyWords::getObjectAccessor(const char* path) {
  const std::int32_t words = splitDottedName(this, path);
  if (words < 2) return nullptr;
  const char* w0 = pathWord(0);
  // When globalAccessor does not know the second word, the path is not refused yet: the search
  // goes on with "Global" as an ordinary module name.
  if (equal(w0, "Global")) {
    if (AMM_ObjectAccessor* accessor = globalAccessor(words)) return accessor;
  }
  AM_PathModules modules;
  if (equal(w0, "Module@")) {
    AM_STD::debugPrintf("found Object Array: %s\n", w0);
    modules.count = 1;
    // There is no module to look up names in, so parameterAccessor accepts this form only together
    // with "Parameter@".
    modules.indexes[0] = -1;  // any module, by the index at run time
  } else if (!pathModules(w0, modules)) {
    return nullptr;
  }

  // These three words are tested before any parameter name, so a parameter called "id" or "active"
  // cannot be reached by a two-word path. Any other word falls through to the parameter lookup.
  if (words == 2) {
    const char* w1 = pathWord(1);
    std::int32_t selector = -1;
    if (equal(w1, "id")) selector = AM_AnyModuleProperty::kModuleIdSelector;
    if (equal(w1, "active")) selector = AM_AnyModuleProperty::kActive;
    if (equal(w1, "numParameters")) selector = AM_AnyModuleProperty::kNumParameters;
    if (selector >= 0) {
      auto* accessor = new AM_AnyModuleProperty(mOwner, selector, modules);
      addAccessor(accessor);
      return accessor;
    }
  }
  return parameterAccessor(words, modules);
}

AMM_ObjectAccessor* ParamKeyWords::globalAccessor(std::int32_t words) {
  const char* w1 = pathWord(1);
  AM_AudioMan* engine = mOwner.engine();
  AMM_ObjectAccessor* accessor = nullptr;
  if (equal(w1, "numModules")) {
    accessor = new AM_GlobalProperty(engine, AM_GlobalProperty::kNumModules);
  } else if (equal(w1, "numParameters")) {
    accessor = new AM_GlobalProperty(engine, AM_GlobalProperty::kNumParameters);
  } else if (equal(w1, "Parameter@")) {
    std::int32_t code = AMM_ObjectProperty::kValue;
    if (words == 3) {
      // Without a third word the value itself is meant; a third word that is no property refuses
      // the path.
      code = AMM_ObjectProperty::propertyCode(pathWord(2));
      if (code < 0) return nullptr;
    }
    // The whole record table is laid out as the parameters of a single module, one record apart.
    AM_ParamProperty::Layout layout;
    layout.moduleCount = 1;
    layout.parameterCount = mOwner.parameterCount();
    layout.parameterStride = 1;
    layout.direct = true;
    std::int32_t kind = AMM_ObjectAccessor::kFloatValue;
    // The value of an arbitrary parameter is handled as float, since the types may differ from one
    // index to the next. For other properties that are not integers by nature, record 0 decides
    // the kind, with float when there is no record.
    if (AMM_ObjectProperty::isIntCode(code)) {
      kind = AMM_ObjectAccessor::kIntValue;
    } else if (code != AMM_ObjectProperty::kValue) {
      const ParameterInfo* first = mOwner.record(0);
      const std::uint32_t type = first ? valueKind(first->valueType) : k_float;
      if (type == k_int || type == k_target) kind = AMM_ObjectAccessor::kIntValue;
    }
    accessor = new AM_ParamProperty(mOwner, layout, code, kind);
  }
  if (accessor) addAccessor(accessor);
  return accessor;
}

// Works out the property, then the base record and strides in the first module, then the base
// record in each further module. Parameter names are composed with one space between the parts:
// "Osc@" followed by "Level" looks for "Osc1 Level", "Osc2 Level" and so on.
AMM_ObjectAccessor* ParamKeyWords::parameterAccessor(std::int32_t words,
                                                     const AM_PathModules& modules) {
  const char* w0 = pathWord(0);
  const char* w1 = pathWord(1);
  const bool byIndex = equal(w1, "Parameter@");
  std::int32_t code = AMM_ObjectProperty::kValue;
  const char* sub = nullptr;
  if (words == 4) {
    AM_STD::debugPrintf("woah, numStrings == 4\n");
    if (modules.anyModule() || byIndex) {
      AM_STD::debugPrintf("Cannot directly access parameters of Module[] or Parameter[]/n");
      return nullptr;
    }
    // With four words the roles are fixed: parameter, sub-parameter, property. An unknown property
    // leaves the code negative and is refused below.
    sub = pathWord(2);
    code = AMM_ObjectProperty::propertyCode(pathWord(3));
  } else if (words >= 3) {
    AM_STD::debugPrintf("woah, numStrings = %d\n", words);
    code = AMM_ObjectProperty::propertyCode(pathWord(2));
    // A third word is tried as a property first and only then as a sub-parameter whose value is
    // meant, so a property name hides a sub-parameter of the same name. An indexed parameter has
    // no name to extend and is refused.
    if (code < 0 && words == 3) {
      if (byIndex) return nullptr;
      sub = pathWord(2);
      code = AMM_ObjectProperty::kValue;
    }
  }
  // A longer path, or one whose last word is no property, has no meaning: refused here rather
  // than read as something else at run time.
  if (words > 4 || code < 0) {
    AM_STD::debugPrintf("ERROR: no property '%s' of a parameter in '%s'\n",
                        pathWord(words > 4 ? 4 : words - 1), w0);
    return nullptr;
  }

  // This comes before the test for any module because here both the module and the parameter may
  // be chosen by index at run time.
  if (byIndex) {
    auto* accessor = new AM_AnyParamProperty(mOwner, code, modules);
    addAccessor(accessor);
    return accessor;
  }
  if (modules.anyModule()) {
    AM_STD::debugPrintf("Cannot directly access parameters of Module[]/n");
    return nullptr;
  }

  // Counts and strides are measured in the first module only and then used for the whole array, so
  // all its modules need the same parameter order.
  const std::int32_t first = modules.indexes[0];
  const std::string p = stem(w1);
  const bool pNumbered = endsWithAt(w1);
  AM_ParamProperty::Layout layout;
  layout.moduleCount = modules.count;
  std::int32_t base = -1;
  std::string baseName;
  if (sub) {
    AM_STD::debugPrintf("%s must be subparametized\n", w1);
    const std::string s = stem(sub);
    const bool sNumbered = endsWithAt(sub);
    // Two runs are measured from the same first name. If "Osc1 Env1" is at 20, "Osc1 Env2" at 23
    // and "Osc2 Env1" at 40, the base is 20, the outer stride 20 and the inner stride 3.
    if (pNumbered && sNumbered) {
      const Run outer = findRun(first, p.c_str(), (" " + s + "1").c_str());
      const Run inner = findRun(first, (p + "1 " + s).c_str(), "");
      base = outer.base;
      layout.parameterCount = outer.count;
      layout.parameterStride = outer.stride;
      layout.subCount = inner.count;
      layout.subStride = inner.stride;
      baseName = p + "1 " + s + "1";
    } else if (pNumbered) {
      const Run outer = findRun(first, p.c_str(), (" " + s).c_str());
      base = outer.base;
      layout.parameterCount = outer.count;
      layout.parameterStride = outer.stride;
      baseName = p + "1 " + s;
    } else if (sNumbered) {
      // The outer name carries no number, so it counts as one parameter if the inner run has a
      // first name, and as none otherwise.
      const Run inner = findRun(first, (p + " " + s).c_str(), "");
      base = inner.base;
      layout.parameterCount = base >= 0 ? 1 : 0;
      layout.subCount = inner.count;
      layout.subStride = inner.stride;
      baseName = p + " " + s + "1";
    } else {
      baseName = p + " " + s;
      base = findByName(first, baseName.c_str());
      layout.parameterCount = base >= 0 ? 1 : 0;
    }
  } else if (pNumbered) {
    AM_STD::debugPrintf("found Object Param Array: %s\n", w1);
    const Run run = findRun(first, p.c_str(), "");
    base = run.base;
    layout.parameterCount = run.count;
    layout.parameterStride = run.stride;
    baseName = p + "1";
  } else {
    baseName = p;
    base = findByName(first, baseName.c_str());
    layout.parameterCount = base >= 0 ? 1 : 0;
  }
  // An empty run or an unknown name ends here with null, before anything has been allocated.
  if (layout.parameterCount == 0 || layout.subCount == 0 || base < 0) return nullptr;
  AM_STD::debugPrintf("found %d x %s, striding %d [%d x %d], in %d * %s\n", layout.parameterCount,
                      baseName.c_str(), layout.parameterStride, layout.subCount, layout.subStride,
                      layout.moduleCount, w0);

  // Each module keeps its own base record, found by the name of the first element, because modules
  // need not lie at even distances in the table.
  layout.records[0] = base;
  for (std::int32_t m = 1; m < modules.count && m < AMM_ObjectProperty::kMaxModules; ++m) {
    layout.records[m] = findByName(modules.indexes[m], baseName.c_str());
    // That module then has no record: its reads give 0 and its writes do nothing.
    if (layout.records[m] < 0)
      AM_STD::debugPrintf("ERROR: module %d of '%s' has no parameter '%s'\n", m + 1, w0,
                          baseName.c_str());
  }
  // The first record decides for the whole array. Unlike the indexed global form, the plain value
  // of an integer or target parameter is handled as integer here.
  std::int32_t kind = AMM_ObjectAccessor::kFloatValue;
  const ParameterInfo* record = mOwner.record(base);
  const std::uint32_t type = record ? valueKind(record->valueType) : k_float;
  if (AMM_ObjectProperty::isIntCode(code) || type == k_int || type == k_target)
    kind = AMM_ObjectAccessor::kIntValue;
  auto* accessor = new AM_ParamProperty(mOwner, layout, code, kind);
  addAccessor(accessor);
  return accessor;
}

// The first module creates the method object from the word after the module name; then every
// module of the array that has an object, the first included, is added to it. A missing first
// object refuses the path, while a missing later one is skipped.
AM_AudioObjectMethod* ParamKeyWords::getObjectMethod(const char* path) {
  const std::int32_t words = splitDottedName(this, path);
  if (words < 2) return nullptr;
  const char* w0 = pathWord(0);
  AM_PathModules modules;
  if (!pathModules(w0, modules)) return nullptr;
  AM_AudioObject* first = moduleObject(modules.indexes[0]);
  if (!first) return nullptr;
  AM_ModuleMethod* method = first->createMethod(pathWord(1), words - 1);
  if (!method) return nullptr;
  for (std::int32_t k = 0; k < modules.count; ++k) {
    AM_AudioObject* module = moduleObject(modules.indexes[k]);
    if (!module) continue;
    AM_STD::debugPrintf("Adding to AM_AudioObjectMethod: '%s'\n", module->getName());
    method->addModule(module);
  }
  addAccessor(method);
  return method;
}

// --- by path ------------------------------------------------------------------------------

bool ParamKeyWords::readByPath(const char* path, float& result) {
  const std::int32_t words = splitDottedName(this, path);
  if (words == 0) return false;
  const char* w0 = pathWord(0);
  const char* w1 = pathWord(1);
  const std::int32_t module = mOwner.findModule(w0);
  if (module < 0) {
    // "Modulator" is no module but a keyword for the list of modulation sources; it is only
    // considered when no module has that name.
    if (!equal(w0, "Modulator")) {
      result = 1.f;
      return true;
    }
    if (equal(w1, "count")) {
      result = float(mOwner.modSourceCount());
      return true;
    }
    const ModSourceName* names = mOwner.modSourceNames();
    // The result is the position in the list, counted from 0: the third name reads as 2. With
    // duplicate names the first one wins.
    if (words == 2 && names) {
      for (std::int32_t k = 0; k < mOwner.modSourceCount(); ++k) {
        if (equal(names[k].text, w1)) {
          result = float(k);
          return true;
        }
      }
    }
    AM_STD::debugPrintf("ERROR: No Modulator with that name: %s\n", w1);
    return false;
  }
  if (equal(w1, "id")) {
    result = float(module);
    return true;
  }
  if (equal(w1, "NumParameters")) {
    AM_AudioObject* object = moduleObject(module);
    result = object ? float(object->ownParameterCount()) : 0.f;
    return true;
  }
  const std::int32_t index = pathParameter(module, w1);
  if (index == -2) return false;
  const ParameterInfo* r = mOwner.record(index);
  if (!r) {
    AM_STD::debugPrintf("Couldn't find ParameterID\n");
    result = 1.f;
    return true;
  }
  const std::uint32_t kind = valueKind(r->valueType);
  const char* pointers[kPathWords];
  wordPointers(pointers);
  // The owner is taken from the record and not from the path, because a parameter given by number
  // may belong to another module. If there is no owner, or it does not know the path, the result
  // is 1.
  auto chunkRead = [&] {
    AM_AudioObject* owner = moduleObject(r->moduleID);
    float value = 0.f;
    result = owner && owner->getDataByPath(r->localIndex, pointers, words, value) ? value : 1.f;
    return true;
  };
  if (words == 2) {
    if (kind == k_chunk) return chunkRead();
    // A meter is not queried through a path; it reads as 0.
    result = kind == k_meter ? 0.f : mOwner.getParamValue(index, false);
    return true;
  }
  const char* w2 = pathWord(2);
  // "id" and "type" are answered before the chunk test, so they work for chunk parameters too.
  // Every other third word of a chunk, even "min" or "max", goes to its owner.
  if (equal(w2, "id")) {
    result = float(index);
  } else if (equal(w2, "type")) {
    result = float(r->valueType);
  } else if (kind == k_chunk) {
    return chunkRead();
  } else if (equal(w2, "min")) {
    result = r->minValue;
  } else if (equal(w2, "max")) {
    result = r->maxValue;
  } else if (equal(w2, "isModSource")) {
    // The flags are loaded atomically, as they may change while this runs. The cast is there only
    // because atomic_ref needs a non-const object; nothing is written.
    const std::uint32_t flags =
        std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(r->flags)).load();
    result = (flags & k_modSource) && !(flags & k_sourceListDefault) ? 1.f : 0.f;
  } else {
    result = 1.f;
  }
  return true;
}

// An unknown module or parameter is dropped with a true answer. False is kept for an empty path,
// parameter number 0 and a plain write to a parameter that takes no number.
bool ParamKeyWords::writeByPath(const char* path, float value) {
  const std::int32_t words = splitDottedName(this, path);
  if (words == 0) return false;
  const char* w0 = pathWord(0);
  const char* w1 = pathWord(1);
  const std::int32_t module = mOwner.findModule(w0);
  if (module < 0) return true;
  const std::int32_t index = pathParameter(module, w1);
  if (index == -2) return false;
  const ParameterInfo* r = mOwner.record(index);
  if (!r) {
    AM_STD::debugPrintf("ERROR: Can't find writable Parameter %s in Module %s\n", w1, w0);
    return true;
  }
  const std::uint32_t kind = valueKind(r->valueType);
  if (words == 2) {
    // Cuts towards zero, so 2.9 becomes 2 and -2.9 becomes -2. Target parameters are passed on
    // uncut.
    if (kind == k_int) value = std::trunc(value);
    if (kind != k_int && kind != k_float && kind != k_meta && kind != k_target) {
      AM_STD::debugPrintf("ERROR: Can't write numerical value to  %s.%s\n", w0, w1);
      return false;
    }
    // Cleared before setParam, so that a mark made by setParam itself survives. The chunk branch
    // below clears afterwards and thus also removes a mark made during its write.
    clearWritten(index);
    mOwner.setParam(index, value, 44100.f, true);
    return true;
  }
  // Paths beyond the parameter name can only be written inside chunk data, where the owner
  // interprets the remaining words; "min" or "max" of an ordinary parameter is logged and left as
  // it is.
  if (kind == k_chunk) {
    const char* pointers[kPathWords];
    wordPointers(pointers);
    if (AM_AudioObject* owner = moduleObject(r->moduleID))
      owner->setDataByPath(r->localIndex, pointers, words, value);
    clearWritten(index);
  } else {
    AM_STD::debugPrintf("ERROR: Can't write to %s.%s.%s\n", w0, w1, pathWord(2));
  }
  return true;
}

// Calls a method on chunk data and needs at least three words. The three pointers are passed
// through without being looked at, so their meaning is a matter between the caller and the owning
// module.
bool ParamKeyWords::callByPath(const char* path, void* first, void* second, void* third) {
  const std::int32_t words = splitDottedName(this, path);
  if (words <= 1) return false;
  const char* w0 = pathWord(0);
  const char* w1 = pathWord(1);
  const std::int32_t module = mOwner.findModule(w0);
  if (module < 0 || words < 3) return false;
  // Looked up by name only: the numbered form that reads and writes accept is not parsed here.
  const std::int32_t index = findByName(module, w1);
  const ParameterInfo* r = mOwner.record(index);
  if (!r) AM_STD::debugPrintf("ERROR: Can't find method for %s in Module %s\n", w1, w0);
  if (r && valueKind(r->valueType) == k_chunk) {
    const char* pointers[kPathWords];
    wordPointers(pointers);
    AM_AudioObject* owner = moduleObject(r->moduleID);
    if (owner && owner->callDataMethod(r->localIndex, pointers, words, first, second, third)) {
      // The mark is cleared only when the owner has handled the call; a refused call leaves it as
      // it was and ends in the messages below.
      clearWritten(index);
      return true;
    }
  }
  AM_STD::debugPrintf("ERROR: No method for %s.%s.%s\n", w0, w1, pathWord(2));
  AM_STD::debugPrintf("ERROR: No method for %s.%s\n", w0, w1);
  return false;
}
