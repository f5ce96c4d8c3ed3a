/*
 * Keeps creators by type name in a process-wide hash table, and registered types and value
 * formatters in a singleton made on first use. creatableTypes turns the table into sorted records,
 * which can then go one by one to registerControlType; that stores linked copies of its own for
 * findType and objectSizeOf to search. The table stands apart from the singleton, so release drops
 * registered types and formatters while the creators stay for the next instance.
 */
#include "AM_View_ControlsRegistrar.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <unordered_map>

#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_Object.h"
#include "AM_ValueToStringObject.h"

namespace {

// The caption codes (alignment codes) of ControlTypeInfo::flags.
std::uint32_t captionFlags(AM_CaptionPlacement caption) {
  switch (caption) {
    case AM_CaptionPlacement::kCentredBelow:
      // In bits 8 to 13 this is code 0x17, and the next case gives 0x11. kNone leaves the bits 0.
      return 0x1700;
    case AM_CaptionPlacement::kLeftBelow:
      return 0x1100;
    case AM_CaptionPlacement::kNone:
      break;
  }
  return 0;
}

AM_View_ControlsRegistrar* gRegistrar = nullptr;
// Release does not reset it, so the registrar made after one release logs 2.
std::int32_t gCreationCount = 0;

struct CreatorRow {
  AM_ControlCreator creator;
  std::int32_t objectSize;
  const AM_ControlTraits* traits;
  std::int32_t designMenuOrder;
};

// Made on the first call and not deleted, so start-up code of other libraries can add rows
// whatever the order of static initialisation, and no exit-time destructor takes the table away.
std::unordered_map<std::string, CreatorRow>& creatorTable() {
  static auto* table = new std::unordered_map<std::string, CreatorRow>;
  return *table;
}

}  // namespace

AM_View_ControlsRegistrar* AM_View_ControlsRegistrar::getInstance() {
  if (!gRegistrar) {
    ++gCreationCount;
    AM_STD::debugPrintf("AM_View_ControlsRegistrar instanceCounter: %d", gCreationCount);
    gRegistrar = new AM_View_ControlsRegistrar;
  }
  return gRegistrar;
}

void AM_View_ControlsRegistrar::release() {
  delete gRegistrar;
  gRegistrar = nullptr;
}

bool AM_View_ControlsRegistrar::exists() { return gRegistrar != nullptr; }

void AM_View_ControlsRegistrar::addCreator(const AM_ControlRegistration& row) {
  // An incomplete row is dropped silently. creatableTypes reads through traits without a check, so
  // a row without them must not get in.
  if (!row.typeName || !row.creator || !row.traits) return;
  creatorTable()[row.typeName] =
      CreatorRow{row.creator, row.objectSize, row.traits, row.designMenuOrder};
}

void registerControlRows(std::span<const AM_ControlRegistration> rows) {
  for (const AM_ControlRegistration& row : rows) AM_View_ControlsRegistrar::addCreator(row);
}

std::vector<ControlTypeInfo> AM_View_ControlsRegistrar::creatableTypes() {
  std::vector<std::pair<const std::string*, const CreatorRow*>> rows;
  rows.reserve(creatorTable().size());
  // Pointers into the table are enough, since nothing is added or erased before the function
  // returns.
  for (const auto& [name, row] : creatorTable()) rows.emplace_back(&name, &row);
  // By place, then by name, so that the list never depends on the table's hashing.
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return std::tie(a.second->designMenuOrder, *a.first) <
           std::tie(b.second->designMenuOrder, *b.first);
  });
  std::vector<ControlTypeInfo> types(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& [name, row] = rows[i];
    ControlTypeInfo& type = types[i];
    // The record starts zero-filled, so copying at most 31 bytes always leaves a closing NUL.
    std::strncpy(type.typeName, name->c_str(), sizeof type.typeName - 1);
    type.defaultWidth = row->traits->defaultWidth;
    type.defaultHeight = row->traits->defaultHeight;
    type.flags = captionFlags(row->traits->caption);
    type.creator = row->creator;
    type.objectSize = row->objectSize;
  }
  return types;
}

AM_ControlCreator AM_View_ControlsRegistrar::findCreator(const char* typeName,
                                                         std::int32_t* objectSize) {
  if (!typeName) return nullptr;
  const auto it = creatorTable().find(typeName);
  if (it == creatorTable().end()) return nullptr;
  // Written only on a hit; on a miss the caller's variable keeps its value.
  if (objectSize) *objectSize = it->second.objectSize;
  return it->second.creator;
}

void AM_View_ControlsRegistrar::removeCreator(const char* typeName) {
  if (typeName) creatorTable().erase(typeName);
}

AM_View_ControlsRegistrar::AM_View_ControlsRegistrar()
    : mHost(std::make_unique<AM_ObjectHost>(256)) {}

AM_View_ControlsRegistrar::~AM_View_ControlsRegistrar() {
  // The first formatter deletes the rest of the chain (tree rule), each leaving the host.
  delete mFirstValueToString;
  mFirstValueToString = nullptr;
  // The host must outlast the formatters, which leave it while they are being deleted above.
  mHost.reset();
}

void AM_View_ControlsRegistrar::registerControlType(const ControlTypeInfo& record,
                                                    std::int32_t objectSize) {
  // The first registration of a name wins; a later one changes neither its size nor its creator.
  if (findType(record.typeName)) {
    AM_STD::debugPrintf(
        "warning: control type already registered (call will be ignored. This might be ok, if "
        "multiple ui instances are initialized)");
    return;
  }
  auto copy = std::make_unique<ControlTypeInfo>(record);
  copy->objectSize = objectSize;
  // The source record may carry a link of its own, which must not lead out of this chain.
  copy->next = nullptr;
  // The raw link stays good when the vector grows, because only the unique_ptrs move and not the
  // records they own.
  if (!mTypes.empty()) mTypes.back()->next = copy.get();
  mTypes.push_back(std::move(copy));
}

const ControlTypeInfo* AM_View_ControlsRegistrar::findType(const char* typeName) const {
  if (!typeName) return nullptr;
  for (const std::unique_ptr<ControlTypeInfo>& record : mTypes)
    if (std::strcmp(record->typeName, typeName) == 0) return record.get();
  return nullptr;
}

std::int32_t AM_View_ControlsRegistrar::objectSizeOf(AM_ControlCreator creator) const {
  for (const std::unique_ptr<ControlTypeInfo>& record : mTypes)
    if (record->creator == creator) return record->objectSize;
  return 0;
}

bool AM_View_ControlsRegistrar::registerValueToString(AM_ValueToStringObject* object) {
  if (!object) return false;
  // With no head yet this finds nothing, so the first object is accepted under whatever name it
  // has.
  if (findValueToString(object->getName())) {
    AM_STD::debugPrintf(
        "warning: ValueToStringObject already registered (call will be ignored. This might be "
        "ok, if multiple ui instances are initialized)");
    return false;
  }
  if (mFirstValueToString)
    mFirstValueToString->appendSibling(object);
  else
    mFirstValueToString = object;
  object->setHost(mHost.get());
  return true;
}

AM_ValueToStringObject* AM_View_ControlsRegistrar::findValueToString(const char* name) const {
  return mFirstValueToString && name ? mFirstValueToString->findFormatter(name) : nullptr;
}
