#include "AM_AAX_Render.h"

#include <algorithm>
#include <cstring>

#include "AAX_Midi.h"
#include "AM_AAX_RenderContext.h"
#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_DenormalScope.h"
#include "AM_EntryGuard.h"
#include "AM_ProcessInfo.h"
#include "ProcessDescription.h"

namespace AM_AAX {

void fillTransport(AM_AudioMan& engine, const AAX_Transport* transport, std::int32_t frames) {
  AM_ProcessInfo* info = engine.getProcessInfo();
  if (!info) return;
  bool playing = false;
  double tempo = 120.0;
  std::int64_t ticks = 0;
  std::uint32_t perQuarter = 0;
  std::int64_t location = 0;
  std::int32_t bar = 1, beat = 1;
  std::int64_t displayTicks = 0;
  std::int32_t numerator = 4, denominator = 4;
  bool looping = false;
  std::int64_t loopStart = 0, loopEnd = 0;
  if (transport) {
    transport->IsTransportPlaying(&playing);
    transport->GetCurrentTempo(&tempo);
    transport->GetCurrentTickPosition(&ticks);
    transport->GetTicksPerQuarter(&perQuarter);
    transport->GetCurrentNativeSampleLocation(&location);
    transport->GetBarBeatPosition(&bar, &beat, &displayTicks, location);
    transport->GetCurrentMeter(&numerator, &denominator);
    transport->GetCurrentLoopPosition(&looping, &loopStart, &loopEnd);
  }
  if (!(tempo >= 10.0)) tempo = 120.0;
  if (perQuarter == 0) perQuarter = 192;
  if (denominator == 0) denominator = 1;
  const double q = double(perQuarter);
  const double quarters = double(ticks) / q;

  info->cycleActive = looping ? 1 : 0;
  // The loop range comes in the same ticks as the position.
  info->cycleStart = double(loopStart) / q;
  info->cycleEnd = double(loopEnd) / q;
  info->blockFrames = frames;
  info->tempo = tempo;
  info->quartersPerBar = float(numerator) * 4.f / float(denominator);
  const double barStart =
      quarters - (double(displayTicks) / q + double(beat - 1) * 4.0 / double(denominator));
  info->setCurrentQuarter(quarters, barStart, playing ? 1 : 0);
}

}  // namespace AM_AAX

namespace {

template <bool kStereo>
void renderInstance(AM_AAX_RenderContext& context) {
  if (!context.bufferLength) return;
  const std::int32_t frames = *context.bufferLength;
  if (frames <= 0) return;
  // The block's MIDI comes first, on the audio thread: a program change it carries must leave
  // what blocks (the mapper's table build) to other threads, as in the render itself.
  AM_STD::RealtimeThreadScope realtime;
  AM_AudioMan* engine = nullptr;
  if (context.privateData) std::memcpy(&engine, context.privateData, sizeof engine);
  float* const* outputs = context.outputs;
  const float* const* inputs = context.inputs;
  constexpr std::int32_t kChannels = kStereo ? 2 : 1;

  AAX_MidiStream* in = context.midiIn ? context.midiIn->GetNodeBuffer() : nullptr;
  if (in && in->buffer) {
    for (std::uint32_t k = 0; k < in->bufferSize; ++k) {
      const AAX_MidiPacket& packet = in->buffer[k];
      if (context.midiOut) context.midiOut->PostMIDIPacket(&packet);
      // Bytes past the packet's length are left over from earlier packets.
      const auto length = std::min<std::uint32_t>(packet.length, sizeof packet.data);
      if (engine)
        engine->processMidiMessage(packet.data, std::int32_t(length),
                                   std::int32_t(packet.timestamp));
    }
  }

  if (!engine) {
    // ResetFieldData has not run yet: nothing to render with.
    for (std::int32_t c = 0; outputs && c < kChannels; ++c)
      if (outputs[c]) std::fill(outputs[c], outputs[c] + frames, 0.f);
    return;
  }

  AM_ProcessInfo* info = engine->getProcessInfo();
  if (!info) return;
  std::fill(std::begin(info->outputs), std::end(info->outputs), nullptr);
  std::fill(std::begin(info->inputs), std::end(info->inputs), nullptr);
  std::fill(std::begin(info->sideChains), std::end(info->sideChains), nullptr);
  if (inputs) {
    info->inputs[0] = const_cast<float*>(inputs[0]);
    info->inputs[1] = const_cast<float*>(inputs[kStereo ? 1 : 0]);
    const std::int32_t side = context.sideChainIndex ? *context.sideChainIndex : 0;
    if (engine->getProcessDescription().inputBusses > 1 && side > 0 && side < 16 && inputs[side]) {
      info->sideChains[0] = info->sideChains[1] = const_cast<float*>(inputs[side]);
    }
  }
  if (outputs) {
    info->outputs[0] = outputs[0];
    info->outputs[1] = outputs[kStereo ? 1 : 0];
  }

  AAX_Transport* transport =
      context.transportNode ? context.transportNode->GetTransport() : nullptr;
  AM_AAX::fillTransport(*engine, transport, frames);

  if (context.bypass && *context.bypass != 0) {
    engine->processBypassDelayed();
  } else {
    engine->feedSampleDelays();
    // A row without input buses (an instrument) renders from MIDI alone, as in the other
    // formats: the track's input would otherwise run through its effects, and a non-finite
    // sample there would stay in their feedback for good. The bypass still passes it.
    if (engine->getProcessDescription().inputBusses == 0)
      std::fill(std::begin(info->inputs), std::end(info->inputs), nullptr);
    engine->process();
  }
}

template <bool kStereo>
void renderAll(void* const instancesBegin[], const void* instancesEnd) {
  AM_STD::DenormalScope flush;
  if (!instancesBegin) return;
  for (void* const* walk = instancesBegin; walk < instancesEnd; ++walk) {
    if (!*walk) continue;
    // Nothing below throws; should it ever, the host's thread must not see it.
    AM_STD::guardedRun(
        "AAX render", [&] { renderInstance<kStereo>(*static_cast<AM_AAX_RenderContext*>(*walk)); });
  }
}

}  // namespace

void renderAudioMono(void* const instancesBegin[], const void* instancesEnd) {
  renderAll<false>(instancesBegin, instancesEnd);
}

void renderAudioStereo(void* const instancesBegin[], const void* instancesEnd) {
  renderAll<true>(instancesBegin, instancesEnd);
}
