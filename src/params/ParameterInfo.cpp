/*
 * Fills parameter records and answers questions about them. makeParameterInfo writes the names and
 * unit through the two setters and resets the remaining fields, so anything specific to a
 * parameter has to be set after it. parameterInfoFrom follows that order for a table row and
 * checks the result last. Over-long texts are logged and cut, and the record is still completed.
 */
#include "ParameterInfo.h"

#include <cstring>

#include "AM_DebugLog.h"
#include "AM_FieldText.h"

bool copyParameterText(char* field, std::int32_t fieldSize, const char* text) {
  // Without this test a negative size would turn into a huge std::size_t in the cast below.
  if (fieldSize <= 0) return false;
  return AM_STD::copyTextToField(field, std::size_t(fieldSize), text);
}

ParameterInfo setParameterNames(ParameterInfo& record, const char* shortName,
                                const char* longName) {
  if (!shortName) shortName = "";
  if (!longName) longName = "";
  std::memset(record.shortName, 0, sizeof record.shortName);
  // Counting stops at the field size, so a very long name is not scanned to its end.
  const std::size_t shortLength = ::strnlen(shortName, sizeof record.shortName);
  // The limit for the message is one lower than for the copy: a name of exactly eight characters
  // is logged but stored whole.
  if (shortLength >= 8) AM_STD::debugPrintf("Error! short name is too long!");
  if (::strnlen(longName, sizeof record.longName) >= sizeof record.longName)
    AM_STD::debugPrintf("Error! long name is too long!");
  // Eight bytes at most: a name of eight characters stays whole, terminated by the cleared rest.
  std::memcpy(record.shortName, shortName,
              AM_STD::utf8CutLength(std::string_view(shortName, shortLength), 8));
  copyParameterText(record.longName, sizeof record.longName, longName);
  return record;
}

ParameterInfo setParameterUnit(ParameterInfo& record, const char* inUnitText) {
  if (!copyParameterText(record.unitText, sizeof record.unitText, inUnitText))
    AM_STD::debugPrintf("Error! inUnitText is too long!");
  return record;
}

ParameterInfo makeParameterInfo(ParameterInfo& record, const char* shortName, const char* longName,
                                std::uint32_t valueType, float minValue, float maxValue,
                                float defaultValue, const char* unitText) {
  setParameterNames(record, shortName, longName);
  setParameterUnit(record, unitText);
  record.ParamID = 0;
  record.valueType = valueType;
  record.minValue = minValue;
  record.maxValue = maxValue;
  record.defaultValue = defaultValue;
  record.flags = 0;
  record.moduleID = -1;
  record.localIndex = 0;
  record.publishedIndex = 0;
  record.revision = 0;
  record.extFlags = 0;
  std::memset(record.depthName, 0, sizeof record.depthName);
  std::memset(record.formatterName, 0, sizeof record.formatterName);
  std::memset(record.menuKey, 0, sizeof record.menuKey);
  // All bits set, so no source is excluded by default.
  for (auto& word : record.allowedSources) word = ~0u;
  record.hasAllowedSources = 0;
  record.hasAliases = 0;
  return record;
}

ParameterInfo parameterInfoFrom(const ParameterSpec& spec) {
  ParameterInfo record;
  makeParameterInfo(record, spec.shortName, spec.longName, spec.valueType, spec.minValue,
                    spec.maxValue, spec.defaultValue, "");
  // Flags and depth name follow makeParameterInfo because it clears both.
  record.flags = spec.flags;
  if (spec.depthName)
    AM_STD::copyTextToField(record.depthName, sizeof record.depthName, spec.depthName);
  // Needs the final flags, as it compares k_modSource with the value type.
  checkParameterInfo(record);
  return record;
}

void checkParameterInfo(const ParameterInfo& record) {
  AM_ASSERT(!(record.flags & k_modSource) || record.valueType == k_int,
            "ModSources must be integers!");
}

void initParameterInfo(ParameterInfo& record) {
  record.hasAllowedSources = 0;
  record.hasAliases = 0;
}

bool canMidiLearn(const ParameterInfo& record) {
  // Only the low byte counts, so k_chunkText (0x604) is refused as a k_chunk.
  const std::uint32_t kind = valueKind(record.valueType);
  if (kind == k_meter || kind == k_chunk || kind == k_target) return false;
  if (refusesMidiLearn(record)) return false;
  // With equal limits a controller would have nothing to move.
  return record.maxValue != record.minValue;
}
