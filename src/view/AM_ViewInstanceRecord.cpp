/*
 * Keeps a singly linked, process-wide list of records keyed by name. A lookup walks from the head;
 * when it misses, findOrCreate builds a record, acquires its preference store under the stored
 * name and links it at the tail. destroyAll gives the stores back and frees the nodes. Use counts
 * are neither read nor changed here, so destroyAll frees records whatever their count says.
 */
#include "AM_ViewInstanceRecord.h"

#include <cstring>

#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_PreferencesView.h"

namespace {

AM_ViewInstanceRecord* gFirstRecord = nullptr;

}  // namespace

AM_ViewInstanceRecord* AM_ViewInstanceRecord::find(const char* name) {
  if (!name) return nullptr;
  // Compares at most 31 characters, so two longer names that agree in those share one record.
  for (AM_ViewInstanceRecord* record = gFirstRecord; record; record = record->next)
    if (std::strncmp(record->name, name, sizeof record->name - 1) == 0) return record;
  return nullptr;
}

AM_ViewInstanceRecord* AM_ViewInstanceRecord::findOrCreate(const char* name) {
  if (!name) return nullptr;
  if (AM_ViewInstanceRecord* record = find(name)) return record;
  auto* record = new AM_ViewInstanceRecord;
  AM_STD::copyTextToField(record->name, sizeof record->name, name);
  record->preferences = AM_PreferencesView::acquire(record->name);
  // Appended, so that records keep the order in which their names appeared.
  AM_ViewInstanceRecord** link = &gFirstRecord;
  while (*link) link = &(*link)->next;
  *link = record;
  return record;
}

void AM_ViewInstanceRecord::destroyAll() {
  AM_ViewInstanceRecord* record = gFirstRecord;
  // Emptied before the walk, so find and count see no half-destroyed records.
  gFirstRecord = nullptr;
  while (record) {
    AM_ViewInstanceRecord* next = record->next;
    AM_STD::debugPrintf("~AM_ViewInstanceRecord for %s", record->name);
    if (record->preferences) {
      const std::int32_t before = AM_PreferencesView::instanceCount();
      AM_PreferencesView::release(record->preferences);
      if (AM_PreferencesView::instanceCount() < before)
        AM_STD::debugPrintf("AM_PreferencesView::destroy instance destroyed");
    }
    delete record;
    record = next;
  }
}

std::int32_t AM_ViewInstanceRecord::count() {
  std::int32_t n = 0;
  for (AM_ViewInstanceRecord* record = gFirstRecord; record; record = record->next) ++n;
  return n;
}
