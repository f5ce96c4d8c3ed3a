#pragma once
// PluginDefinition: one row of the product's plug-in definition table, which says which
// plug-ins the library holds: kind, id, names, bus layout and editor size. The table has 32
// rows; searches by id stop at the first row whose id is 0, enumerations at the first row
// without a name.
//
// The product supplies its table once, before its first engine is built; the engine and the
// wrappers only read it:
//
//   static const PluginDefinition kTable[AM_PluginDefinitions::kRows] = {
//       {0, fourCharCode("KqTx"), 2, "Trommelux", fourCharCode("KqMf"), "Qorv", 0, 2, 1, 1200,
//        600}};
//   AM_PluginDefinitions::install(kTable);
//   const PluginDefinition* row = AM_PluginDefinitions::findById(fourCharCode("KqTx"));
//
// Without an installed table every lookup finds nothing.
//
// Thread: [any]. The table is not copied and must live as long as the process uses it.
#include <cstdint>

struct PluginDefinition {
  std::int32_t kind = 0;         // 0 instrument
  std::uint32_t pluginId = 0;    // four-character code, first character in the top byte
  std::int32_t unused = 0;       // read by nothing
  const char* name = nullptr;    // product name
  std::uint32_t aaxMakerId = 0;  // four-character code
  const char* makerName = nullptr;
  std::int32_t inputBusses = 0;  // 2: main and side-chain input
  std::int32_t channelsPerBus = 2;
  std::int32_t outputBusses = 1;  // 2 or more: the multi-channel renderer
  std::int32_t editorWidth = 0;   // pixels at the default interface size
  std::int32_t editorHeight = 0;
};

// The integer of a four-character code such as "KqTx" (first character in the top byte).
constexpr std::uint32_t fourCharCode(const char (&code)[5]) {
  return std::uint32_t(std::uint8_t(code[0])) << 24 | std::uint32_t(std::uint8_t(code[1])) << 16 |
         std::uint32_t(std::uint8_t(code[2])) << 8 | std::uint32_t(std::uint8_t(code[3]));
}

class AM_PluginDefinitions {
 public:
  static constexpr std::int32_t kRows = 32;

  // Installs the product's table of kRows rows (null removes it).
  static void install(const PluginDefinition* rows);
  // The row at an index 0 .. kRows - 1, or null outside that range or without a table.
  static const PluginDefinition* row(std::int32_t index);
  // The first row with this id (0 finds nothing), searching rows in order until a row with id 0.
  static const PluginDefinition* findById(std::uint32_t pluginId);
  // The first row whose name equals the text exactly, searching rows in order until a row with
  // id 0; null for a null text.
  static const PluginDefinition* findByName(const char* name);
};

// The engine's lookup by name (AM_PluginDefinitions::findByName).
const PluginDefinition* findPluginDefinitionByName(const char* name);

extern "C" {
// Exported: the name of the definition row at an index (logged "getPlugName %d"); null for an
// index outside 0 .. 31, for an empty row and without a table.
const char* getPlugName(std::int32_t index);
}
