#pragma once
// Trommelux_AudioMan: the instrument's engine. Every plug-in wrapper (and the render host)
// constructs it with the plug-in id; it is the one place that knows what this instrument is: it
// identifies the product in the plug-in definition table, builds the module graph when the
// engine engages, adjusts the parameter records of that graph and loads the built-in default
// sound. With any id but "KqTx" the graph stays empty, nothing is adjusted or loaded, and the
// engine renders silence.
//
//   auto* engine = new Trommelux_AudioMan(Trommelux::kPluginId);
//   engine->setHostName(name);
//   engine->setPluginAPI("VST3");
//   engine->engage();                  // graph, parameter table, preferences, default sound
//   ... render, parameters, state ...
//   engine->shutdown();
//   delete engine;
//
// The graph, in process order: main = [PCore = [iCom], VCC = [ENV1, ENV2, LFO1, MMap1,
// PhsIV = [Osc1, Osc2, Multi1, Multi2, Filt1, Lag1], VCA1, VCA2], Seq1, Scope1, Delay1].
//
// Thread: as AM_AudioMan (construction, engage and destruction on the host's thread).
#include <cstdint>
#include <string_view>

#include "AM_AudioMan.h"
#include "AM_PluginDefinition.h"

namespace Trommelux {

inline constexpr std::uint32_t kPluginId = fourCharCode("KqTx");
inline constexpr std::uint32_t kMakerCode = fourCharCode("KqMf");
inline constexpr const char* kProductName = "Trommelux";
inline constexpr const char* kMakerName = "Qorv";
inline constexpr std::int32_t kVersionMajor = 1, kVersionMinor = 0, kVersionPatch = 2;
// The version as sound sets' "min_product_version" packs it: major << 16 | minor << 8 | patch.
inline constexpr std::int32_t kVersionCode =
    kVersionMajor << 16 | kVersionMinor << 8 | kVersionPatch;

// The product's plug-in definition table (AM_PluginDefinitions::kRows rows, only the first one
// filled), installed for the engine's and the wrappers' lookups the first time it is asked for
// and whenever a product engine is built.
const PluginDefinition* definitionTable();
void installDefinitionTable();

// The built-in default state text (without a terminator).
std::string_view defaultStateText();

}  // namespace Trommelux

class Trommelux_AudioMan : public AM_AudioMan {
 public:
  explicit Trommelux_AudioMan(std::uint32_t pluginId = Trommelux::kPluginId);
  ~Trommelux_AudioMan() override;

  void createModules() override;
  void adjustParameters() override;
  // The engine reloads its current state here; the product loads its built-in default sound.
  void reloadState() override;

  // The built-in default sound, and the sounds made from it, were written by the sibling
  // "Vendrak", whose module tree this product shares.
  bool readsStatesOf(const char* productName) const override;

  // The process-wide 512-byte table (all 0xFF) for the product's id, else null.
  virtual std::uint8_t* getProductTable();

  // Product engines alive in the process.
  static std::int32_t liveCount();

 protected:
  // Loads the built-in default state; the default-state generator leaves it out.
  virtual void loadDefaultState();
  bool isProduct() const { return getPluginID() == Trommelux::kPluginId; }
};
