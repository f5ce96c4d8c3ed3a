#pragma once
// AM_ViewInstanceRecord: the process-wide record of one instance name (the product an editor
// belongs to), shared by every editor of that name: how many editors use it and the editor
// preference store of that name (AM_PreferencesView, at most 32 per process).
//
// A record is found or made by name (use count 0) and keeps its store until the records are
// destroyed, which happens when the last view manager of the process goes away. A 33rd name gets
// a record without a store ("ERROR more than 32 ..." in the log); its editors keep their settings
// in memory.
//
//   AM_ViewInstanceRecord* record = AM_ViewInstanceRecord::findOrCreate("Trommelux");
//   ++record->useCount;
//
// Thread: [editor]. The list is process-wide and unlocked: all editors of a process run on the
// host's one user-interface thread.
#include <cstdint>

class AM_PreferencesView;

struct AM_ViewInstanceRecord {
  char name[32] = {};
  std::int32_t useCount = 0;
  AM_ViewInstanceRecord* next = nullptr;
  AM_PreferencesView* preferences = nullptr;  // acquired for the name; null for a 33rd name

  // The record of that name, made (with its store acquired) when there is none.
  static AM_ViewInstanceRecord* findOrCreate(const char* name);
  // The record of that name, or null.
  static AM_ViewInstanceRecord* find(const char* name);
  // Destroys every record ("~AM_ViewInstanceRecord for %s"), releasing their stores
  // ("AM_PreferencesView::destroy instance destroyed" for each store that goes).
  static void destroyAll();
  static std::int32_t count();
};
