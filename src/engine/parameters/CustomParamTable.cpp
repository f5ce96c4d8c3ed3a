/*
 * Maintains a two-way mapping between published slots and automatable parameters in three arrays
 * of equal length. The constructor makes one entry per parameter and leaves the slots open;
 * createCrossReference first places the parameters named in the user file, then gives the open
 * slots to the unplaced entries in ascending order. Both passes go through place, which keeps the
 * arrays in step. Look-ups by slot return real parameters only after createCrossReference has run.
 */
#include "CustomParamTable.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_FileView.h"
#include "AM_FolderService.h"
#include "AM_Format.h"
#include "AM_MemoryRecord.h"
#include "AM_ParaMan.h"
#include "AM_TextCursor.h"

namespace {

constexpr std::int32_t kLineLength = 63;

template <class T>
T* allocate(std::int32_t count) {
  // At least one element is requested, so an empty table does not ask for zero bytes.
  return static_cast<T*>(AM_TRACKED_ALLOC(sizeof(T) * std::size_t(std::max(count, 1))));
}

const char* moduleIdText(AM_AudioMan* engine, std::int32_t moduleId) {
  const AM_ModuleDescription* d = engine ? engine->getModuleInfo(moduleId) : nullptr;
  return d ? d->idText : "";
}

}  // namespace

// Without an engine or parameter manager the count stays 0, and each later look-up is then out of
// range.
CustomParamTable::CustomParamTable(AM_AudioMan* engine) {
  AM_ParaMan* pm = engine ? engine->getParaMan() : nullptr;
  mCount = pm ? pm->automatableCount() : 0;
  mEntries = allocate<Entry>(mCount);
  mSlotToEntry = allocate<std::int32_t>(mCount);
  mSlotToParameter = allocate<std::int32_t>(mCount);
  for (std::int32_t i = 0; i < mCount; ++i) {
    // The storage is raw, so the entry is constructed in place; its member initialisers set the
    // slot to -1 and empty the texts.
    Entry& e = *new (&mEntries[i]) Entry;
    e.automatableIndex = i;
    e.automatableIndexAgain = i;
    const std::int32_t global = pm->publishedIdTable()[i];
    e.globalIndex = global;
    if (const ParameterInfo* r = pm->record(global))
      copyParameterText(e.label, kLabelSize, r->longName);
    // -1 marks an open slot; createCrossReference relies on it both to detect double assignment
    // and to find the slots left to fill.
    mSlotToEntry[i] = -1;
    mSlotToParameter[i] = -1;
  }
}

CustomParamTable::~CustomParamTable() {
  // Entries hold only integers and character arrays, so their memory can be released without
  // running destructors.
  AM_TRACKED_FREE(mEntries);
  AM_TRACKED_FREE(mSlotToEntry);
  AM_TRACKED_FREE(mSlotToParameter);
}

// Looks up by default-order index, not by published slot; the two differ once a parameter has
// moved.
const CustomParamTable::Entry* CustomParamTable::entry(std::int32_t automatableIndex) const {
  return (automatableIndex >= 0 && automatableIndex < mCount) ? &mEntries[automatableIndex]
                                                              : nullptr;
}

// Links entry and slot in both directions: entry 5 in slot 2 sets the entry's slot to 2 and
// mSlotToEntry[2] to 5, and counts as moved. Neither index is checked here, so callers must pass
// values within the table and a slot that is still open. A null label keeps the long name set by
// the constructor.
void CustomParamTable::place(std::int32_t entryIndex, std::int32_t slot, std::int32_t globalIndex,
                             const char* moduleText, const char* shortName, const char* label) {
  Entry& e = mEntries[entryIndex];
  e.slot = slot;
  if (label) copyParameterText(e.label, kLabelSize, label);
  e.automatableIndexAgain = entryIndex;
  e.globalIndex = globalIndex;
  AM_STD::sprintf(e.slotText, "%s:%s", moduleText, shortName);
  mSlotToEntry[slot] = entryIndex;
  mSlotToParameter[slot] = globalIndex;
  if (entryIndex != slot) ++mMoved;
}

// Expects the engine the table was built from, because entry indices refer to its parameters. Only
// the moved count is reset, so slots filled by an earlier call stay filled.
void CustomParamTable::createCrossReference(AM_AudioMan* engine) {
  mMoved = 0;
  AM_ParaMan* pm = engine ? engine->getParaMan() : nullptr;
  const ProcessDescription* description = engine ? &engine->getProcessDescription() : nullptr;
  const auto folder = description ? SFindDirectory(AM_STD::kFolderSupport, 0, description->maker,
                                                   description->productName, "", AM_STD::kMustExist)
                                  : std::nullopt;
  std::string text;
  if (!folder) {
    AM_STD::debugPrintf(
        "Error(CustomParamTable::createCrossReference): Could not get App Support Dir.");
  } else {
    // A folder is found only when there is a description, so description can be used here without
    // another test.
    const std::string fileName =
        AM_STD::format("com.%s.%s.publicparams.txt", description->maker, description->productName);
    AM_STD::debugPrintf("publicparams path: %s file: %s", folder->string().c_str(),
                        fileName.c_str());
    const std::filesystem::path path = *folder / fileName;
    // With an error code the file test reports failure instead of throwing, and a path that can't
    // be examined is treated like an absent file.
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
      const AM_FileView view = AM_FileView::open(path);
      if (!view || view.size() == 0)
        AM_STD::debugPrintf("Error(CustomParamTable::createCrossReference): Can't load Published");
      else
        text.assign(view.data(), std::size_t(view.size()));
    }
  }

  if (!text.empty() && pm) {
    AM_STD::debugPrintf("LOADING CUSTOM PARAMS");
    TextCursor cursor(text.c_str(), false);
    char line[kLineLength + 1];
    std::int32_t last = -1;
    while (cursor.readLine(line, kLineLength) > 0) {
      std::int32_t slot = -1;
      // As large as the line buffer, and zeroed so that the eight bytes searched for the colon
      // below are always initialised.
      char address[kLineLength + 1] = {};
      char label[kLineLength + 1] = {};
      // A line counts only when all three parts are found: 3:MM1:Dest1"Wobble" stands for slot 3,
      // address MM1:Dest1 and label Wobble.
      if (AM_STD::sscanfArgs(line, "%d:%s\"%s\" ", &slot, address, label) != 3) continue;
      // Gaps and disorder are only logged, and the line is still used. As last starts at -1, the
      // first line is expected to name slot 0; slot 2 straight after slot 0 gives a warning.
      if (slot != last + 1)
        AM_STD::debugPrintf(
            "WARNING(CustomParamTable::createCrossReference): Out Of order: Param %d after %d",
            slot, last);
      last = slot;
      if (slot < 0 || slot >= mCount) continue;
      // The first line to claim a slot keeps it.
      if (mSlotToEntry[slot] != -1) {
        AM_STD::debugPrintf(
            "WARNING(CustomParamTable::createCrossReference): double assignemnt to Param %d - "
            "ignored",
            slot);
        continue;
      }
      // The colon must be among the first 8 characters, which limits the module text to 7. The
      // parameter name after it ends at a space, a second colon or 8 characters.
      const char* colon = static_cast<const char*>(std::memchr(address, ':', 8));
      if (!colon) continue;
      const std::string moduleText(address, std::size_t(colon - address));
      std::string shortName;
      for (const char* p = colon + 1; *p && *p != ' ' && *p != ':' && shortName.size() < 8; ++p)
        shortName += *p;
      const ParameterInfo* r = engine->findParameter(moduleText.c_str(), shortName.c_str());
      if (!r) continue;
      if (!(r->flags & k_automatable)) {
        AM_STD::debugPrintf(
            "WARNING(CustomParamTable::createCrossReference): non-automatable parameter %s %s "
            "can not be assigned automation slot",
            moduleText.c_str(), shortName.c_str());
        continue;
      }
      // The published index doubles as the index into mEntries, so it is range-checked before use.
      const std::int32_t a = r->publishedIndex;
      if (a < 0 || a >= mCount) continue;
      if (mEntries[a].slot != -1) {
        // One parameter in two slots would leave another without one.
        AM_STD::debugPrintf(
            "WARNING(CustomParamTable::createCrossReference): parameter %s %s already has slot "
            "%d - ignored",
            moduleText.c_str(), shortName.c_str(), mEntries[a].slot);
        continue;
      }
      place(a, slot, r->ParamID, moduleText.c_str(), shortName.c_str(), label);
    }
  }

  // Slots the file left out take the remaining parameters in the default order.
  std::int32_t next = 0;
  // With 4 parameters and a file that puts entry 2 in slot 0, slots 1, 2 and 3 receive entries 0,
  // 1 and 3, and the moved count is 3. next never goes back, so the entries are walked just once.
  for (std::int32_t s = 0; s < mCount; ++s) {
    if (mSlotToEntry[s] != -1) continue;
    while (next < mCount && mEntries[next].slot != -1) ++next;
    if (next >= mCount) break;
    const std::int32_t global = pm->publishedIdTable()[next];
    const ParameterInfo* r = pm->record(global);
    place(next, s, global, r ? moduleIdText(engine, r->moduleID) : "", r ? r->shortName : "",
          nullptr);
    ++next;
  }
  AM_STD::debugPrintf("CustomParamTable::createCrossReference sorted %d automatable parameters",
                      mMoved);
}

// A slot inside the table that has no parameter yet gives -1, whereas a bad slot gives 0, so the
// two results can't be tested alike.
std::int32_t CustomParamTable::getInternalIDFromPublished(std::int32_t slot) const {
  if (slot < 0 || slot >= mCount) {
    AM_STD::debugPrintf("CustomParamTable::getInternalIDFromPublished out of bounds!");
    return 0;
  }
  return mSlotToParameter[slot];
}

const char* CustomParamTable::getLabel(std::int32_t slot) const {
  if (slot < 0 || slot >= mCount) {
    AM_STD::debugPrintf("CustomParamTable::getInternalIDFromPublished out of bounds!");
    return nullptr;
  }
  // An open slot also yields null, but without a log line. The returned text belongs to the table
  // and lasts only as long as it does.
  const std::int32_t e = mSlotToEntry[slot];
  return e >= 0 ? mEntries[e].label : nullptr;
}
