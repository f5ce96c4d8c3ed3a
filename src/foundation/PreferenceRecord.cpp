/*
 * Fills a preference's fixed-size texts and keeps its value names and listeners. The names sit in
 * one tracked block of equal 32-byte slots that is replaced whole, with pointer and count kept in
 * step so that valueName can check a position against them.
 */
#include "PreferenceRecord.h"

#include <algorithm>
#include <cstring>

#include "AM_FieldText.h"
#include "AM_MemoryRecord.h"

PreferenceRecord::~PreferenceRecord() {
  if (valueNames) AM_TRACKED_FREE(valueNames);
}

void PreferenceRecord::copyField(char (&field)[kFieldSize], const char* text) {
  AM_STD::copyTextToField(field, sizeof field, text);
}

// names must not point into the current block, which is freed before the copy. Null or a count
// below 1 leaves no names, yet still mode 2.
void PreferenceRecord::attachValueNames(const char* names, std::int32_t count) {
  if (valueNames) AM_TRACKED_FREE(valueNames);
  valueNames = nullptr;
  valueNameCount = 0;
  valueNameMode = 2;
  if (!names || count <= 0) return;
  const std::size_t bytes = std::size_t(count) * kFieldSize;
  valueNames = static_cast<char*>(AM_TRACKED_ALLOC(bytes));
  std::memset(valueNames, 0, bytes);
  for (std::int32_t i = 0; i < count; ++i) {
    const char* name = names + std::size_t(i) * kFieldSize;
    // strnlen stops at 32, so a slot without a terminator is not read past its end.
    AM_STD::copyTextToField(valueNames + std::size_t(i) * kFieldSize, kFieldSize,
                            std::string_view(name, ::strnlen(name, kFieldSize)));
  }
  valueNameCount = count;
}

const char* PreferenceRecord::valueName(std::int32_t position) const {
  if (!valueNames || position < 0 || position >= valueNameCount) return nullptr;
  // Position 2 starts at byte 64.
  return valueNames + std::size_t(position) * kFieldSize;
}

void PreferenceRecord::addListener(AM_View_IPreferenceListener* listener) {
  if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
    listeners.push_back(listener);
}

void PreferenceRecord::removeListener(AM_View_IPreferenceListener* listener) {
  const auto it = std::find(listeners.begin(), listeners.end(), listener);
  if (it != listeners.end()) listeners.erase(it);
}
