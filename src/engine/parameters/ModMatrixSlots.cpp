/*
 * Finds the parameters of one modulation matrix module by building their short names from a field
 * name and a slot number, and reads or resets them through the provider. The constructor counts
 * the slots and decides whether the object is valid; an invalid one has no provider, so its
 * searches find nothing and its resets do nothing. The static searches walk a list of such
 * objects, test each slot's destination with a predicate and return the matches with copies of the
 * target's records.
 */
#include "ModMatrixSlots.h"

#include <cstring>
#include <string>

namespace {

// Indexed by the field constants, so the order here has to match theirs. Each name is the stem of
// a short name, completed by the slot number.
constexpr const char* kFieldNames[ModMatrixSlots::kFieldCount] = {"Dest", "Depth", "Curve", "Qntze",
                                                                  "Rect", "Slew",  "SH"};
// Also the order in which resetSlot pushes undo records.
constexpr std::int32_t kResetOrder[] = {
    ModMatrixSlots::kDest, ModMatrixSlots::kDepth, ModMatrixSlots::kQntze, ModMatrixSlots::kCurve,
    ModMatrixSlots::kRect, ModMatrixSlots::kSH,    ModMatrixSlots::kSlew};

// "MM" followed by one or more digits and nothing else.
bool isMatrixName(const char* name) {
  // name[2] is read only after both letters have matched, so shorter strings are never overrun.
  // "MM1" and "MM12" pass; "MM" and "MM1a" do not.
  if (std::strncmp(name, "MM", 2) != 0 || name[2] == 0) return false;
  for (const char* p = name + 2; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// The first name of a short-name field, or with aliases any of them.
bool slotShortNameMatches(const ParameterInfo& r, const char* name) {
  constexpr std::size_t size = sizeof r.shortName;
  std::size_t offset = 0;
  do {
    // Lengths are compared before the bytes, so "Dest1" does not match "Dest10" and the comparison
    // stays inside the field.
    const std::size_t length = ::strnlen(r.shortName + offset, size - offset);
    if (length == std::strlen(name) && std::memcmp(r.shortName + offset, name, length) == 0)
      return true;
    offset += length + 1;
  } while (r.hasAliases && offset < size && r.shortName[offset] != 0);
  return false;
}

}  // namespace

ModMatrixSlots::ModMatrixSlots(AM_IParameterProvider* provider, const char* moduleName,
                               AM_IParameterUndo* undo)
    : mProvider(provider), mModuleName(moduleName), mUndo(undo) {
  if (!provider || !moduleName) {
    mProvider = nullptr;
    mModuleName = nullptr;
    mUndo = nullptr;
    return;
  }
  // The module id has to be known before slots are counted, because findParameter searches only
  // that module. Counting stops at the first missing number: Dest1, Dest2 and Dest4 give 2 slots.
  if (const AM_ModuleDescription* d = provider->findModuleInfo(moduleName)) mModuleId = d->moduleId;
  while (slotParameterName("Dest", std::int32_t(mSlotCount))) ++mSlotCount;
  mValid =
      isMatrixName(moduleName) && findParameter("Source") && findParameter("Via") && mSlotCount > 0;
  // Clearing the provider is what disables the object, since findParameter returns null without
  // one.
  if (!mValid) {
    mProvider = nullptr;
    mModuleName = nullptr;
    mUndo = nullptr;
    mSlotCount = 0;
  }
}

// Walks all of the provider's parameters on each call and returns the first match, so repeated
// look-ups cost time in proportion to the parameter count.
const ParameterInfo* ModMatrixSlots::findParameter(const char* shortName) const {
  if (!mProvider || mModuleId < 0) return nullptr;
  const std::int32_t count = mProvider->getNumAllParameters();
  for (std::int32_t i = 0; i < count; ++i) {
    const ParameterInfo* r = mProvider->getParameterInfo(i, false);
    if (r && r->moduleID == mModuleId && slotShortNameMatches(*r, shortName)) return r;
  }
  return nullptr;
}

const ParameterInfo* ModMatrixSlots::slotParameterName(const char* fieldName,
                                                       std::int32_t slot) const {
  if (!fieldName || slot < 0) return nullptr;
  // Slots count from 0 but names from 1: slot 0 of Dest is "Dest1", slot 9 is "Dest10".
  const std::string name = std::string(fieldName) + std::to_string(slot + 1);
  return findParameter(name.c_str());
}

const ParameterInfo* ModMatrixSlots::fieldParameter(std::int32_t field, std::int32_t slot) const {
  if (field < 0 || field >= kFieldCount) return nullptr;
  return slotParameterName(kFieldNames[field], slot);
}

void ModMatrixSlots::resetField(std::int32_t field, std::int32_t slot) {
  const ParameterInfo* r = fieldParameter(field, slot);
  if (!r) return;
  // The copy keeps the id and default value fixed across the two calls below. The undo push comes
  // first, while the old value is still in place; without an undo object the value is reset all
  // the same.
  const ParameterInfo record = *r;
  if (mUndo) mUndo->pushParameterUndo(record);
  mProvider->setParameterValue(record.ParamID, record.defaultValue, false);
}

// A slot number outside the matrix matches no parameters, so nothing is changed.
void ModMatrixSlots::resetSlot(std::int32_t slot) {
  for (std::int32_t field : kResetOrder) resetField(field, slot);
}

// Uses the provider without a test, so call it only on a valid matrix.
float ModMatrixSlots::value(const ParameterInfo& record) const {
  return mProvider->getParameterValue(record.ParamID, false);
}

// Copies the target's records into the assignment. An index without a parameter gives false and
// the caller drops the assignment; a missing module description only leaves targetModule at its
// default.
bool ModMatrixSlots::fillTarget(Assignment& assignment, std::int32_t targetIndex) const {
  const ParameterInfo* target = mProvider->getParameterInfo(targetIndex, false);
  if (!target) return false;
  assignment.target = *target;
  if (const AM_ModuleDescription* d = mProvider->getModuleInfo(target->moduleID))
    assignment.targetModule = *d;
  return true;
}

std::vector<ModMatrixSlots::Assignment> ModMatrixSlots::collectAssignments(
    const std::vector<ModMatrixSlots>& list,
    const std::function<bool(std::optional<std::int32_t> source, float dest)>& takes) {
  std::vector<Assignment> found;
  for (const ModMatrixSlots& matrix : list) {
    if (!matrix.isValid()) continue;
    std::optional<std::int32_t> source;
    if (const ParameterInfo* sourceParameter = matrix.findParameter("Source"))
      source = std::int32_t(matrix.value(*sourceParameter));
    for (std::uint32_t s = 0; s < matrix.slotCount(); ++s) {
      const ParameterInfo* dest = matrix.fieldParameter(kDest, std::int32_t(s));
      if (!dest) continue;
      const float target = matrix.value(*dest);
      if (!takes(source, target)) continue;
      Assignment a;
      a.source = source.value_or(0);
      // Points into the caller's list, so results must not outlive that list or be used after it
      // has been resized.
      a.matrix = &matrix;
      a.slot = std::int32_t(s);
      // The destination value is itself a parameter index stored as a float; the conversion drops
      // any fraction.
      if (matrix.fillTarget(a, std::int32_t(target))) found.push_back(a);
    }
  }
  return found;
}

std::vector<ModMatrixSlots::Assignment> ModMatrixSlots::findAssignmentsFromSource(
    const std::vector<ModMatrixSlots>& list, std::int32_t source) {
  return collectAssignments(list, [source](std::optional<std::int32_t> from, float dest) {
    // An empty source never equals a number, and a destination of 0 is left out of the result.
    return from == source && dest > 0.f;
  });
}

std::vector<ModMatrixSlots::Assignment> ModMatrixSlots::findAssignmentsToTarget(
    const std::vector<ModMatrixSlots>& list, std::int32_t parameterIndex) {
  // The source is ignored and no lower limit applies: asking for index 0 returns slots whose
  // destination is 0, which the search by source leaves out.
  return collectAssignments(list, [parameterIndex](std::optional<std::int32_t>, float dest) {
    return std::int32_t(dest) == parameterIndex;
  });
}
