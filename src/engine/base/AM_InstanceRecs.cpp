/*
 * Keeps one mutex-guarded array of records for the whole process, and every public operation locks
 * it and searches it by plug-in id. An id has to be counted in before data can be stored under it,
 * since the setters pass over unknown ids. Tables are deleted only after the lock is released, so
 * a destructor never runs under it.
 */
#include "AM_InstanceRecs.h"

#include <mutex>

#include "CustomParamTable.h"

namespace {

struct Table {
  std::mutex lock;
  AM_InstanceRec records[AM_InstanceRecs::kRecordCount];
};

Table& table() {
  // Destroyed at process exit like any static table; no engine lives by then.
  static Table instance;
  return instance;
}

// The record of the id; callers hold the lock.
AM_InstanceRec* recordOf(Table& t, std::uint32_t pluginId) {
  // Free records carry id 0, so without this test a lookup of 0 would match a free one.
  if (pluginId == 0) return nullptr;
  for (AM_InstanceRec& r : t.records)
    if (r.pluginId == pluginId) return &r;
  return nullptr;
}

}  // namespace

bool AM_InstanceRecs::addInstance(std::uint32_t pluginId) {
  if (pluginId == 0) return false;
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  // The existing record is looked for before a free one, so an id never occupies two records.
  // After a count of 0 the id is still there, and the next add takes that record from 0 back to 1.
  if (AM_InstanceRec* r = recordOf(t, pluginId)) {
    ++r->instanceCount;
    return true;
  }
  for (AM_InstanceRec& r : t.records) {
    if (r.pluginId != 0) continue;
    r.pluginId = pluginId;
    r.instanceCount = 1;
    return true;
  }
  return false;
}

std::int32_t AM_InstanceRecs::removeInstance(std::uint32_t pluginId) {
  CustomParamTable* doomed = nullptr;
  std::int32_t left = -1;
  {
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    AM_InstanceRec* r = recordOf(t, pluginId);
    if (!r) return -1;
    // A surplus removal stays at 0 and answers 0, not -1.
    if (r->instanceCount > 0) --r->instanceCount;
    left = r->instanceCount;
    if (left == 0) {
      doomed = r->publishedTable;
      r->publishedTable = nullptr;
      r->preferences = nullptr;
    }
  }
  delete doomed;
  return left;
}

std::optional<AM_InstanceRec> AM_InstanceRecs::find(std::uint32_t pluginId) {
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  // The copy's pointers still refer to the shared objects; the table behind them lasts only until
  // the count drops to 0.
  if (const AM_InstanceRec* r = recordOf(t, pluginId)) return *r;
  return std::nullopt;
}

std::int32_t AM_InstanceRecs::instanceCount(std::uint32_t pluginId) {
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  const AM_InstanceRec* r = recordOf(t, pluginId);
  return r ? r->instanceCount : 0;
}

AM_PreferencesAudio* AM_InstanceRecs::preferences(std::uint32_t pluginId) {
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  const AM_InstanceRec* r = recordOf(t, pluginId);
  return r ? r->preferences : nullptr;
}

void AM_InstanceRecs::setPreferences(std::uint32_t pluginId, AM_PreferencesAudio* preferences) {
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  if (AM_InstanceRec* r = recordOf(t, pluginId)) r->preferences = preferences;
}

CustomParamTable* AM_InstanceRecs::publishedTable(std::uint32_t pluginId) {
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  const AM_InstanceRec* r = recordOf(t, pluginId);
  return r ? r->publishedTable : nullptr;
}

CustomParamTable* AM_InstanceRecs::adoptPublishedTable(std::uint32_t pluginId,
                                                       CustomParamTable* candidate) {
  CustomParamTable* kept = nullptr;
  {
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (AM_InstanceRec* r = recordOf(t, pluginId)) {
      if (!r->publishedTable) r->publishedTable = candidate;
      kept = r->publishedTable;
    }
  }
  // When two engines each load a table, the first call stores its own and the second's is deleted
  // here, so callers must continue with the returned pointer.
  if (kept != candidate) delete candidate;
  return kept;
}

std::int32_t AM_InstanceRecs::freeRecordCount() {
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  std::int32_t n = 0;
  for (const AM_InstanceRec& r : t.records)
    if (r.pluginId == 0) ++n;
  return n;
}

void AM_InstanceRecs::clearUnusedForTesting() {
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  // Resetting the id to 0 is what makes a record free again.
  for (AM_InstanceRec& r : t.records)
    if (r.instanceCount == 0) r = AM_InstanceRec{};
}
