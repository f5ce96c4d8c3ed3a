/*
 * Assembles the instrument from engine modules, narrows their parameters to what this product
 * offers and feeds it the built-in sound. The constructor registers the product and fills in its
 * description; createModules() then builds the graph, adjustParameters() edits the records of
 * those modules by name, and loadDefaultState() passes the default text to setStateInfo(). Each of
 * these three steps does nothing unless isProduct() holds. The engines of one process share a live
 * count and one product table.
 */
#include "Trommelux_AudioMan.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>

#include "AM_DebugLog.h"
#include "AM_Lfo.h"
#include "AM_ModMapper.h"
#include "AM_Oscilloscope.h"
#include "AM_ParaMan.h"
#include "AM_SimpleVoiceMixer.h"
#include "AM_VoiceCircuit.h"
#include "Selk_Delay.h"
#include "Vendrak_ADSR.h"
#include "Vendrak_Filter.h"
#include "Vendrak_Lag.h"
#include "Vendrak_ModOsc.h"
#include "Vendrak_Multiple.h"
#include "Vendrak_Osc.h"
#include "Vendrak_Sequencer.h"

namespace {

constexpr std::int32_t kRootChannels = 10;

const PluginDefinition kDefinitions[AM_PluginDefinitions::kRows] = {
    {0, Trommelux::kPluginId, 2, Trommelux::kProductName, Trommelux::kMakerCode,
     Trommelux::kMakerName, 0, 2, 1, 1200, 600},
};

// Counts each constructed Trommelux_AudioMan, whatever its plug-in id.
std::atomic<std::int32_t> gLiveEngines{0};
std::uint8_t gProductTable[512];

// The trigger choices of the envelopes beside their own gate.
const ValueName* triggerNames() {
  // Static storage keeps the returned pointer valid after the call; the length 5 is repeated where
  // createModules() hands the names to the envelopes, so both must change together.
  static const ValueName names[5] = {{"Gate"}, {"Loop"}, {"LFO1"}, {"ModSeq1"}, {"ModSeq2"}};
  return names;
}

// The oscillator block reads the mapper's tap maps: follow the maps the mapper hands to the
// audio thread.
void followTapMaps(const float* maps, void* block) {
  // The cast is valid only because createModules() registers this function together with a
  // Vendrak_Osc pointer.
  static_cast<Vendrak_Osc*>(block)->setTapMap(0, maps);
}

}  // namespace

namespace Trommelux {

const PluginDefinition* definitionTable() { return kDefinitions; }

void installDefinitionTable() { AM_PluginDefinitions::install(kDefinitions); }

}  // namespace Trommelux

Trommelux_AudioMan::Trommelux_AudioMan(std::uint32_t pluginId)
    : AM_AudioMan(nullptr, kRootChannels) {
  // The table has to be installed before setPluginID() looks the id up in it.
  Trommelux::installDefinitionTable();
  setPluginID(pluginId);  // instance record and bus layout (or the alert for an unknown id)
  std::strcpy(mProcessDescription.componentName, Trommelux::kProductName);
  std::strcpy(mProcessDescription.maker, Trommelux::kMakerName);
  mProcessDescription.hasModSources = true;
  // isProduct() compares the engine's plug-in id, so this test must come after setPluginID().
  if (isProduct()) {
    char version[16];
    std::snprintf(version, sizeof version, "%d.%d.%d", Trommelux::kVersionMajor,
                  Trommelux::kVersionMinor, Trommelux::kVersionPatch);
    // Gives "Trommelux 1.0.2" for version numbers 1, 0 and 2; a longer text would be cut to the
    // size of the field.
    std::snprintf(mProcessDescription.displayName, sizeof mProcessDescription.displayName, "%s %s",
                  Trommelux::kProductName, version);
    std::strcpy(mProcessDescription.productName, Trommelux::kProductName);
    mProcessDescription.optionFlag = 0;
    // For 1.0.2 this is 65536 + 0 + 2 = 65538.
    mProcessDescription.versionCode = Trommelux::kVersionCode;
  }
  // fetch_add returns the count before the addition, so only the engine that raises it from 0 to 1
  // fills the table. Engines built beside it leave the contents alone, and the first one built
  // after all are gone fills it again.
  if (gLiveEngines.fetch_add(1) == 0) std::memset(gProductTable, 0xFF, sizeof gProductTable);
}

Trommelux_AudioMan::~Trommelux_AudioMan() {
  // Shut down here, while this class's overrides are still in force; in the base destructor
  // virtual calls would no longer reach them.
  shutdown();
  gLiveEngines.fetch_sub(1);
}

std::int32_t Trommelux_AudioMan::liveCount() { return gLiveEngines.load(); }

std::uint8_t* Trommelux_AudioMan::getProductTable() {
  return isProduct() ? gProductTable : nullptr;
}

void Trommelux_AudioMan::createModules() {
  if (!isProduct()) return;
  auto* voices = new AM_VoiceCircuit(this);
  voices->setFullConfiguration();
  voices->setVoiceCountSwitch(true);
  addToMainLoop(voices);

  // The part before the colon is the short name by which adjustParameters() finds the module, so a
  // rename must be made in both places.
  for (const char* name : {"ENV1: Env1", "ENV2: Env2"}) {
    auto* envelope = new Vendrak_ADSR(this, name);
    voices->add(envelope);
    envelope->setAlwaysActive(true);
    envelope->setTriggerNames(triggerNames(), 5);
  }

  auto* lfo = new AM_Lfo(this, "LFO1: LFO1");
  voices->add(lfo);
  lfo->setProcedureMode(1);
  lfo->setAlwaysActive(true);
  lfo->setFadeCurve(1);
  lfo->setFadeTimeScale(2.5f);

  auto* mapper = new AM_ModMapper(this, "MMap1: MMap1");
  voices->add(mapper);
  mapper->setAlwaysActive(true);
  // Must come before liveTapMaps() is asked for the maps below.
  mapper->allocateTapMaps();

  auto* block = new Vendrak_Osc(this);
  voices->add(block);
  mapper->setTapMapListener(&followTapMaps, block);
  // The listener passes on the maps handed over later; this call gives the block the set it starts
  // with, in the same slot 0.
  block->setTapMap(0, mapper->liveTapMaps());
  // These modules are added to the block, not to the voice circuit, in the order in which they are
  // processed. The last argument counts from 0 while the names count from 1, so "Osc2" is index 1.
  block->add(new Vendrak_ModOsc(this, "Osc1: Oscillator1", block, 0));
  block->add(new Vendrak_ModOsc(this, "Osc2: Oscillator2", block, 1));
  block->add(new Vendrak_Multiple<Vendrak_OscParams>(this, "Multi1: Multiple1", block, 0));
  block->add(new Vendrak_Multiple<Vendrak_OscParams>(this, "Multi2: Multiple2", block, 1));
  block->add(new Vendrak_Filter<Vendrak_OscParams>(this, "Filt1: Filter1", block, 0));
  block->add(new Vendrak_Lag(this, "Lag1: Lag1", block, 0));

  // Two mono mixers, one per channel of the block, each placing its channel with "PanDpt".
  auto* mix1 = new AM_SimpleVoiceMixer(this, "VCA1: VoiceMix1");
  mix1->setPanDepthIsPosition(true);
  voices->add(mix1);
  auto* mix2 = new AM_SimpleVoiceMixer(this, "VCA2: VoiceMix2");
  mix2->setPanDepthIsPosition(true);
  // mix1 must already exist here, as the second mixer is linked to it.
  mix2->linkPrimary(1, mix1);
  voices->add(mix2);

  // Sits in the main loop after the voice circuit, yet takes the oscillator block as an argument,
  // so the block has to be made first.
  addToMainLoop(new Vendrak_Sequencer(this, "Seq1: Sequencer1", block, 0));
  addToMainLoop(new AM_Oscilloscope(this));
  addToMainLoop(new Selk_Delay(this));
}

// Finds everything by module and parameter name, so it can only run once createModules() has built
// the graph.
void Trommelux_AudioMan::adjustParameters() {
  if (!isProduct()) return;
  for (const char* name : {"Voicing", "Vc1", "Vc2", "Vc3", "Vc4", "Vc5", "Vc6", "Vc7", "Vc8"})
    hideParameter("VCC", name);
  hideParameterFromMIDILearn("VCC", "ContEn");
  hideParameterFromMIDILearn("VCC", "MTunS");
  makeParameterPresetOnly("VCC", "QtzKeys");
  // PanDpt places the channel of each mixer, as set by setPanDepthIsPosition(), so Pan is hidden
  // on both and PanDpt gets a new long name further down.
  hideParameter("VCA1", "Pan");
  hideParameter("VCA2", "Pan");
  hideParameter("VCA1", "ModDpt");
  hideParameter("VCA2", "ModDpt");
  hideParameterFromMIDILearn("VCA1", "ModSrc");
  hideParameterFromMIDILearn("VCA2", "ModSrc");
  hideParameter("VCA2", "AttS");
  for (const char* envelope : {"ENV1", "ENV2"}) {
    hideParameter(envelope, "CRate");
    hideParameter(envelope, "FRRng");
    hideParameterFromMIDILearn(envelope, "Attr");
    hideParameterFromMIDILearn(envelope, "Lag");
  }
  hideParameter("Filt1", "DCBlk");
  hideParameter("Delay1", "Difus");
  hideParameter("PhsIV", "FiltLk");
  for (const char* name : {"FiltHP", "FiltPr", "FiltSat", "InvSrc2", "RecSrc2", "FTTmp"})
    hideParameterFromMIDILearn("PhsIV", name);
  for (const char* multiple : {"Multi1", "Multi2"})
    for (const char* name : {"In1A", "In1B", "InRM", "In2A", "In2B"})
      makeAutomatable(multiple, name, 0);
  hideParameterFromMIDILearn("PCore", "SBase");
  hideParameterFromMIDILearn("PCore", "Swing");
  for (const char* name : {"cs1", "cs2", "frq", "Inp", "Mod", "Mode", "pc", "scl"})
    hideParameterFromMIDILearn("Scope1", name);
  makeParameterPresetOnly("LFO1", "Swing");

  // The record edits below stop at the first parameter that is missing.
  AM_ParaMan* manager = getParaMan();
  // findParameter() gives a read-only record; its ParamID leads to the editable one. A missing
  // manager and a missing parameter both come back as null, so callers need one test only.
  auto record = [&](const char* module, const char* name) -> ParameterInfo* {
    const ParameterInfo* found = findParameter(module, name);
    return (manager && found) ? manager->editableRecord(found->ParamID) : nullptr;
  };
  // Returns void, so "return missing(...)" logs and leaves adjustParameters() in one statement;
  // edits already made stay in force. The "%s" keeps a percent sign in a message from being read
  // as a format.
  auto missing = [](const char* message) { AM_STD::debugPrintf("%s", message); };
  ParameterInfo* r = record("VCC", "Voices");
  if (!r) return missing("Couldn't find param object");
  r->defaultValue = 2.f;
  if (!(r = record("VCC", "MuCore"))) return missing("Couldn't find param object");
  r->maxValue = 0.f;
  // Pinned sources: the selector can take only its one source.
  struct Pin {
    const char* parameter;
    const char* source;
    const char* message;
  };
  for (const Pin& pin : {Pin{"StkSrc", "StackVoice", "Couldn't find RandSrc object"},
                         Pin{"AltSrc", "Alternate", "Couldn't find RandSrc object"},
                         Pin{"RandSrc", "Random", "Couldn't find RandSrc object"},
                         Pin{"MM1Src", "MMap1", "Couldn't find MapSrc object1"}}) {
    if (!(r = record("PhsIV", pin.parameter))) return missing(pin.message);
    const auto index = float(getModSourceIndex(pin.source));
    // With an index of 12 the range becomes 12 to 12 with default 12, so the default cannot fall
    // outside it.
    r->minValue = r->maxValue = r->defaultValue = index;
  }
  for (const auto& [mixer, message] : {std::pair{"VCA1", "Couldn't find MapSrc objectj"},
                                       std::pair{"VCA2", "Couldn't find MapSrc objectk"}}) {
    if (!(r = record(mixer, "PanDpt"))) return missing(message);
    // Only the long name changes; lookups still use "PanDpt".
    std::snprintf(r->longName, sizeof r->longName, "%s", "Pan/Mod");
  }
  // Serves as the upper limit of the source selectors below: a source with a higher index than CV2
  // falls outside their range. The index is looked up by name, so it follows the source list.
  const auto cv2 = float(getModSourceIndex("CV2"));
  if (!(r = record("LFO1", "DMS1"))) return missing("ALERT! Couldn't find MapSrc object5");
  r->maxValue = cv2;
  if (!(r = record("LFO1", "FMS1"))) return missing("ALERT! Couldn't find MapSrc object7");
  r->maxValue = cv2;
  if (!(r = record("LFO1", "DMD1"))) return missing("ALERT! Couldn't find MapSrc object7");
  r->defaultValue = 0.f;
  if (!(r = record("MMap1", "MSrc"))) return missing("ALERT! Couldn't find MapSrc object9");
  r->maxValue = cv2;
  struct Limit {
    const char* module;
    const char* parameter;
    const char* message;
  };
  // Each of these messages ends in its own letter, so the log line tells which envelope and
  // selector was missing and thus where the edits stopped.
  for (const Limit& limit : {Limit{"ENV1", "RMSrc", "ALERT! Couldn't find MapSrc objectb"},
                             Limit{"ENV2", "RMSrc", "ALERT! Couldn't find MapSrc objectc"},
                             Limit{"ENV1", "LMSrc", "ALERT! Couldn't find MapSrc objectf"},
                             Limit{"ENV2", "LMSrc", "ALERT! Couldn't find MapSrc objectg"}}) {
    if (!(r = record(limit.module, limit.parameter))) return missing(limit.message);
    r->maxValue = cv2;
  }
}

// Goes through the virtual loadDefaultState(), so a subclass that overrides it to load nothing
// changes this call as well.
void Trommelux_AudioMan::reloadState() { loadDefaultState(); }

bool Trommelux_AudioMan::readsStatesOf(const char* productName) const {
  // Null answers false and the match is case-sensitive. productLayout() writes this same name into
  // the "#AM=" header of the default text, so the two must stay in step.
  return productName && std::strcmp(productName, "Vendrak") == 0;
}

void Trommelux_AudioMan::loadDefaultState() {
  if (!isProduct()) return;
  const std::string_view text = Trommelux::defaultStateText();
  // The text has no terminator, so its length must be passed along with the pointer.
  setStateInfo(text.data(), std::int32_t(text.size()), 0);
}
