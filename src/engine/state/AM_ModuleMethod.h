#pragma once
// AM_ModuleMethod: a method a module offers to the scripts of preset texts («Osc1.reset(1)»,
// «Osc[k].reset(1)»). A module answers one from AM_AudioObject::createMethod for the method
// names it knows; the script keywords (ParamKeyWords) then add every module the path names (at
// most 8: a numbered module array «Osc[k]» names Osc1, Osc2, ...) and keep the method in their
// accessor list until the preset text has been read.
//
// A module derives from it and runs the method in readInt or readFloat, by its result letter,
// with the arguments the machine stored in the slots:
//
//   class ResetMethod : public AM_ModuleMethod {
//    public:
//     ResetMethod() : AM_ModuleMethod("IF") {}           // int result, one float argument
//     std::int32_t readInt() override {
//       AM_AudioObject* m = selectedModule();             // by the path's index, or null
//       return m ? static_cast<Osc*>(m)->reset(arguments[1].f) : 0;
//     }
//     float readFloat() override { return float(readInt()); }
//   };
//
// Thread: the thread that reads the preset text.
#include <cstdint>

#include "AMM_ObjectAccessor.h"

class AM_AudioObject;

class AM_ModuleMethod : public AM_AudioObjectMethod {
 public:
  static constexpr std::int32_t kMaxModules = 8;

  using AM_AudioObjectMethod::AM_AudioObjectMethod;

  // Appends a module the path names; false (nothing stored) when 8 are held already.
  bool addModule(AM_AudioObject* module);
  // Module k in the order added (0 .. moduleCount - 1), or null.
  AM_AudioObject* module(std::int32_t k) const;
  // The module the call addresses: with a numbered module array the index of the module word
  // counts from 1 (0 also selects the first); null beyond the modules held.
  AM_AudioObject* selectedModule() const;

 private:
  AM_AudioObject* mModules[kMaxModules] = {};
};
