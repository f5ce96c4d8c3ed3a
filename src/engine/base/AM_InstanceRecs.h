#pragma once
// AM_InstanceRecs: the process-wide table of the 32 instance records AM_InstanceRec, one per
// plug-in id in use. Every engine of a plug-in id counts itself into the record of that id and
// shares through it what the first engine of the id loads: the published-parameter table and
// the product's audio preferences. A record keeps its id for the life of the process, so a
// 33rd plug-in id finds no room and its engines run without shared data.
//
//   if (AM_InstanceRecs::addInstance(id)) { ... }   // setPluginID
//   AM_InstanceRecs::instanceCount(id);             // 1 for the first engine of the id
//   AM_InstanceRecs::removeInstance(id);            // the engine's destructor
//
// When the count of a record drops to 0 the record deletes its published-parameter table and
// forgets its preferences (each engine releases the preferences it acquired itself).
//
// Thread: [any]; one lock guards the table, and no operation calls out while holding it.
#include <cstdint>
#include <optional>

class AM_PreferencesAudio;
class CustomParamTable;

struct AM_InstanceRec {
  std::uint32_t pluginId = 0;  // 0: free
  std::int32_t instanceCount = 0;
  CustomParamTable* publishedTable = nullptr;  // owned by the record
  AM_PreferencesAudio* preferences = nullptr;  // the product's, acquired by the engines
};

class AM_InstanceRecs {
 public:
  static constexpr std::int32_t kRecordCount = 32;

  // Counts an instance of the id (not 0): the record of the id, else the first free record.
  // False when all 32 records hold other ids (nothing is counted).
  static bool addInstance(std::uint32_t pluginId);
  // Drops an instance of the id; answers the count left, -1 when the id has no record. At 0 the
  // published-parameter table is deleted and the preferences are forgotten.
  static std::int32_t removeInstance(std::uint32_t pluginId);
  // A copy of the id's record, or nothing.
  static std::optional<AM_InstanceRec> find(std::uint32_t pluginId);
  // The id's instance count, 0 without a record.
  static std::int32_t instanceCount(std::uint32_t pluginId);

  // The shared data of the id's record; the setters do nothing without a record.
  static AM_PreferencesAudio* preferences(std::uint32_t pluginId);
  static void setPreferences(std::uint32_t pluginId, AM_PreferencesAudio* preferences);
  static CustomParamTable* publishedTable(std::uint32_t pluginId);
  // Gives the record the table (owned from now on) unless it has one already; answers the
  // record's table. Without a record the table is deleted and null answered.
  static CustomParamTable* adoptPublishedTable(std::uint32_t pluginId, CustomParamTable* table);

  // Records held by no id.
  static std::int32_t freeRecordCount();
  // Frees the records whose count is 0, so that a test can count records from a known state.
  static void clearUnusedForTesting();
};
