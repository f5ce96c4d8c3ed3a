#pragma once
// CustomParamTable: the published parameter table. Hosts address automatable parameters by a
// published index; by default those follow the revision order the parameter manager assigns. A
// user file in the data folder's "Support" folder, "com.<maker>.<product>.publicparams.txt", can
// reorder them and give them labels: one line per slot, "<slot>:<module>:<parameter>\"<label>\"".
// The table reads that file, fills the slots it does not name in the default order, and every
// engine of the plug-in id then takes the order and labels over (AM_ParaMan::applyPublishedIds).
//
//   CustomParamTable table(engine);       // one entry per automatable parameter
//   table.createCrossReference(engine);   // reads the file when there is one
//   engine->getParaMan()->applyPublishedIds(table);
//
// Built once per plug-in id and shared by its engines through their instance record.
//
// Thread: built on the thread that builds the first engine; read-only afterwards ([any]).
#include <cstdint>

#include "AM_Object.h"

class AM_AudioMan;

class CustomParamTable : public AM_Object {
 public:
  static constexpr std::int32_t kLabelSize = 24;  // 23 characters and the terminator

  struct Entry {
    std::int32_t slot = -1;  // published slot, -1 while unassigned
    std::int32_t automatableIndex = 0;
    char label[kLabelSize] = {};
    char slotText[kLabelSize] = {};  // "<module>:<parameter>"
    std::int32_t automatableIndexAgain = 0;
    std::int32_t globalIndex = 0;
  };

  // One entry per automatable parameter of the engine (in the manager's default published
  // order), labelled with the parameter's long name; every slot empty.
  explicit CustomParamTable(AM_AudioMan* engine);
  ~CustomParamTable() override;
  CustomParamTable(const CustomParamTable&) = delete;
  CustomParamTable& operator=(const CustomParamTable&) = delete;

  const char* getName() const override { return "CustomParamTable"; }

  // Reads the published parameter file of the engine's product (when there is one) and fills
  // the remaining slots in the default order.
  void createCrossReference(AM_AudioMan* engine);

  // The global index placed in a slot (-1 when none); outside the table a log line and 0.
  std::int32_t getInternalIDFromPublished(std::int32_t slot) const;
  // The label of the entry placed in a slot; outside the table a log line and null.
  const char* getLabel(std::int32_t slot) const;

  std::int32_t count() const { return mCount; }
  const Entry* entry(std::int32_t automatableIndex) const;
  // Slots whose parameter differs from the default order, as counted by the last
  // createCrossReference.
  std::int32_t movedCount() const { return mMoved; }

 private:
  void place(std::int32_t entryIndex, std::int32_t slot, std::int32_t globalIndex,
             const char* moduleText, const char* shortName, const char* label);

  std::int32_t mCount = 0;
  Entry* mEntries = nullptr;                 // tracked, mCount entries
  std::int32_t* mSlotToEntry = nullptr;      // tracked, mCount
  std::int32_t* mSlotToParameter = nullptr;  // tracked, mCount
  std::int32_t mMoved = 0;
};
