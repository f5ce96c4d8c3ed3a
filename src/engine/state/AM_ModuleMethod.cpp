/*
 * Holds up to eight module pointers in the order added and picks one by index.
 */
#include "AM_ModuleMethod.h"

bool AM_ModuleMethod::addModule(AM_AudioObject* m) {
  if (moduleCount < 0) moduleCount = 0;
  if (moduleCount >= kMaxModules) return false;
  mModules[moduleCount++] = m;
  return true;
}

AM_AudioObject* AM_ModuleMethod::module(std::int32_t k) const {
  return k >= 0 && k < moduleCount && k < kMaxModules ? mModules[k] : nullptr;
}

AM_AudioObject* AM_ModuleMethod::selectedModule() const {
  // Index 3 picks entry 2; 0, 1 and negative values pick entry 0.
  const std::int32_t k = indexValues[0] > 0 ? indexValues[0] - 1 : 0;
  return module(k);
}
