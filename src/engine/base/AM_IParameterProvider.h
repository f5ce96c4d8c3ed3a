#pragma once
// AM_IParameterProvider: parameter access by index, as the engine offers it to modules, the
// editor and the host wrappers.
//
// Two numberings: the internal index numbers every parameter of the engine; with the
// automatable flag set an index is a published (host-automation) index and is mapped to its
// internal index first.
//
// Thread: value access [any] (see the implementing class); lookups of records and module
// descriptions [any] after engage.
#include <cstdint>

#include "AM_ModuleDescription.h"
#include "ParameterInfo.h"

class AM_IParameterProvider {
 public:
  virtual ~AM_IParameterProvider() = default;

  // The record of a parameter, or null outside the numbering.
  virtual const ParameterInfo* getParameterInfo(std::int32_t index, bool automatable) = 0;
  // Automatable parameters with the flag set, all parameters otherwise.
  virtual std::int32_t getNumParameters(bool automatable) = 0;
  virtual std::int32_t getNumAllParameters() = 0;
  virtual std::int32_t getNumModuleInfos() = 0;
  // The module description whose module id text (or one of whose aliases) equals the name.
  virtual const AM_ModuleDescription* findModuleInfo(const char* name) = 0;
  // The description of a module index 0 .. count - 1, or null.
  virtual const AM_ModuleDescription* getModuleInfo(std::int32_t index) = 0;
  virtual float getParameterValue(std::int32_t index, bool automatable) = 0;
  virtual void setParameterValue(std::int32_t index, float value, bool automatable) = 0;
  // The name of a value of the parameter (from its value-name list), or "n/a" when it has none
  // there; a provider without value names answers "n/a" for every parameter.
  // [editor] An editor of this provider opened (true) or closed (false), once each. A provider
  // that renders runs its displays (the oscilloscope, the level meters) only while an editor is
  // open; this one has none.
  virtual void setEditorOpen(bool /*open*/) {}
  virtual const char* getValueStringForValue(std::int32_t /*index*/, float /*value*/,
                                             bool /*automatable*/) {
    return "n/a";
  }
};
