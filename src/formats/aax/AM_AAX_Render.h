#pragma once
// The native render callbacks of the AAX components: per host block and instance they pass the
// instance's MIDI through to the MIDI output and into the engine, fill the engine's timing
// record from the host transport (tempo 120, position 0 and 4/4 without one), and then render,
// or, while the master bypass is on, pass the input through the engine's sample delays so that
// the latency stays. A context whose private data holds no engine yet renders silence.
//
// Mono and stereo differ only in channels: mono feeds input 0 to both engine inputs and points
// both engine outputs at the one output.
//
// Thread: [audio]. Nothing here allocates or locks; flush-to-zero and denormals-are-zero are on
// for the call and the caller's mode is restored.
#include <cstdint>

void renderAudioMono(void* const instancesBegin[], const void* instancesEnd);
void renderAudioStereo(void* const instancesBegin[], const void* instancesEnd);

class AM_AudioMan;
class AAX_Transport;

namespace AM_AAX {
// The transport part of a block: reads the host transport (null: the defaults) into the
// engine's timing record for a block of `frames` frames.
void fillTransport(AM_AudioMan& engine, const AAX_Transport* transport, std::int32_t frames);
}  // namespace AM_AAX
