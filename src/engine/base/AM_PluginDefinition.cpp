/*
 * Publishes a plug-in table through one atomic pointer and searches it by index, id or name. Every
 * lookup goes through row, which checks both index and table, so without a table a search ends at
 * its first step with null. Only the pointer is stored; the rows stay the caller's.
 */
#include "AM_PluginDefinition.h"

#include <atomic>
#include <cstring>

#include "AM_DebugLog.h"

namespace {
std::atomic<const PluginDefinition*> gTable{nullptr};
}  // namespace

void AM_PluginDefinitions::install(const PluginDefinition* rows) {
  // The release pairs with the acquire in row: a thread that sees the pointer also sees the rows
  // filled in before it was installed.
  gTable.store(rows, std::memory_order_release);
}

const PluginDefinition* AM_PluginDefinitions::row(std::int32_t index) {
  const PluginDefinition* table = gTable.load(std::memory_order_acquire);
  if (!table || index < 0 || index >= kRows) return nullptr;
  return &table[index];
}

const PluginDefinition* AM_PluginDefinitions::findById(std::uint32_t pluginId) {
  if (pluginId == 0) return nullptr;
  for (std::int32_t i = 0; i < kRows; ++i) {
    const PluginDefinition* r = row(i);
    if (!r || r->pluginId == 0) return nullptr;
    if (r->pluginId == pluginId) return r;
  }
  return nullptr;
}

const PluginDefinition* AM_PluginDefinitions::findByName(const char* name) {
  if (!name) return nullptr;
  for (std::int32_t i = 0; i < kRows; ++i) {
    const PluginDefinition* r = row(i);
    if (!r || r->pluginId == 0) return nullptr;
    // A row with an id but no name is passed over, because strcmp must not be given null.
    if (r->name && std::strcmp(r->name, name) == 0) return r;
  }
  return nullptr;
}

const PluginDefinition* findPluginDefinitionByName(const char* name) {
  return AM_PluginDefinitions::findByName(name);
}

extern "C" const char* getPlugName(std::int32_t index) {
  AM_STD::debugPrintf("getPlugName %d", index);
  const PluginDefinition* r = AM_PluginDefinitions::row(index);
  return r ? r->name : nullptr;
}
