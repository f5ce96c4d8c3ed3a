// A small VST2 instrument for the checker's own tests, sound in every respect but the one fault its
// build plants, so that only the check that looks for that fault can fail on it: a sine for the
// last key held, at a level set by its first parameter, with seven more parameters that change
// nothing, its state the eight values. Built without a definition it has no fault and passes the
// checks the faults are planted for. The faults:
//   TRX_PLANTED_RESUME_LEAK    every resume takes 64 KiB it never touches, kept until the effect
//                              closes (A4: resident pages do not show it, the heap does);
//   TRX_PLANTED_PENDING_STATE  a state loaded while the effect is resumed is reported at once but
//                              reaches the audio only at the next resume (E23);
//   TRX_PLANTED_OVERRUN        the audio call renders into a buffer of the prepared block size
//                              whatever the block's size (B11: a write past a heap block);
//   TRX_PLANTED_OVERRUN_FRESH  the same, with the buffer made anew at each prepare (B11: one frame
//                              past the block, found when the buffer is released);
//   TRX_PLANTED_PACKED_RACE    the values live in one word, 8 bits each, and a change reads the
//                              word, works out its value and writes the word back whole, so a
//                              change made at the same time on another thread can be lost (D18).
// Two more builds are no faults but what a host must take as plug-ins come:
//   TRX_PLANTED_MAIN_ENTRY     the one entry point is named main, as older plug-ins name it;
//   TRX_PLANTED_TELLS_NAME     each open writes the file name it was loaded under to standard
//                              error, as a plug-in's log names the plug-in.
#ifdef TRX_PLANTED_TELLS_NAME
#include <dlfcn.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "VstInterface.h"

using namespace vst2;

namespace {

constexpr int kParams = 8;
constexpr double kTwoPi = 6.283185307179586;
constexpr float kDefaults[kParams] = {0.8f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};

struct Plugin {
  AEffect effect{};
#ifdef TRX_PLANTED_PACKED_RACE
  std::atomic<std::uint64_t> packed{0};
  float smoothing[kParams] = {};  // worked out from each change, before the word is written back
#else
  std::atomic<float> values[kParams];
#endif
#ifdef TRX_PLANTED_PENDING_STATE
  std::atomic<float> engineLevel{kDefaults[0]};  // what the audio plays
  float pendingLevel = -1.f;                     // a state's level waiting for the next resume
#endif
  float chunk[kParams] = {};
  double rate = 48000.0, phase = 0.0, frequency = 0.0;
  bool resumed = false;
#ifdef TRX_PLANTED_RESUME_LEAK
  std::vector<std::unique_ptr<char[]>> taken;
#endif
#if defined(TRX_PLANTED_OVERRUN) || defined(TRX_PLANTED_OVERRUN_FRESH)
  std::vector<float> scratch;
#endif
};

Plugin* of(AEffect* e) { return static_cast<Plugin*>(e->object); }

#ifdef TRX_PLANTED_PACKED_RACE
float get(Plugin& p, int index) {
  return float((p.packed.load(std::memory_order_relaxed) >> (8 * index)) & 0xff) / 255.f;
}
void set(Plugin& p, int index, float value) {
  const std::uint64_t word = p.packed.load(std::memory_order_relaxed);
  const auto q = std::uint64_t(std::lround(std::clamp(value, 0.f, 1.f) * 255.f));
  p.smoothing[index] = float(std::exp(-1.0 / (1.0 + 480.0 * double(value))));
  p.packed.store((word & ~(std::uint64_t(0xff) << (8 * index))) | (q << (8 * index)),
                 std::memory_order_relaxed);
}
#else
float get(Plugin& p, int index) { return p.values[index].load(std::memory_order_relaxed); }
void set(Plugin& p, int index, float value) {
  p.values[index].store(std::clamp(value, 0.f, 1.f), std::memory_order_relaxed);
}
#endif

// The level the audio plays.
float level(Plugin& p) {
#ifdef TRX_PLANTED_PENDING_STATE
  return p.engineLevel.load(std::memory_order_relaxed);
#else
  return get(p, 0);
#endif
}

void setParameter(AEffect* e, VstInt32 index, float value) {
  if (index < 0 || index >= kParams || !(value >= 0.f && value <= 1.f)) return;
  set(*of(e), index, value);
#ifdef TRX_PLANTED_PENDING_STATE
  if (index == 0) of(e)->engineLevel.store(value, std::memory_order_relaxed);
#endif
}

float getParameter(AEffect* e, VstInt32 index) {
  return index >= 0 && index < kParams ? get(*of(e), index) : 0.f;
}

VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                   float opt) {
  Plugin& p = *of(e);
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
#ifdef TRX_PLANTED_TELLS_NAME
    case effOpen: {
      Dl_info info{};
      if (::dladdr(reinterpret_cast<void*>(&dispatch), &info) != 0 && info.dli_fname) {
        const char* slash = std::strrchr(info.dli_fname, '/');
        std::fprintf(stderr, "planted plug-in loaded as %s\n", slash ? slash + 1 : info.dli_fname);
      }
      return 0;
    }
#endif
    case effClose:
      delete &p;
      return 1;
    case effGetParamName:
      if (text && index >= 0 && index < kParams) {
        std::strcpy(text, index == 0 ? "Level" : "Spare ");
        if (index > 0) text[5] = char('0' + index);
      }
      return 1;
    case effGetParamDisplay:
      if (text && index >= 0 && index < kParams)
        std::snprintf(text, 8, "%.3f", double(get(p, index)));
      return 1;
    case effGetEffectName:
      if (text) std::strcpy(text, "Planted");
      return 1;
    case effGetVendorString:
      if (text) std::strcpy(text, "Checker tests");
      return 1;
    case effSetSampleRate:
      if (opt > 0.f) p.rate = opt;
      return 0;
    case effSetBlockSize:
#if defined(TRX_PLANTED_OVERRUN)
      p.scratch.assign(std::size_t(value > 0 ? value : 0), 0.f);
#elif defined(TRX_PLANTED_OVERRUN_FRESH)
      p.scratch = std::vector<float>(std::size_t(value > 0 ? value : 0));
#endif
      return 0;
    case effMainsChanged:
      p.resumed = value != 0;
      if (p.resumed) {
#ifdef TRX_PLANTED_RESUME_LEAK
        p.taken.emplace_back(new char[64 * 1024]);
#endif
#ifdef TRX_PLANTED_PENDING_STATE
        if (p.pendingLevel >= 0.f) p.engineLevel.store(p.pendingLevel, std::memory_order_relaxed);
        p.pendingLevel = -1.f;
#endif
      }
      return 0;
    case effGetChunk:
      for (int k = 0; k < kParams; ++k) p.chunk[k] = get(p, k);
      *static_cast<void**>(ptr) = p.chunk;
      return sizeof p.chunk;
    case effSetChunk: {
      if (!ptr || value != VstIntPtr(sizeof p.chunk)) return 0;
      float loaded[kParams];
      std::memcpy(loaded, ptr, sizeof loaded);
      for (float v : loaded)
        if (!(v >= 0.f && v <= 1.f)) return 0;
      for (int k = 0; k < kParams; ++k) set(p, k, loaded[k]);
#ifdef TRX_PLANTED_PENDING_STATE
      if (p.resumed)
        p.pendingLevel = loaded[0];  // the fault: for the next resume only
      else
        p.engineLevel.store(loaded[0], std::memory_order_relaxed);
#endif
      return 1;
    }
    case effProcessEvents: {
      const auto* events = static_cast<const VstEvents*>(ptr);
      for (VstInt32 k = 0; events && k < events->numEvents; ++k) {
        const VstEvent* ev = events->events[k];
        if (!ev || ev->type != kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(ev);
        const int status = midi->midiData[0] & 0xf0, key = midi->midiData[1] & 0x7f;
        if (status == 0x90 && midi->midiData[2] != 0)
          p.frequency = 440.0 * std::pow(2.0, (key - 69) / 12.0);
        else if (status == 0x80 || status == 0x90)
          p.frequency = 0.0;
      }
      return 1;
    }
    case effCanDo:
      return text && (std::strcmp(text, "receiveVstEvents") == 0 ||
                      std::strcmp(text, "receiveVstMidiEvent") == 0)
                 ? 1
                 : 0;
    default:
      return 0;
  }
}

void processReplacing(AEffect* e, float**, float** outputs, VstInt32 frames) {
  Plugin& p = *of(e);
  if (!outputs || frames <= 0) return;
  const float gain = 0.25f * level(p);
  const double step = kTwoPi * p.frequency / p.rate;
#if defined(TRX_PLANTED_OVERRUN) || defined(TRX_PLANTED_OVERRUN_FRESH)
  float* out = p.scratch.data();  // the fault: as many frames as the block has
#else
  float* out = outputs[0];
#endif
  for (VstInt32 k = 0; k < frames; ++k) {
    out[k] = p.frequency > 0.0 ? gain * float(std::sin(p.phase)) : 0.f;
    p.phase = std::fmod(p.phase + step, kTwoPi);
  }
  if (out != outputs[0]) std::memcpy(outputs[0], out, sizeof(float) * std::size_t(frames));
  std::memcpy(outputs[1], outputs[0], sizeof(float) * std::size_t(frames));
}

}  // namespace

#ifdef TRX_PLANTED_MAIN_ENTRY
// C++ keeps the name main for the program's own: the symbol gets it through the assembler.
extern "C" __attribute__((visibility("default")))
AEffect* pluginEntry(audioMasterCallback) __asm__("main");
extern "C" AEffect* pluginEntry(audioMasterCallback) {
#else
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback) {
#endif
  auto* p = new Plugin;
  for (int k = 0; k < kParams; ++k) set(*p, k, kDefaults[k]);
  AEffect& e = p->effect;
  e.magic = kEffectMagic;
  e.dispatcher = &dispatch;
  e.setParameter = &setParameter;
  e.getParameter = &getParameter;
  e.numParams = kParams;
  e.numOutputs = 2;
  e.flags = effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth;
  e.object = p;
  e.uniqueID = fourCC("Plnt");
  e.processReplacing = &processReplacing;
  return &e;
}
