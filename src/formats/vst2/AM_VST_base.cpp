/*
 * Answers a VST2 host's calls on behalf of one engine, which it creates, owns and deletes. For
 * each audio block it writes the host's channel pointers and transport into the engine's process
 * info, lets the engine render, and silences what was not rendered. Host parameters are mapped to
 * the engine's records and scaled between 0..1 and plain values; state passes as one chunk of
 * text. Changes made off the editor's thread are only marked or posted: dispatcher delivers names
 * on the host's side, and the editor's timer step collects parameters. An effect without an engine
 * still answers the host with placeholder texts and zeros.
 */
#include "AM_VST_base.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_DenormalScope.h"
#include "AM_FieldText.h"
#include "AM_Format.h"
#include "AM_OutputSilence.h"
#include "AM_ParameterAccess.h"
#include "AM_PluginLocation.h"
#include "AM_ProcessInfo.h"
#include "AM_ShortNames.h"
#include "AM_VST_Chunk.h"
#include "AM_VST_View_Interface.h"
#include "AM_ValueNames.h"
#include "ParameterInfo.h"

using namespace vst2;
using AM_STD::debugPrintf;

namespace {

// The host's process level as a render mode: offline 1, real time 0, unknown -1.
std::int32_t renderModeForLevel(VstInt32 level) {
  if (level == kVstProcessLevelOffline) return 1;
  // In VST2 the levels below offline are user, real time and prefetch, and all three count as real
  // time here. Zero, a negative or a number above offline tells nothing usable and gives -1.
  if (level > kVstProcessLevelOffline || level <= 0) return -1;
  return 0;
}

}  // namespace

// --- construction and destruction ------------------------------------------------------------

AM_VST_base::AM_VST_base(audioMasterCallback audioMaster, EngineFactory createEngine,
                         std::uint32_t pluginId)
    : AudioEffectX(audioMaster, 1, 0) {
  bool forceStereo = false;
  const auto file = AM_Platform::pluginLocation().moduleFile();
  if (file) {
    // The library's file name chooses the layout: a module with "_2io" in its name gets stereo
    // busses from setUpBusLayout, whatever channelsPerBus says.
    if (file->filename().string().find("_2io") != std::string::npos) {
      debugPrintf("Force Stereo");
      forceStereo = true;
    }
  } else {
    debugPrintf(
        "Error! could not get location of .so. This might cause problems when trying to load the "
        "GUI!");
  }

  debugPrintf("preset=%s", mProgramName);
  debugPrintf("Setting plugin's unique ID to %d", std::int32_t(pluginId));
  setUniqueID(VstInt32(pluginId));

  // The factory may be null or answer null. The effect then stays without an engine, and the
  // host-facing methods test for that before they use it.
  mEngine = createEngine ? createEngine(pluginId) : nullptr;
  if (mEngine) {
    // Only a first setting: even an offline level starts as 0 here. mRecheckRenderMode is raised
    // below, so the first rendered block asks the host again and corrects it.
    if (!hasHost() || getCurrentProcessLevel() < 1) {
      debugPrintf("AM_VST_base getCurrentProcessLevel() < 1");
      mEngine->setRenderMode(-1);
    } else {
      mEngine->setRenderMode(0);
    }
    takeHostName();
    mEngine->setPluginAPI("VST2");
    mEngine->engage();
    ProcessDescription& description = mEngine->getProcessDescription();
    // The engine knows the host's name from takeHostName above. The description is changed in
    // place and before setUpBusLayout, which works out the number of inputs from it: no busses, no
    // inputs.
    if (mInstrument && std::strcmp(mEngine->getHostName(), "Digital Performer") == 0) {
      debugPrintf("fix for Digital Performer VST2 (no inputs)");
      description.inputBusses = 0;
    }
    // The host counts only the automatable parameters, while the changed set is marked by internal
    // number and so needs room for all of them.
    setNumParameters(mEngine->getNumParameters(true));
    mChangedParameters.resize(mEngine->getNumAllParameters());
    setVersion(description.versionCode);
  }
  if (hasHost()) setUpBusLayout(forceStereo);

  mRecheckRenderMode.store(true);
  if (mEngine) {
    // Notices are let in only now, when the changed set has its size and the busses are set;
    // hostCallback uses the one and may ask the host to reread the other.
    mEngine->setHostCallback(&AM_VST_base::engineNotice, this);
    mKeyPressedIndex = mEngine->getParameterID("VCC", "KeyP");
    // An answer of 0 or below counts as not found, so the "MIDI" module is asked when "VCC" has no
    // such parameter.
    if (mKeyPressedIndex <= 0) mKeyPressedIndex = mEngine->getParameterID("MIDI", "KeyP");
  }
}

AM_VST_base::~AM_VST_base() {
  debugPrintf("AM_VST_base::~AM_VST_base ()");
  setEditor(nullptr);
  if (mEngine) {
    // The engine is cut off before anything else: its notices stop and its timer procedures are
    // awaited, and only then is it deleted.
    detachEngine();
    // A count of 1 means that this is the last instance, so the MIDI settings are saved when the
    // last one goes, and before its engine is deleted.
    if (mEngine->getInstanceCount() == 1) mEngine->saveMidiSettings();
    delete mEngine;
    mEngine = nullptr;
  }
  debugPrintf("done AM_VST_base::~AM_VST_base () %s", "Trommelux");
}

void AM_VST_base::detachEngine() {
  // A second call does nothing, so the destructor can call this whether or not the engine was
  // detached earlier.
  if (!mEngine || mEngineDetached) return;
  mEngineDetached = true;
  // No notice may reach this object while its parts go.
  mEngine->setHostCallback(nullptr, nullptr);
  mEngine->shutdown();
  mEngine->awaitTimerProcedures();
}

// The engine calls a plain function with a user pointer; that pointer is the effect itself, as
// registered in the constructor. A null pointer is ignored.
void AM_VST_base::engineNotice(std::int32_t type, std::uint32_t value, void* user) {
  if (auto* self = static_cast<AM_VST_base*>(user)) self->hostCallback(type, value);
}

void AM_VST_base::takeHostName() {
  char name[kTextScratchSize] = {};
  // When there is a host, only its own answer is used: if it gives no product name, none is set,
  // and the executable's name is not tried.
  if (hasHost()) {
    if (getHostProductString(name)) mEngine->setHostName(name);
    return;
  }
  const auto executable = AM_Platform::processExecutableFile();
  if (!executable) return;
  // The name is cut at its last ".exe", along with whatever follows: "Player.exe" gives "Player",
  // and a name without it stays whole.
  std::string stem = executable->filename().string();
  if (const auto dot = stem.rfind(".exe"); dot != std::string::npos) stem.resize(dot);
  if (stem.size() > 255) stem.resize(255);
  mEngine->setHostName(stem.c_str());
}

// --- bus layout and speaker arrangements ------------------------------------------------------

void AM_VST_base::ArrangementDeleter::operator()(VstSpeakerArrangement* arrangement) const {
  // The records come from calloc in makeArrangement, so free is the release that matches.
  std::free(arrangement);
}

AM_VST_base::Arrangement AM_VST_base::makeArrangement(std::int32_t type, std::int32_t channels) {
  channels = std::max(channels, 0);
  // Never below the declared record (eight speakers): writing a field through a record of
  // fewer bytes than its type is undefined, whatever numChannels says.
  auto* record = static_cast<VstSpeakerArrangement*>(
      std::calloc(1, std::max(sizeof(VstSpeakerArrangement), speakerArrangementSize(channels))));
  // A failed allocation gives an empty pointer, which arrangementChannels counts as 0 channels.
  // Otherwise calloc has zeroed the record, so speakers nobody fills in read as zeros.
  if (!record) return nullptr;
  record->type = type;
  record->numChannels = channels;
  return Arrangement(record);
}

AM_VST_base::Arrangement AM_VST_base::copyArrangement(const VstSpeakerArrangement& source) {
  // The copy takes its size from its own count, which makeArrangement keeps at 0 or more, so a
  // negative numChannels copies no speakers. The source must really hold as many speaker records
  // as its count says.
  Arrangement copy = makeArrangement(source.type, source.numChannels);
  if (copy && copy->numChannels > 0)
    std::memcpy(copy->speakers, source.speakers,
                std::size_t(copy->numChannels) * sizeof(VstSpeakerProperties));
  return copy;
}

std::int32_t AM_VST_base::standardArrangementType(std::int32_t channels) {
  switch (channels) {
    case 1:
      return kSpeakerArrMono;
    case 2:
      return kSpeakerArrStereo;
    case 3:
      return kSpeakerArr30Music;
    case 4:
      return kSpeakerArr40Music;
    case 5:
      return kSpeakerArr50;
    case 6:
      return kSpeakerArr51;
    case 7:
      return kSpeakerArr70Music;
    case 8:
      return kSpeakerArr71Music;
    default:
      // 9 to 11 channels give the 8.1 type, 12 and more the 10.2 type, and 0 or a negative count
      // the empty one.
      return channels >= 12 ? kSpeakerArr102 : channels > 8 ? kSpeakerArr81Music : kSpeakerArrEmpty;
  }
}

std::int32_t AM_VST_base::arrangementChannels(const Arrangement& arrangement) const {
  return arrangement ? std::max(arrangement->numChannels, 0) : 0;
}

void AM_VST_base::setUpBusLayout(bool forceStereo) {
  // Without an engine the counts come from a default-made description, and the stereo branch below
  // is taken.
  ProcessDescription fallback;
  const ProcessDescription& d = mEngine ? mEngine->getProcessDescription() : fallback;
  const std::int32_t I = d.inputBusses, O = d.outputBusses, C = d.channelsPerBus;
  debugPrintf("ProcessDescription->inputBusses = %d", I);
  if (forceStereo || C == 2 || !mEngine) {
    setNumInputs(2 * I);
    if (I > 0) mInputArrangement = makeArrangement(kSpeakerArrStereo, 2 * I);
    setNumOutputs(2 * O);
    mOutputArrangement = makeArrangement(kSpeakerArrStereo, 2);
  } else {
    // With 6 channels per bus, 2 input busses and 1 output bus, the host gets 12 inputs and 6
    // outputs. The input arrangement then spans all 12 channels, the output arrangement one bus of
    // 6.
    setNumInputs(C * I);
    setNumOutputs(C * O);
    if (C < 2) {
      if (I > 0) mInputArrangement = makeArrangement(kSpeakerArrStereo, 2 * I);
      mOutputArrangement = makeArrangement(kSpeakerArrStereo, 2);
    } else {
      std::int32_t type = kSpeakerArrEmpty;
      if (C == 6 || C == 8)
        type = kSpeakerArr51;
      else
        debugPrintf("WRONG NUMBER OF CHANNELS - FLEASE PIX!");
      if (I > 0) mInputArrangement = makeArrangement(type, C * I);
      mOutputArrangement = makeArrangement(type, C);
    }
  }
  canProcessReplacing(true);
  // Tells the host to save and restore through getChunk and setChunk instead of storing a list of
  // parameter values.
  programsAreChunks(true);
  isSynth(mInstrument);
  noSoundInStop(false);
  // The latency known now; when the engine changes it later, hostCallback sends the new figure.
  setInitialDelay(d.latencySamples);
  debugPrintf("LATENCY %s:%d", d.displayName, d.latencySamples);
}

bool AM_VST_base::setSpeakerArrangement(VstSpeakerArrangement* input,
                                        VstSpeakerArrangement* output) {
  if (!mEngine) return true;
  if (!input || !output) return false;
  // From now on fillChannelPointers maps channels by the stored arrangements instead of the fixed
  // stereo pairs. The mark is set even when the request is then turned down.
  mSurroundAware.store(true);
  const ProcessDescription& d = mEngine->getProcessDescription();
  const std::int32_t C = d.channelsPerBus;
  debugPrintf(
      "AM_VST_base::setSpeakerArrangement, pluginInput->numChannels = %d, "
      "ProcessDescription->channelsPerBus * ProcessDescription->inputBusses = %d",
      input->numChannels, C * d.inputBusses);
  bool accepted = true;
  // The input may span all input busses, the output just one. With 2 stereo input busses the limit
  // is 4: a request for 4 is copied as it is, while one for 6 is replaced by a stereo arrangement
  // and answered with false. The host can then read what was kept through getSpeakerArrangement.
  if (input->numChannels > d.inputBusses * C) {
    mInputArrangement = makeArrangement(standardArrangementType(C), C);
    accepted = false;
  } else {
    mInputArrangement = copyArrangement(*input);
  }
  if (output->numChannels > C) {
    mOutputArrangement = makeArrangement(standardArrangementType(C), C);
    accepted = false;
  } else {
    mOutputArrangement = copyArrangement(*output);
  }
  debugPrintf(
      "resulting in SpeakerArrangement plugInput->numChannels %d - plugOutput->numChannels %d",
      arrangementChannels(mInputArrangement), arrangementChannels(mOutputArrangement));
  return accepted;
}

bool AM_VST_base::getSpeakerArrangement(VstSpeakerArrangement** input,
                                        VstSpeakerArrangement** output) {
  // The host gets pointers to records that the effect still owns. The next setSpeakerArrangement
  // replaces them, so they are good only until then; the input pointer is null when no input
  // arrangement was made.
  if (input) *input = mInputArrangement.get();
  if (output) *output = mOutputArrangement.get();
  mSurroundAware.store(true);
  return true;
}

namespace {
bool pinProperties(const ProcessDescription& d, std::int32_t index, bool input,
                   VstPinProperties* properties) {
  const std::int32_t I = d.inputBusses, O = d.outputBusses, C = d.channelsPerBus;
  // The limit follows the direction: 2 stereo input busses have pins 0 to 3, 1 stereo output bus
  // has pins 0 and 1.
  if (index < 0 || index >= (input ? I : O) * C) return false;
  // A null record makes this a plain question whether the pin exists.
  if (!properties) return true;
  char label[kVstMaxLabelLen + 64];
  // With stereo busses, pins 0 and 1 belong to the first input bus, so pin 2 opens the second, the
  // sidechain. In the other labels inputs count from 0 and outputs from 1.
  if (input && I == 2 && O == 1 && index == 2)
    std::snprintf(label, sizeof label, "%s External Sidechain", d.productName);
  else if (input)
    std::snprintf(label, sizeof label, "%s-In%d", d.productName, index);
  else
    std::snprintf(label, sizeof label, "%s-Out%d", d.productName, index + 1);
  AM_STD::copyTextToField(properties->label, sizeof properties->label, label);
  std::memset(properties->shortLabel, 0, sizeof properties->shortLabel);
  // At most 6 bytes of the product name are kept, which leaves room for the pin's character and
  // the ending zero. The strnlen guards against a name that fills its field without a zero.
  const std::size_t kept = AM_STD::utf8CutLength(
      std::string_view(d.productName, ::strnlen(d.productName, sizeof d.productName)), 6);
  std::memcpy(properties->shortLabel, d.productName, kept);
  properties->shortLabel[kept] = char((input ? '0' : '1') + index);
  properties->flags = kVstPinIsActive | (C != 1 ? kVstPinIsStereo : 0);
  return true;
}
}  // namespace

bool AM_VST_base::getInputProperties(VstInt32 index, VstPinProperties* properties) {
  if (!mEngine) return true;
  return pinProperties(mEngine->getProcessDescription(), index, true, properties);
}

bool AM_VST_base::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
  if (!mEngine) return true;
  return pinProperties(mEngine->getProcessDescription(), index, false, properties);
}

// --- rendering -------------------------------------------------------------------------------

void AM_VST_base::processReplacing(float** inputs, float** outputs, VstInt32 frames) {
  processReplacing12001(inputs, outputs, frames);
}

void AM_VST_base::processDoubleReplacing(double** inputs, double** outputs, VstInt32 frames) {
  (void)inputs;
  (void)outputs;
  (void)frames;
}

void AM_VST_base::process(float** inputs, float** outputs, VstInt32 frames) {
  processReplacing12001(inputs, outputs, frames);
}

std::int32_t AM_VST_base::renderModeFromHost() {
  return renderModeForLevel(getCurrentProcessLevel());
}

void AM_VST_base::processReplacing12001(float** inputs, float** outputs, std::int32_t frames) {
  enterAudioCall();
  // Counted before any early return, so a block that is not rendered counts too. setChunk uses the
  // count to tell a project being loaded from a preset chosen later.
  mProcessCount.fetch_add(1, std::memory_order_relaxed);
  if (!mEngine || frames <= 0 || !outputs) return;
  AM_ProcessInfo* info = mEngine->getProcessInfo();
  if (!info) return;
  AM_STD::RealtimeThreadScope realtime;
  // The exchange clears the request, so in real time the host is asked only once after each
  // resume, suspend, start or stop. While the mode is offline it is asked on every block, so that
  // the way back to real time is not missed.
  if (mRecheckRenderMode.exchange(false) || mEngine->getRenderMode() == 1)
    mEngine->setRenderMode(renderModeFromHost());
  AM_STD::DenormalScope flush;

  const ProcessDescription& d = mEngine->getProcessDescription();
  std::int32_t inputBusses = 0;
  // An instrument keeps 0 input busses here, so its input pointers stay null even if the host
  // passes some. For an effect, a 4-channel arrangement over stereo busses gives 4 / 2 = 2 busses.
  if (!mInstrument && d.channelsPerBus > 0)
    inputBusses = arrangementChannels(mInputArrangement) / d.channelsPerBus;
  // The engine takes its buffers and its song position from the process info, so both must be
  // filled in before process(); the silencing can only follow it.
  fillChannelPointers(inputs, outputs, inputBusses);
  fillTransport(frames);
  mEngine->process();
  AM_Formats::silenceUnrenderedOutputs(outputs, std::max(mEffect.numOutputs, 0), frames, *info, d);
}

void AM_VST_base::fillChannelPointers(float** inputs, float** outputs, std::int32_t B) {
  AM_ProcessInfo& info = *mEngine->getProcessInfo();
  // The host hands exactly numInputs and numOutputs channel pointers, whatever an arrangement
  // says, so no more are read.
  const std::int32_t hostInputs = inputs ? std::max(mEffect.numInputs, 0) : 0;
  const std::int32_t hostOutputs = std::max(mEffect.numOutputs, 0);
  // A channel past the host's count gives null instead of a read beyond the end of the host's
  // array.
  auto hostInput = [&](std::int32_t i) { return i < hostInputs ? inputs[i] : nullptr; };
  auto hostOutput = [&](std::int32_t i) { return i < hostOutputs ? outputs[i] : nullptr; };
  // Cleared on every block, so a channel the host no longer supplies cannot keep a pointer into an
  // earlier block's buffers.
  std::fill(std::begin(info.inputs), std::end(info.inputs), nullptr);
  std::fill(std::begin(info.sideChains), std::end(info.sideChains), nullptr);
  std::fill(std::begin(info.outputs), std::end(info.outputs), nullptr);

  if (mSurroundAware.load(std::memory_order_relaxed)) {
    const std::int32_t inChannels = std::min(arrangementChannels(mInputArrangement), 16);
    const std::int32_t outChannels = std::min(arrangementChannels(mOutputArrangement), 16);
    // Shared by all instances in the process: only the first block that comes this way writes the
    // log lines, so the audio thread does not print on every block.
    static std::atomic<bool> logged{false};
    const bool log = !logged.exchange(true);
    if (log) {
      debugPrintf("SurroundAware! numInputBusses = %d", B);
      debugPrintf("plugOutput->numChannels = %d", outChannels);
    }
    if (B > 0) {
      // 4 channels over 2 busses give 2 per bus: host channels 0 and 1 become inputs 0 and 1, and
      // channels 2 and 3 become side chains 0 and 1.
      const std::int32_t perBus = inChannels / B;
      for (std::int32_t i = 0; i < 16; ++i) {
        if (i < perBus)
          info.inputs[i] = hostInput(i);
        else if (i < inChannels)
          info.sideChains[i - perBus] = hostInput(i);
      }
      // Two mono busses: channel 0 is the input and channel 1 the side chain. Each pointer is
      // doubled, so the engine finds a left and a right channel that share one buffer.
      if (inChannels == 2 && B == 2) {
        info.inputs[1] = info.inputs[0];
        info.sideChains[1] = info.sideChains[0];
      }
      if (log) {
        debugPrintf("VST2ProcessReplacing(): numInputBusses = %d, numChannels = %d", B, inChannels);
        if (inChannels == 4 && B == 2) debugPrintf("yo, stereo input + stereo sidechain");
        if (inChannels == 2 && B == 1)
          debugPrintf("hm, stereo input.. and nothing else.. thanks host.");
      }
    } else if (log) {
      debugPrintf(
          "ERROR?: SurroundAware but busses == 0? not sure we cover that case at the moment?");
    }
    for (std::int32_t i = 0; i < outChannels; ++i) info.outputs[i] = hostOutput(i);
    // With a mono output both of the engine's channels point at the host's single buffer, so the
    // second one is not null.
    if (outChannels == 1) info.outputs[1] = info.outputs[0];
  } else {
    if (B > 0) {
      info.inputs[0] = hostInput(0);
      info.inputs[1] = hostInput(1);
      // The side chain is connected only when the host really supplies a third channel. With
      // exactly three, the second side chain pointer stays null.
      if (B > 1 && hostInput(2)) {
        info.sideChains[0] = hostInput(2);
        info.sideChains[1] = hostInput(3);
      }
    }
    info.outputs[0] = hostOutput(0);
    info.outputs[1] = hostOutput(1);
  }
}

void AM_VST_base::fillTransport(std::int32_t frames) {
  AM_ProcessInfo& info = *mEngine->getProcessInfo();
  double ppq = 0.0, tempo = 120.0, barStart = 0.0;
  std::int32_t numerator = 4, denominator = 4;
  bool playing = false;
  // Without a time record the block runs on the defaults above: stopped at position 0, 120 beats
  // per minute, 4/4. The cycle fields are then not written.
  if (const VstTimeInfo* time = getTimeInfo(kTimeInfoFilter)) {
    if (time->flags & kVstTransportChanged) mEngine->raiseTransportChangedFlag();
    info.cycleStart = time->cycleStartPos;
    info.cycleEnd = time->cycleEndPos;
    info.cycleActive = (time->flags & kVstTransportCycleActive) ? 1 : 0;
    ppq = time->ppqPos;
    tempo = time->tempo;
    barStart = time->barStartPos;
    numerator = time->timeSigNumerator;
    denominator = time->timeSigDenominator;
    playing = (time->flags & kVstTransportPlaying) != 0;
  }
  // A host without a time signature sends zeros; a bar has no length then, so count 4/4.
  if (numerator <= 0 || denominator <= 0) numerator = denominator = 4;
  if (!std::isfinite(ppq)) ppq = 0.0;
  if (!std::isfinite(barStart)) barStart = 0.0;
  // The negated test also catches a non-number, because every comparison with one is false;
  // infinity needs the second test.
  if (!(tempo > 0.0) || !std::isfinite(tempo)) tempo = 120.0;
  // A bar's length in quarter notes: 4/4 gives 4, 6/8 gives 6 * 4 / 8 = 3, and 7/8 gives 3.5.
  info.quartersPerBar = float(numerator) * 4.f / float(denominator);
  info.tempo = tempo;
  info.blockFrames = frames;
  info.setCurrentQuarter(ppq, barStart, playing ? 1 : 0);
  info.barStart = barStart;
}

// --- MIDI ------------------------------------------------------------------------------------

VstInt32 AM_VST_base::processEvents(VstEvents* events) {
  enterAudioCall();
  if (!events || !mEngine) return 1;
  AM_STD::RealtimeThreadScope realtime;
  // The record declares two entries; a host's list has numEvents of them.
  VstEvent* const* list = events->events;
  for (VstInt32 i = 0; i < events->numEvents; ++i) {
    const VstEvent* event = list[i];
    // The type must be tested before the cast below: the list may hold events of other kinds,
    // whose bytes are laid out differently, and empty entries.
    if (!event || event->type != kVstMidiType) continue;
    decodeMidiEvent(*reinterpret_cast<const VstMidiEvent*>(event));
  }
  return 1;
}

void AM_VST_base::decodeMidiEvent(const VstMidiEvent& event) {
  // The bytes are made unsigned first: as a signed char a status such as 0x90 would be negative.
  // The mask on the data bytes keeps them within 0 to 127.
  const std::uint8_t status = std::uint8_t(event.midiData[0]);
  const std::uint8_t d1 = std::uint8_t(event.midiData[1]) & 0x7F;
  const std::uint8_t d2 = std::uint8_t(event.midiData[2]) & 0x7F;
  const std::int32_t channel = status & 0x0F;
  const std::int32_t frame = event.deltaFrames;
  switch (status & 0xF0) {
    case 0x80:
      // A note-off becomes a note event with velocity 0, exactly what a note-on with velocity 0
      // gives below, as MIDI prescribes. The release velocity in d2 is not passed on.
      mEngine->addMidiEvent(0, channel, float(d1), 0.f, frame);
      break;
    case 0x90:
      mEngine->addMidiEvent(0, channel, float(d1), float(d2), frame);
      break;
    case 0xA0:
      mEngine->addMidiEvent(4, channel, float(d1), float(d2) / 127.f, frame);
      break;
    case 0xB0:
      mEngine->handleMidiController(std::uint8_t(channel), d1, d2, frame);
      break;
    case 0xC0: {
      // The name and the host's refresh wait for the host's thread; the program's values reach
      // the editor's controls at its next timer step.
      char name[kProgramNameSize] = {};
      // Only a program the engine accepts is announced; otherwise the old name and the controls
      // stay as they are.
      if (mEngine->setMidiProgram(d1, name, sizeof name)) {
        mPendingProgramName.post(name);
        mChangedParameters.markAll();
      }
      break;
    }
    case 0xD0:
      // The same event type as the key pressure above, with -1 in place of a key because the
      // pressure holds for the whole channel. This message has one data byte, so the amount is in
      // d1.
      mEngine->addMidiEvent(4, channel, -1.f, float(d1) / 127.f, frame);
      break;
    case 0xE0:
      // The two 7-bit halves form a number from 0 to 16383 with its centre at 8192. Data bytes 0
      // and 64 give 0, both 0 give -1, and both 127 give 8191 / 8192, just under 1.
      mEngine->addMidiEvent(2, channel, 0.f, float(((d2 << 7) | d1) - 8192) / 8192.f, frame);
      break;
    default:
      break;
  }
}

// --- parameters ------------------------------------------------------------------------------

void AM_VST_base::setParameter(VstInt32 index, float value) {
  if (!mEngine) return;
  const MappedIndex mapped = mapIndex(index);
  const ParameterInfo* record = mEngine->getParameterInfo(mapped.index, mapped.automatable);
  // A non-number is refused here because std::clamp would let it through.
  if (!record || !std::isfinite(value)) return;
  // Host values outside 0..1 would put plain values outside the parameter's range.
  value = std::clamp(value, 0.f, 1.f);
  float plain = record->minValue + (record->maxValue - record->minValue) * value;
  const std::uint32_t kind = valueKind(record->valueType);
  // Whole-number kinds are rounded to the nearest step, halves upward: on a range of 0 to 3, a
  // host value of 0.5 gives 1.5 and so 2.
  if (kind == k_int || kind == k_target) plain = std::floor(plain + 0.5f);
  // The record's ParamID is the internal number, so the call no longer uses the host's numbering
  // and passes false.
  mEngine->setParameterValue(record->ParamID, plain, false);
  noteParameterChanged(record->ParamID);
}

float AM_VST_base::getParameter(VstInt32 index) {
  if (!mEngine) return 0.f;
  const MappedIndex mapped = mapIndex(index);
  // Normalised and clamped: a parameter whose range is one value reads 0, never its minimum.
  return mEngine->getParameterValueNormalized(mapped.index, mapped.automatable);
}

void AM_VST_base::getParameterName(VstInt32 index, char* text) {
  if (!mEngine) {
    std::strcpy(text, "empty");
    return;
  }
  const MappedIndex mapped = mapIndex(index);
  const ParameterInfo* record = mEngine->getParameterInfo(mapped.index, mapped.automatable);
  if (!record) return;
  const AM_ModuleDescription* module = mEngine->getModuleInfo(record->moduleID);
  const char* moduleName = module ? module->idText : "";
  char name[kTextScratchSize];
  std::snprintf(name, sizeof name, "%.31s: %.59s", moduleName, record->longName);
  // A text too long for the host's field is built again from the short name instead of losing the
  // end of the long one; the copy below still limits the result.
  if (std::strlen(name) > kParamNameSize - 1)
    std::snprintf(name, sizeof name, "%.31s: %.31s", moduleName, record->shortName);
  AM_STD::copyTextToField(text, kParamNameSize, name);
}

void AM_VST_base::getParameterLabel(VstInt32 index, char* label) {
  const ParameterInfo* record = nullptr;
  if (mEngine) {
    const MappedIndex mapped = mapIndex(index);
    record = mEngine->getParameterInfo(mapped.index, mapped.automatable);
  }
  if (!record) {
    debugPrintf("Warning: AM_VST_base::getParameterLabel paramInfo is null. That's unexpected!");
    std::strcpy(label, "unit");
    return;
  }
  const char* unit = "";
  // The record's own unit comes first. Without one, a range of 0 to 100 or -100 to 100 is shown as
  // a percentage, and any other range has no unit.
  if (record->unitText[0])
    unit = record->unitText;
  else if ((record->minValue == 0.f || record->minValue == -100.f) && record->maxValue == 100.f)
    unit = "%";
  AM_STD::copyTextToField(label, kVstMaxParamStrLen,
                          std::string_view(unit, ::strnlen(unit, sizeof record->unitText)));
}

void AM_VST_base::getParameterDisplay(VstInt32 index, char* text) {
  if (!mEngine) {
    std::strcpy(text, "empty");
    return;
  }
  const MappedIndex mapped = mapIndex(index);
  const float value = mEngine->getParameterValue(mapped.index, mapped.automatable);
  const ParameterInfo* record = mEngine->getParameterInfo(mapped.index, mapped.automatable);
  if (record && valueKind(record->valueType) == k_int) {
    // The host keeps 7 characters: each name as a text that no other value of the parameter
    // shows too.
    const std::vector<std::string> names = shortValueNames(mapped);
    // The names are counted from the parameter's minimum: with a minimum of 3, the value 5 shows
    // names[2]. A position outside the list falls through to the number below.
    const float position = std::trunc(value - record->minValue);
    if (position >= 0.f && position < float(names.size())) {
      AM_STD::copyTextToField(text, kVstMaxParamStrLen, names[std::size_t(position)]);
      return;
    }
  }
  // The same text in every locale, as string2parameter reads it.
  char number[AM_STD::kFixedTextRoom + 1];
  // fixedToText answers the length it wrote and the ending zero is set here, which is what the
  // extra byte in the buffer is for.
  number[AM_STD::fixedToText(number, double(value), 2)] = 0;
  AM_STD::copyTextToField(text, kVstMaxParamStrLen, number);
}

std::vector<std::string> AM_VST_base::shortValueNames(const MappedIndex& mapped) const {
  ValueNameView names;
  const std::int32_t count = mEngine->getValueStrings(mapped.index, names, mapped.automatable);
  std::vector<std::string_view> full;
  for (std::int32_t i = 0; i < count; ++i) {
    const char* name = names.name(i);
    // A missing name still takes a place, as an empty text, because a name's position in the list
    // stands for its value.
    full.emplace_back(name ? name : "", name ? ::strnlen(name, sizeof(ValueName)) : 0);
  }
  // One byte of the host's field is left for the ending zero. The display and string2parameter
  // both use this list, so a text that was shown finds its way back to the same value.
  return AM_Formats::distinctShortNames(full, kVstMaxParamStrLen - 1);
}

bool AM_VST_base::string2parameter(VstInt32 index, char* text) {
  if (!mEngine || !text) return false;
  const MappedIndex mapped = mapIndex(index);
  const ParameterInfo* record = mEngine->getParameterInfo(mapped.index, mapped.automatable);
  if (!record) return false;
  float value = 0.f;
  // A text the host got from getParameterDisplay first, then what the engine reads.
  const std::vector<std::string> shown =
      valueKind(record->valueType) == k_int ? shortValueNames(mapped) : std::vector<std::string>();
  // For kinds other than k_int the list is empty, so the search fails and the engine reads the
  // text. A match turns its position into a value: the third name of a parameter that starts at 1
  // gives 1 + 2 = 3.
  const auto at = std::find(shown.begin(), shown.end(), std::string_view(text));
  if (at != shown.end())
    value = record->minValue + float(at - shown.begin());
  else if (!mEngine->getValueForText(mapped.index, text, value, mapped.automatable))
    return false;
  // The engine may read a number outside the range from a typed text, so the value is limited
  // before it is set.
  mEngine->setParameterValue(record->ParamID, std::clamp(value, record->minValue, record->maxValue),
                             false);
  noteParameterChanged(record->ParamID);
  return true;
}

// --- programs --------------------------------------------------------------------------------

void AM_VST_base::setProgram(VstInt32 program) { AudioEffectX::setProgram(program); }

void AM_VST_base::setProgramNameInternal(const char* name) {
  // Sets the name and refreshes the host but leaves the editor's view alone; a caller that wants
  // the view to know must tell it, as setProgramName does.
  AM_STD::copyTextToField(mProgramName, sizeof mProgramName, name);
  updateDisplay();
}

void AM_VST_base::setProgramName(char* name) {
  // An unchanged name ends here, so a host that answers updateDisplay by sending the same name
  // back starts no second round.
  if (!name || std::strncmp(name, mProgramName, sizeof mProgramName) == 0) return;
  setProgramNameInternal(name);
  if (AM_VST_View_Interface* view = viewOnThisThread()) view->programNameChanged(mProgramName);
}

AM_VST_View_Interface* AM_VST_base::viewOnThisThread() const {
  // Gives the view only to the thread that attached it and null to all others, which must leave
  // their changes to be picked up later.
  return std::this_thread::get_id() == mEditorThread.load(std::memory_order_acquire) ? mEditorView
                                                                                     : nullptr;
}

void AM_VST_base::getProgramName(char* name) {
  const std::size_t length = std::strlen(mProgramName);
  if (length <= kVstMaxProgNameLen - 1) {
    std::memcpy(name, mProgramName, length + 1);
  } else {
    // 20 bytes of the name (whole characters), then "..." within the host's 24 bytes.
    AM_STD::copyTextToField(name, 21, mProgramName);
    std::strcat(name, "...");
  }
  // Only the host's copy is changed, mProgramName keeps the byte. The cast is needed because,
  // where char is signed, the byte would compare as a negative number and never equal 0xAB.
  if (mEngine && std::strcmp(mEngine->getHostName(), "Tracktion") == 0)
    for (char* c = name; *c; ++c)
      if (static_cast<unsigned char>(*c) == 0xAB) *c = '_';
}

bool AM_VST_base::getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) {
  (void)category;
  (void)index;
  // The effect has a single program, so every category and index gets its name.
  getProgramName(text);
  return true;
}

// --- state chunk -----------------------------------------------------------------------------

VstInt32 AM_VST_base::getChunk(void** data, bool isPreset) {
  if (!mEngine || !data) return 0;
  std::int32_t length = 0;
  // Only the whole-bank form carries a header, made from the program name as the host sees it, cut
  // to 23 bytes when it is longer.
  if (isPreset) {
    mChunk = mEngine->getStateInfo(length, 0, nullptr);
  } else {
    char name[kTextScratchSize] = {};
    getProgramName(name);
    mChunk = mEngine->getStateInfo(length, 1, mEngine->hostStateHeader(name).c_str());
  }
  // The host reads the data after this call returns, so mChunk keeps the text alive. The next
  // getChunk replaces it, and the earlier pointer is then no longer valid.
  if (!mChunk || length <= 0) {
    *data = nullptr;
    return 0;
  }
  *data = const_cast<char*>(mChunk->data());
  // The smaller of the two lengths, so the host is never told of more bytes than the text holds.
  return std::min<VstInt32>(length, VstInt32(mChunk->size()));
}

VstInt32 AM_VST_base::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
  (void)isPreset;
  if (!mEngine) return 0;
  // Too short to be a state: ignored without reading a byte of it.
  if (!data || byteSize <= 8) return 1;
  // A state handed over before the second block is the host's project, however long the host
  // took to load it: locked parameters, the look and the controller assignments too.
  const bool inSong = processCount() < 2;

  const char* text = static_cast<const char*>(data);
  // The engine checks the whole text before it changes anything; the program name follows only
  // a state it took, so a refused chunk leaves the instance as it was. Hosts ignore the answer.
  const std::string cut = mEngine->checkHostState(text, std::size_t(byteSize));
  // An empty answer means the state was accepted; any other text is the reason for the refusal and
  // goes to the log.
  if (!cut.empty()) {
    debugPrintf("setChunk refused the state: %s", cut.c_str());
    return 1;
  }
  if (!mEngine->setStateInfo(text, byteSize, inSong ? 1 : 0)) return 1;
  // The state's chunks (curves, tables) come without a notice each: the editor's controls take
  // every value at its next timer step.
  mChangedParameters.markAll();
  std::string name;
  const bool hasProgramLine = programNameFromChunk(text, std::size_t(byteSize), name);
  if (hasProgramLine) {
    std::string copy = name;
    setProgramName(copy.data());
    // setProgramName returns early for a name already in use, and the values have changed all the
    // same, so the refresh is asked for here in any case.
    updateDisplay();
  }
  if (AM_VST_View_Interface* view = viewOnThisThread()) {
    view->presentPresetChanged();
    // For the same reason the view is told the name here too: after an early return setProgramName
    // has not told it.
    if (hasProgramLine) {
      if (name == "...")
        debugPrintf("Program Name is ...");
      else
        view->programNameChanged(name.c_str());
    }
  } else if (hasProgramLine && name == "...") {
    debugPrintf("Program Name is ...");
  }
  return 1;
}

// --- names and capabilities -------------------------------------------------------------------

bool AM_VST_base::getEffectName(char* name) {
  AM_STD::copyTextToField(name, kVstMaxEffectNameLen,
                          mEngine ? mEngine->getProcessDescription().productName : "empty fx");
  return true;
}

bool AM_VST_base::getProductString(char* text) {
  AM_STD::copyTextToField(text, kVstMaxProductStrLen,
                          mEngine ? mEngine->getProcessDescription().displayName : "empty fx");
  return true;
}

bool AM_VST_base::getVendorString(char* text) {
  if (!mEngine) {
    std::strcpy(text, "Qorv fx");
    return true;
  }
  debugPrintf("AM_VST_base::getVendorString (char* text)");
  AM_STD::copyTextToField(text, kVstMaxVendorStrLen, mEngine->getProcessDescription().maker);
  debugPrintf("/ AM_VST_base::getVendorString (char* text)");
  return true;
}

VstInt32 AM_VST_base::getVendorVersion() {
  return mEngine ? mEngine->getProcessDescription().versionCode : 0;
}

VstInt32 AM_VST_base::canDo(char* text) {
  static constexpr const char* kYes[] = {"receiveVstEvents",    "receiveVstMidiEvent",
                                         "receiveVstTimeInfo",  "2in2out",
                                         "plugAsChannelInsert", "plugAsSend"};
  // In VST2 an answer of 0 means "don't know", while -1 would be a definite no. The texts are
  // compared exactly, including upper and lower case.
  if (!text) return 0;
  for (const char* yes : kYes)
    if (std::strcmp(text, yes) == 0) return 1;
  return 0;
}

VstPlugCategory AM_VST_base::getPlugCategory() {
  return mInstrument ? kPlugCategSynth : kPlugCategEffect;
}

// --- engine notices, start and stop ------------------------------------------------------------

void AM_VST_base::hostCallback(std::int32_t type, std::uint32_t value) {
  if (!mEngine) return;
  switch (type) {
    case AM_AudioMan::kNotifyParameter: {
      const std::int32_t internal = std::int32_t(value);
      const ParameterInfo* record = mEngine->getParameterInfo(internal, false);
      if (!record) return;
      if (valueKind(record->valueType) == k_chunk) {  // chunks: editor only
        noteParameterChanged(internal);
        return;
      }
      // The echo writes the engine's value back as it is: through the host's 0..1 scaling it
      // could come back moved by its last bit (3.75 of 0 .. 100 as 3.7500002), so that every
      // state load would nudge parameters and start their smoothing ramps.
      mEngine->setParameterValue(internal, mEngine->getParameterValue(internal, false), false);
      noteParameterChanged(internal);
      break;
    }
    case AM_AudioMan::kNotifyProgram:
      // A program replaces the values without a notice each: the controls take them all.
      mChangedParameters.markAll();
      mPendingPresetNotice.store(true, std::memory_order_release);  // for the host's thread
      break;
    case AM_AudioMan::kNotifyLatency: {
      const ProcessDescription& d = mEngine->getProcessDescription();
      debugPrintf("%s VST telling %s about %d samples latency", d.productName,
                  mEngine->getHostName(), d.latencySamples);
      // The new delay is stored before ioChanged, because that call makes the host read the
      // effect's settings again.
      setInitialDelay(d.latencySamples);
      ioChanged();
      break;
    }
    default:
      break;
  }
}

VstIntPtr AM_VST_base::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) {
  // The editor's idle call is the host's user-interface thread by definition; other calls
  // count when they come from another thread than the last audio call.
  if (opcode == effEditIdle ||
      (opcode != effProcessEvents && opcode != effClose &&
       std::this_thread::get_id() != mAudioThread.load(std::memory_order_relaxed)))
    deliverPendingNotices();
  // Waiting notices were delivered first, so a host that asks for the program name with this very
  // call already gets the new one.
  return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

void AM_VST_base::deliverPendingNotices() {
  char name[AM_Formats::AM_NameHandOver::kCapacity];
  if (mPendingProgramName.take(name)) {
    setProgramNameInternal(name);
    if (AM_VST_View_Interface* view = viewOnThisThread()) view->presentPresetChanged();
  }
  // The flag is cleared before the name is read: a preset change that arrives in between raises it
  // again and is delivered by a later call, so none is lost.
  if (mEngine && mPendingPresetNotice.exchange(false, std::memory_order_acq_rel)) {
    char current[kProgramNameSize] = {};
    mEngine->getCurrentPresetName(current, sizeof current);
    setProgramName(current);
  }
}

void AM_VST_base::attachEditorView(AM_VST_View_Interface* view) {
  // Must run on the editor's thread, whose id is recorded here. The view is stored before the id
  // is released, so a thread that finds its own id also finds the view. Null stores the id of no
  // thread, after which every change is only marked.
  mEditorView = view;
  mEditorThread.store(view ? std::this_thread::get_id() : std::thread::id{},
                      std::memory_order_release);
}

void AM_VST_base::noteParameterChanged(std::int32_t index) {
  // On the editor's thread the control gets the value at once, and pushEngineValue drops it if the
  // control itself is just sending it. Any other thread only marks the number, because the
  // controls belong to the editor's thread.
  if (std::this_thread::get_id() == mEditorThread.load(std::memory_order_acquire)) {
    if (mEditorView) mEditorView->pushEngineValue(index);
    return;
  }
  mChangedParameters.mark(index);
}

void AM_VST_base::resume() {
  // Asks the host for events; older VST2 hosts send MIDI only to plug-ins that have done so. canDo
  // only reads its text, so casting away the const of a literal does no harm.
  if (hasFlag(effFlagsIsSynth) || canDo(const_cast<char*>("receiveVstMidiEvent")) == 1)
    wantEvents();
  debugPrintf("AM_VST_base::resume ()");
  if (mEngine) mEngine->reset();
  // The host may switch between playing and offline rendering around a stop, so the mode is not
  // trusted across it. Only the flag is raised here; the next audio block does the asking.
  mRecheckRenderMode.store(true);
  debugPrintf("done AM_VST_base::resume ()");
}

void AM_VST_base::suspend() {
  debugPrintf("AM_VST_base::suspend ()");
  // The engine is left as it is when the host stops; its reset waits for resume.
  mRecheckRenderMode.store(true);
  debugPrintf("done AM_VST_base::suspend ()");
}

VstInt32 AM_VST_base::startProcess() {
  mRecheckRenderMode.store(true);
  return 1;
}

VstInt32 AM_VST_base::stopProcess() {
  mRecheckRenderMode.store(true);
  return 1;
}

void AM_VST_base::setSampleRate(float sampleRate) {
  // The engine renders at 8 to 768 kHz; the rate in use stays for any other (0, a negative, a
  // non-number, or one past what whole frame counts hold).
  if (!AM_AudioMan::isSupportedSampleRate(double(sampleRate))) {
    debugPrintf("ALERT! AM_VST_base::setSampleRate(%f) refused", double(sampleRate));
    return;
  }
  // The base class takes the rate only after the check above, so a refused rate changes neither
  // its record nor the engine. The engine is reset only when its own setSampleRate answers true.
  AudioEffectX::setSampleRate(sampleRate);
  if (mEngine && mEngine->setSampleRate(double(sampleRate))) mEngine->reset();
}
