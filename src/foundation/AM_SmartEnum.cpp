/*
 * Fills each object's value list on first use and searches it by name, with one lock shared by the
 * lists of all enumerations.
 */
#include "AM_SmartEnum.h"

#include <mutex>

namespace {

std::mutex& valueListLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

SmartEnum::SmartEnum(const SmartEnum& other) : mName(other.mName) {
  std::lock_guard<std::mutex> guard(valueListLock());
  mValues = other.mValues;
  mValuesBuilt = other.mValuesBuilt;
}

// Call with valueListLock held. The lock is not recursive, so buildValues must not call findValue
// or values.
void SmartEnum::ensureValues() const {
  if (mValuesBuilt) return;
  buildValues(mValues);
  mValuesBuilt = true;
}

const SmartEnum* SmartEnum::findValue(const std::string& name) const {
  std::lock_guard<std::mutex> guard(valueListLock());
  ensureValues();
  for (const SmartEnum* value : mValues)
    if (value->mName == name) return value;
  return nullptr;
}

std::vector<const SmartEnum*> SmartEnum::values() const {
  std::lock_guard<std::mutex> guard(valueListLock());
  ensureValues();
  return mValues;
}

// Null when the name is unknown or the value found is not an AudioPrefEnum.
const AudioPrefEnum* AudioPrefEnum::findPreferenceValue(const std::string& name) const {
  return dynamic_cast<const AudioPrefEnum*>(findValue(name));
}
