// bench_peer: the render cost of a VST2 instrument and of its peers under the same load, measured
// by one host
// of our own (written from the VST2 interface facts in src/sdk/vst2, as any host drives a
// plug-in: open, sample rate, block size, mains on, start process, then per block the MIDI events
// through effProcessEvents and processReplacing, the transport through audioMasterGetTime).
//
// Loads, each at 48 kHz (or the rates given) in blocks of 64 and of 512 frames (or the sizes
// given): idle (no note), 1 voice (one key held), 8 voices (two 8-note chords alternating every
// 2 s) and 16 voices (two instances, each playing the 8-voice load a fifth apart). Every load is
// played by fresh instances in their default sound; given presets (state texts of the first
// plug-in, such as its ".qvp" files), the first plug-in plays each in turn, loaded as a host
// hands back a program's chunk, against the peers in their default sound. The first plug-in is
// asked for 8 voices by its "Voices" parameter when it has one (the instrument's default plays
// fewer; a mono or legato preset still plays one voice). After one second of warm-up (attacks, the
// engines' first second), the thread CPU time of the measured seconds is read once at each end. The
// plug-ins take turns run by run (each run starts with the next one), on one core, with
// flush-to-zero and denormals-are-zero set as hosts set them on their audio threads. Printed per
// load: each plug-in's median CPU milliseconds per second of audio (and the fastest and slowest
// run), and the ratio of the first plug-in's median to each peer's. Only the thread that calls
// the plug-ins is measured (a peer's own helper threads, which render no audio, are not).
//
// Usage: bench_peer [--runs N] [--seconds S] [--cpu C] [--load idle|1|8|16]... [--block N]...
//                   [--rate HZ]... [--preset FILE]... <plug-in.so> <peer.so>...
// (--load, --block and --rate, each as often as wanted, keep those loads, block sizes (16 to
// 4096 frames) and sample rates (22,050 to 192,000 Hz); --preset adds a preset of the first
// plug-in to measure, each in its own rows.)
// (bench/peer builds the Release plug-in and this program and runs it against Debian's amsynth
// and ZynAddSubFX.)
// Run by hand, on a machine as quiet as can be: other processes on the core count too.
#include <dlfcn.h>
#include <pmmintrin.h>
#include <sched.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "VstInterface.h"

namespace {

using namespace vst2;

// The sample rate of the loads being measured.
double gRate = 48000.0;
constexpr double kTempo = 120.0;
constexpr double kWarmUpSeconds = 1.0;
constexpr double kChordSeconds = 2.0;

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// One instance of a plug-in and what the host keeps for it.
class Instance {
 public:
  Instance(AEffect* (*entry)(audioMasterCallback), std::int32_t block) : mBlock(block) {
    gOpening = this;
    mEffect = entry(&Instance::callback);
    gOpening = nullptr;
    if (!mEffect || mEffect->magic != kEffectMagic || !mEffect->processReplacing) {
      mEffect = nullptr;
      return;
    }
    mEffect->resvd1 = reinterpret_cast<VstIntPtr>(this);
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, float(gRate));
    dispatch(effSetBlockSize, 0, block);
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
    const auto inputs = std::size_t(std::max(mEffect->numInputs, 0));
    const auto outputs = std::size_t(std::max(mEffect->numOutputs, 0));
    mBuffers.assign(inputs + outputs, std::vector<float>(std::size_t(block), 0.f));
    for (std::size_t c = 0; c < inputs; ++c) mInputs.push_back(mBuffers[c].data());
    for (std::size_t c = 0; c < outputs; ++c) mOutputs.push_back(mBuffers[inputs + c].data());
    if (mInputs.empty()) mInputs.push_back(nullptr);
  }
  ~Instance() {
    if (!mEffect) return;
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
    dispatch(effClose);
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  bool valid() const { return mEffect != nullptr; }

  // Hands a state text to the plug-in as a host hands back a program's chunk.
  void setChunk(std::string& state) {
    dispatch(effSetChunk, 1, VstIntPtr(state.size()), state.data());
  }

  // Sets the parameter of that name (as the plug-in shows it, alone or after a module's
  // "ID: ") to the value whose display text is `text`; false when there is none.
  bool setParameterByText(const char* name, const char* text) {
    for (VstInt32 i = 0; i < mEffect->numParams; ++i) {
      char shown[256] = {};
      dispatch(effGetParamName, i, 0, shown);
      const char* own = std::strstr(shown, ": ");
      if (std::strcmp(shown, name) != 0 && !(own && std::strcmp(own + 2, name) == 0)) continue;
      for (std::int32_t step = 0; step <= 1000; ++step) {
        mEffect->setParameter(mEffect, i, float(step) / 1000.f);
        char display[256] = {};
        dispatch(effGetParamDisplay, i, 0, display);
        const char* at = display;
        while (*at == ' ') ++at;
        if (std::strncmp(at, text, std::strlen(text)) == 0 &&
            (at[std::strlen(text)] == 0 || at[std::strlen(text)] == ' '))
          return true;
      }
    }
    return false;
  }

  void note(std::int32_t key, bool on, std::int32_t frame) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof e;
    e.deltaFrames = frame;
    e.midiData[0] = char(on ? 0x90 : 0x80);
    e.midiData[1] = char(key);
    e.midiData[2] = char(on ? 100 : 0);
    mEvents.push_back(e);
  }

  // One block: the events given since the last block, then the audio.
  void block(double startFrame) {
    mTime = {};
    mTime.samplePos = startFrame;
    mTime.sampleRate = gRate;
    mTime.ppqPos = startFrame / gRate * kTempo / 60.0;
    mTime.tempo = kTempo;
    mTime.barStartPos = std::floor(mTime.ppqPos / 4.0) * 4.0;
    mTime.timeSigNumerator = 4;
    mTime.timeSigDenominator = 4;
    mTime.flags =
        kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
    if (!mEvents.empty()) {
      // The list record declares two event pointers; a host's list holds as many as it needs.
      mList.assign(2 + std::max<std::size_t>(2, mEvents.size()), 0);
      auto* list = reinterpret_cast<VstEvents*>(mList.data());
      list->numEvents = VstInt32(mEvents.size());
      auto** slots = reinterpret_cast<VstEvent**>(mList.data() + 2);
      for (std::size_t i = 0; i < mEvents.size(); ++i)
        slots[i] = reinterpret_cast<VstEvent*>(&mEvents[i]);
      dispatch(effProcessEvents, 0, 0, list);
    }
    mEffect->processReplacing(mEffect, mInputs.data(), mOutputs.data(), mBlock);
    mEvents.clear();
  }

 private:
  static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr,
                            float) {
    Instance* self =
        effect && effect->resvd1 ? reinterpret_cast<Instance*>(effect->resvd1) : gOpening;
    switch (opcode) {
      case audioMasterVersion:
        return kVstVersion;
      case audioMasterGetCurrentProcessLevel:
        return kVstProcessLevelRealtime;
      case audioMasterGetTime:
        return self ? reinterpret_cast<VstIntPtr>(&self->mTime) : 0;
      case audioMasterGetSampleRate:
        return VstIntPtr(gRate);
      case audioMasterGetBlockSize:
        return self ? self->mBlock : 0;
      case audioMasterGetProductString:
        if (!ptr) return 0;
        std::strcpy(static_cast<char*>(ptr), "bench_peer");
        return 1;
      default:
        return 0;
    }
  }
  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.f) {
    return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
  }

  static inline Instance* gOpening = nullptr;
  AEffect* mEffect = nullptr;
  std::int32_t mBlock;
  VstTimeInfo mTime{};
  std::vector<std::vector<float>> mBuffers;
  std::vector<float*> mInputs, mOutputs;
  std::vector<VstMidiEvent> mEvents;
  std::vector<std::uintptr_t> mList;
};

struct Plugin {
  std::string path;
  std::string name;
  void* library = nullptr;
  AEffect* (*entry)(audioMasterCallback) = nullptr;
  bool askEightVoices = false;
  std::string* state = nullptr;  // handed to each new instance first, when set
};

bool load(Plugin& p) {
  p.library = dlopen(p.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!p.library) {
    std::fprintf(stderr, "bench_peer: cannot load %s: %s\n", p.path.c_str(), dlerror());
    return false;
  }
  p.entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(p.library, "VSTPluginMain"));
  // Older VST2 plug-ins (ZynAddSubFX's among them) name their entry point "main".
  if (!p.entry)
    p.entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(p.library, "main"));
  if (!p.entry) {
    std::fprintf(stderr, "bench_peer: %s has no VSTPluginMain (nor main)\n", p.path.c_str());
    return false;
  }
  const std::size_t slash = p.path.find_last_of('/');
  p.name = p.path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (p.name.size() > 3 && p.name.compare(p.name.size() - 3, 3, ".so") == 0)
    p.name.resize(p.name.size() - 3);
  return true;
}

struct Load {
  const char* key;  // as --load names it
  const char* name;
  std::int32_t instances;
  std::int32_t keys;  // held keys per instance: 0, 1 or an 8-note chord
};

constexpr std::int32_t kChords[2][8] = {{48, 52, 55, 59, 62, 65, 69, 72},
                                        {50, 53, 57, 60, 64, 67, 71, 74}};

// CPU milliseconds per second of audio of one run of a load.
double run(const Plugin& p, const Load& load, std::int32_t block, double seconds) {
  std::vector<std::unique_ptr<Instance>> instances;
  for (std::int32_t i = 0; i < load.instances; ++i) {
    instances.push_back(std::make_unique<Instance>(p.entry, block));
    if (!instances.back()->valid()) {
      std::fprintf(stderr, "bench_peer: %s made no effect\n", p.name.c_str());
      std::exit(1);
    }
    if (p.state) instances.back()->setChunk(*p.state);
    if (p.askEightVoices && !instances.back()->setParameterByText("Voices", "8"))
      std::fprintf(stderr, "bench_peer: %s has no \"Voices\" value \"8\"\n", p.name.c_str());
  }
  const auto warmUp = std::int64_t(kWarmUpSeconds * gRate) / block;
  const auto measured = std::int64_t(seconds * gRate) / block;
  const auto chordBlocks = std::int64_t(kChordSeconds * gRate) / block;
  // The thread's CPU clock is read once at each end of the measured stretch, not around every
  // block: a read costs about a microsecond and a half on some machines (a system call under a
  // hypervisor), as much as a third of an idle 64-frame call, and would count against every
  // plug-in alike, pulling the ratios towards 1. The host's own work in between (queuing a
  // chord's events) is a few stores per block.
  double start = 0.0;
  for (std::int64_t b = 0; b < warmUp + measured; ++b) {
    if (b == warmUp) start = threadSeconds();
    for (std::int32_t i = 0; i < load.instances; ++i) {
      Instance& instance = *instances[std::size_t(i)];
      const std::int32_t transpose = 7 * i;
      if (load.keys == 1 && b == 0) instance.note(60 + transpose, true, 0);
      if (load.keys == 8 && b % chordBlocks == 0) {
        const std::int64_t chord = b / chordBlocks;
        if (chord > 0)
          for (std::int32_t key : kChords[(chord - 1) % 2])
            instance.note(key + transpose, false, 0);
        for (std::int32_t key : kChords[chord % 2]) instance.note(key + transpose, true, 0);
      }
    }
    for (auto& instance : instances) instance->block(double(b) * block);
  }
  const double cpu = threadSeconds() - start;
  return 1000.0 * cpu / (double(measured * block) / gRate);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  std::int32_t runs = 5;
  double seconds = 10.0;
  int cpu = -1;
  std::vector<std::string> onlyLoads;
  std::vector<std::int32_t> blocks;
  std::vector<double> rates;
  std::vector<std::string> presetPaths;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--seconds" && i + 1 < argc)
      seconds = std::clamp(std::atof(argv[++i]), 1.0, 600.0);
    else if (a == "--cpu" && i + 1 < argc)
      cpu = std::atoi(argv[++i]);
    else if (a == "--load" && i + 1 < argc)
      onlyLoads.push_back(argv[++i]);
    else if (a == "--block" && i + 1 < argc)
      blocks.push_back(std::clamp(std::atoi(argv[++i]), 16, 4096));
    else if (a == "--rate" && i + 1 < argc)
      rates.push_back(std::clamp(std::atof(argv[++i]), 22050.0, 192000.0));
    else if (a == "--preset" && i + 1 < argc)
      presetPaths.push_back(argv[++i]);
    else if (!a.empty() && a[0] != '-')
      paths.push_back(a);
    else {
      std::fprintf(stderr,
                   "usage: bench_peer [--runs N] [--seconds S] [--cpu C] [--load idle|1|8|16]... "
                   "[--block N]... [--rate HZ]... [--preset FILE]... <plug-in.so> <peer.so>...\n");
      return 2;
    }
  }
  if (paths.size() < 2) {
    std::fprintf(stderr, "bench_peer: give the plug-in and at least one peer\n");
    return 2;
  }
  if (blocks.empty()) blocks = {64, 512};
  if (rates.empty()) rates = {48000.0};
  // The presets' texts, read before anything is measured; "" stands for the default sound.
  std::vector<std::string> presetNames{""};
  std::vector<std::string> states{""};
  if (!presetPaths.empty()) presetNames.clear(), states.clear();
  for (const std::string& path : presetPaths) {
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof()) text.clear();
    if (text.empty()) {
      std::fprintf(stderr, "bench_peer: cannot read the preset %s\n", path.c_str());
      return 1;
    }
    const std::size_t slash = path.find_last_of('/');
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".qvp") == 0)
      name.resize(name.size() - 4);
    presetNames.push_back(name);
    states.push_back(std::move(text));
  }
  // One core for the whole run, and the floating-point modes of a host's audio thread.
  if (cpu < 0) cpu = sched_getcpu();
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0)
    std::fprintf(stderr, "bench_peer: cannot pin to core %d\n", cpu);
  _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
  _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);

  const std::size_t count = paths.size();
  std::vector<Plugin> plugins(count);
  for (std::size_t k = 0; k < count; ++k) {
    plugins[k].path = paths[k];
    if (!load(plugins[k])) return 1;
  }
  plugins[0].askEightVoices = true;

  const Load loads[] = {{"idle", "idle", 1, 0},
                        {"1", "1 voice", 1, 1},
                        {"8", "8 voices", 1, 8},
                        {"16", "16 voices", 2, 8}};
  std::printf(
      "%d runs of %.0f s each, core %d; CPU ms per second of audio: median "
      "(fastest..slowest); ratio: %s to each peer (its median over theirs, and the lowest and "
      "highest ratio of one run's figures)\n",
      runs, seconds, cpu, plugins[0].name.c_str());
  if (!presetPaths.empty()) std::printf("%-20s ", "preset");
  std::printf("%-10s %5s %6s ", "load", "block", "rate");
  for (const Plugin& p : plugins) std::printf(" %-26s", p.name.c_str());
  for (std::size_t k = 1; k < count; ++k)
    std::printf(" %-22s", ("x " + plugins[k].name).substr(0, 22).c_str());
  std::printf("\n");
  for (std::size_t preset = 0; preset < states.size(); ++preset)
    for (const double rate : rates)
      for (const std::int32_t block : blocks)
        for (const Load& load : loads) {
          if (!onlyLoads.empty() &&
              std::find(onlyLoads.begin(), onlyLoads.end(), load.key) == onlyLoads.end())
            continue;
          gRate = rate;
          plugins[0].state = states[preset].empty() ? nullptr : &states[preset];
          std::vector<std::vector<double>> cost(count);
          for (std::int32_t r = 0; r < runs; ++r)
            for (std::size_t k = 0; k < count; ++k) {
              // Each run another goes first.
              const std::size_t which = (std::size_t(r) + k) % count;
              cost[which].push_back(run(plugins[which], load, block, seconds));
            }
          if (!presetPaths.empty())
            std::printf("%-20s ", presetNames[preset].substr(0, 20).c_str());
          std::printf("%-10s %5d %6.0f ", load.name, block, rate);
          for (std::size_t k = 0; k < count; ++k) {
            char text[64];
            std::snprintf(text, sizeof text, "%7.2f (%.2f..%.2f)", median(cost[k]),
                          *std::min_element(cost[k].begin(), cost[k].end()),
                          *std::max_element(cost[k].begin(), cost[k].end()));
            std::printf(" %-26s", text);
          }
          // The spread: each run's own ratio (the plug-ins of one run took turns back to back).
          for (std::size_t k = 1; k < count; ++k) {
            std::vector<double> ratios;
            for (std::int32_t r = 0; r < runs; ++r)
              ratios.push_back(cost[0][std::size_t(r)] / cost[k][std::size_t(r)]);
            char text[64];
            std::snprintf(text, sizeof text, "%.2f (%.2f..%.2f)", median(cost[0]) / median(cost[k]),
                          *std::min_element(ratios.begin(), ratios.end()),
                          *std::max_element(ratios.begin(), ratios.end()));
            std::printf(" %-22s", text);
          }
          std::printf("\n");
          std::fflush(stdout);
        }
  return 0;
}
