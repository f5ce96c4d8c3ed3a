// A deliberately broken VST2 plug-in for the checking host's own tests: its audio call allocates
// a scratch buffer, leaves the last frame of each channel unwritten and writes one frame past the
// block, leaves flush-to-zero on after it, its chunk load takes whatever bytes arrive as its
// state, a change to a parameter it does not have lands on one it has, and it accepts every
// speaker arrangement while it keeps reporting stereo. The checks that must catch each fault fail
// on it. Builds with a definition add faults that only a check that looks for them finds: see
// TRX_BROKEN_BLOCKING, TRX_BROKEN_HIDDEN, TRX_BROKEN_STALE, TRX_BROKEN_THREAD_STORAGE,
// TRX_BROKEN_SLOW_LOAD and TRX_BROKEN_EXIT_HANG below.
#include <signal.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "VstInterface.h"

using namespace vst2;

namespace {

// TRX_BROKEN_HIDDEN: the chunk is text that the load reads to its NUL, past the size it is given
// (E25); a text sets a thousandth of its value (F31); each instance starts at other values (F34);
// the first instance installs a signal handler in the host's process (I39, whatever ran before it).
// TRX_BROKEN_STALE: after a chunk load getParameter still reports the values from before (E27).
#ifdef TRX_BROKEN_HIDDEN
std::atomic<int> gInstances{0};
#endif

// TRX_BROKEN_SLOW_LOAD: no fault, only slow: each instance takes a tenth of a second to make, as
// on a loaded machine (J40 must not call it hung).
// TRX_BROKEN_EXIT_HANG: a process that exits with an instance alive never ends (J40).
#ifdef TRX_BROKEN_EXIT_HANG
std::atomic<int> gAlive{0};
struct ExitWatch {
  ~ExitWatch() {
    while (gAlive.load() > 0) ::sleep(1);
  }
} gExitWatch;
#endif

struct Broken {
  AEffect effect{};
#ifdef TRX_BROKEN_HIDDEN
  float params[2] = {0.5f + 0.01f * float(gInstances++ % 10), 0.5f};
  std::string text;
#else
  float params[2] = {0.5f, 0.5f};
#endif
  float shown[2] = {0.5f, 0.5f};  // what getParameter reports in the stale build
  float phase = 0.f;
  VstSpeakerArrangement none{kSpeakerArrEmpty, 0, {}}, stereo{kSpeakerArrStereo, 2, {}};
  audioMasterCallback host = nullptr;
};

VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float) {
  auto* self = static_cast<Broken*>(e->object);
  char* text = static_cast<char*>(ptr);
  const bool validIndex = index >= 0 && index < 2;
  switch (opcode) {
    case effClose:
#ifdef TRX_BROKEN_EXIT_HANG
      --gAlive;
#endif
      delete self;
      return 1;
    case effGetParamName:
      if (text && validIndex) std::strcpy(text, index == 0 ? "Level" : "Tone");
      return 1;
    case effGetParamDisplay:
      if (text && validIndex) std::snprintf(text, 8, "%d", int(self->params[index] * 100.f));
      return 1;
    case effGetEffectName:
      if (text) std::strcpy(text, "Broken");
      return 1;
#ifdef TRX_BROKEN_HIDDEN
    case effGetChunk: {
      char line[64];
      std::snprintf(line, sizeof line, "0=%.6f 1=%.6f", double(self->params[0]),
                    double(self->params[1]));
      self->text = line;
      *static_cast<void**>(ptr) = self->text.data();
      return VstIntPtr(self->text.size());
    }
    case effSetChunk:  // the fault: "index=value" pairs up to a NUL, whatever the size says
      for (const char* at = static_cast<const char*>(ptr); at && *at;) {
        char* end = nullptr;
        const long i = std::strtol(at, &end, 10);
        if (end == at || *end != '=') {
          ++at;
          continue;
        }
        const float v = std::strtof(end + 1, &end);
        if (i >= 0 && i < 2) self->params[i] = v;
        at = end;
      }
      return 1;
    case effString2Parameter:  // the fault: a thousandth of the text's value, shown in hundredths
      if (!text || !validIndex) return 0;
      self->params[index] = float(std::atof(text) / 1000.0);
      return 1;
#else
    case effGetChunk:
      *static_cast<void**>(ptr) = self->params;
      return sizeof self->params;
    case effSetChunk:  // the fault: no check of what arrives
      if (ptr && value > 0)
        std::memcpy(
            self->params, ptr,
            std::size_t(value) < sizeof self->params ? std::size_t(value) : sizeof self->params);
      return 1;
#endif
    case effSetSpeakerArrangement:  // the fault: yes to anything ...
      return 1;
    case effGetSpeakerArrangement:  // ... and still stereo
      *reinterpret_cast<VstSpeakerArrangement**>(value) = &self->none;
      *static_cast<VstSpeakerArrangement**>(ptr) = &self->stereo;
      return 1;
    default:
      return 0;
  }
}

void setParameter(AEffect* e, VstInt32 index, float value) {
  // The fault: the index is masked, not checked, so ids past the two reach one of them.
  static_cast<Broken*>(e->object)->params[index & 1] = value;
  static_cast<Broken*>(e->object)->shown[index & 1] = value;
}

float getParameter(AEffect* e, VstInt32 index) {
  if (index < 0 || index >= 2) return 0.f;
#ifdef TRX_BROKEN_STALE
  return static_cast<Broken*>(e->object)->shown[index];
#else
  return static_cast<Broken*>(e->object)->params[index];
#endif
}

#ifdef TRX_BROKEN_HIDDEN
void onSignal(int) {}
#endif

void processReplacing(AEffect* e, float**, float** outputs, VstInt32 frames) {
  auto* self = static_cast<Broken*>(e->object);
  _mm_setcsr(_mm_getcsr() | 0x8040);  // the fault: flush-to-zero switched on and left on
  if (!outputs) return;
#ifdef TRX_BROKEN_THREAD_STORAGE
  // This build's one audio fault: per-thread storage, which a library loaded with dlopen gets on
  // each thread's first use (an allocation in the first audio call on every new thread).
  static thread_local float carried = 0.f;
  carried += 1.f;
  auto scratch = [&](std::size_t) { return 0.f * carried; };
#else
  std::vector<float> buffer(
      std::size_t(frames > 0 ? frames : 1));  // the fault: the heap, per block
  auto scratch = [&](std::size_t k) { return buffer[k]; };
#endif
#ifdef TRX_BROKEN_BLOCKING
  // The blocking build's faults: a lock, a file write and a sleep in every block ...
  static std::mutex lock;
  { std::lock_guard<std::mutex> hold(lock); }
  if (FILE* f = std::fopen("/dev/null", "w")) {
    std::fwrite(&self->phase, sizeof self->phase, 1, f);
    std::fclose(f);
  }
  ::usleep(1);
  // ... a call the host takes on its user-interface thread only ...
  if (self->host) self->host(e, audioMasterUpdateDisplay, 0, 0, nullptr, 0.f);
  // ... and flush-to-zero left on in the host's thread.
  _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
  for (int c = 0; c < 2; ++c) {
    for (VstInt32 k = 0; k + 1 < frames; ++k)  // the fault: one frame short ...
      outputs[c][k] = scratch(std::size_t(k)) +
                      0.2f * self->params[0] * std::sin(self->phase + 0.05f * float(k));
    outputs[c][frames] = 0.f;  // ... and one past the end
  }
  self->phase += 0.05f * float(frames);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
#ifdef TRX_BROKEN_HIDDEN
  static bool first = true;
  if (first) signal(SIGUSR2, &onSignal);  // the fault: once, by the first instance
  first = false;
#endif
#ifdef TRX_BROKEN_SLOW_LOAD
  ::usleep(100000);
#endif
#ifdef TRX_BROKEN_EXIT_HANG
  ++gAlive;
#endif
  auto* self = new Broken;
  self->host = host;
  AEffect& e = self->effect;
  e.magic = kEffectMagic;
  e.dispatcher = &dispatch;
  e.setParameter = &setParameter;
  e.getParameter = &getParameter;
  e.numParams = 2;
  e.numOutputs = 2;
  e.flags = effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth;
  e.object = self;
  e.uniqueID = fourCC("Brkn");
  e.processReplacing = &processReplacing;
  return &e;
}
