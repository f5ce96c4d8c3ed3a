/*
 * Turns a VST2 library into stereo sample vectors: open creates one instance and switches it on,
 * render feeds it MIDI and collects its output block by block, and close undoes open. Requests to
 * the plug-in's dispatcher go through dispatch, which answers 0 while there is no effect, and the
 * plug-in's own questions arrive in hostCallback. Both directions share mTime, which render fills
 * before a block is processed and the callback hands out by address. State calls and render belong
 * after a successful open.
 */
#include "HostVst2.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace vst2;

namespace {
// The instance being created: VSTPluginMain calls back before the record exists.
thread_local HostVst2* gOpening = nullptr;
}  // namespace

HostVst2::~HostVst2() { close(); }

bool HostVst2::isVst2Plugin(const std::string& path) {
  // Loading runs the library's static constructors, but no instance is made. A file that dlopen
  // refuses counts as no plug-in, not as an error.
  void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!library) return false;
  const bool vst2 = dlsym(library, "VSTPluginMain") != nullptr;
  dlclose(library);
  return vst2;
}

VstIntPtr HostVst2::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr,
                                 float) {
  HostVst2* self =
      effect && effect->resvd1 ? reinterpret_cast<HostVst2*>(effect->resvd1) : gOpening;
  switch (opcode) {
    case audioMasterVersion:
      return kVstVersion;
    case audioMasterGetCurrentProcessLevel:
      return kVstProcessLevelOffline;
    case audioMasterGetTime:
      // The plug-in gets a pointer into this object, not a copy. The request's mask of wanted
      // fields is ignored; mTime.flags tells which fields are valid.
      return self ? reinterpret_cast<VstIntPtr>(&self->mTime) : 0;
    case audioMasterGetSampleRate:
      return self ? VstIntPtr(self->mSampleRate) : 0;
    case audioMasterGetBlockSize:
      return self ? self->mBlockFrames : 0;
    case audioMasterGetProductString:
      if (!ptr) return 0;
      std::strcpy(static_cast<char*>(ptr), "trommelux-host");
      return 1;
    default:
      return 0;
  }
}

VstIntPtr HostVst2::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                             float opt) {
  return mEffect ? mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt) : 0;
}

bool HostVst2::open(const std::string& path, double sampleRate, std::int32_t blockFrames,
                    double tempo, std::string& error) {
  mSampleRate = sampleRate;
  mBlockFrames = blockFrames;
  mTempo = tempo;
  mLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!mLibrary) {
    error = "cannot load " + path + ": " + dlerror();
    return false;
  }
  auto entry =
      reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(mLibrary, "VSTPluginMain"));
  if (!entry) {
    error = path + " is not a VST2 plug-in (no VSTPluginMain)";
    return false;
  }
  gOpening = this;
  mEffect = entry(&HostVst2::hostCallback);
  gOpening = nullptr;
  // Clearing mEffect keeps close from dispatching into a record that failed the magic check.
  if (!mEffect || mEffect->magic != kEffectMagic) {
    mEffect = nullptr;
    error = path + ": the plug-in made no effect";
    return false;
  }
  // The record's host field tells the callback which host is asked.
  mEffect->resvd1 = reinterpret_cast<VstIntPtr>(this);
  if (mEffect->numOutputs < 2) {
    error = path + ": the plug-in has fewer than two outputs";
    return false;
  }
  // Rate and block size are set while the instance is still suspended; effMainsChanged with 1 then
  // resumes it.
  dispatch(effOpen);
  dispatch(effSetSampleRate, 0, 0, nullptr, float(sampleRate));
  dispatch(effSetBlockSize, 0, blockFrames);
  dispatch(effMainsChanged, 0, 1);
  dispatch(effStartProcess);
  return true;
}

// effClose ends the instance and its record, so mEffect is dropped right after it; the library
// goes last because the dispatcher's code lives there. The destructor also brings a failed open
// here.
void HostVst2::close() {
  if (mEffect) {
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
    dispatch(effClose);
    mEffect = nullptr;
  }
  if (mLibrary) dlclose(mLibrary);
  mLibrary = nullptr;
}

bool HostVst2::loadStateText(const std::string& text, std::string& error) {
  std::string copy = text;
  if (dispatch(effSetChunk, 0, VstIntPtr(copy.size()), copy.data()) != 1) {
    error = "the plug-in does not take the state";
    return false;
  }
  return true;
}

std::string HostVst2::stateText() {
  void* data = nullptr;
  const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
  if (size <= 0 || !data) return {};
  const char* text = static_cast<const char*>(data);
  // The chunk memory belongs to the plug-in, so the text is copied out, up to the first NUL or the
  // reported size, whichever comes first.
  return std::string(text, ::strnlen(text, std::size_t(size)));
}

void HostVst2::render(const HostEvents& events, double tailSeconds, std::vector<float>& left,
                      std::vector<float>& right,
                      const std::function<void(std::int64_t, std::int64_t)>& progress) {
  const std::int64_t lastFrame = events.events.empty() ? 0 : events.events.back().frame;
  const auto total =
      std::int64_t(lastFrame + std::llround(std::max(0.0, tailSeconds) * mSampleRate));
  // Rounds up to whole blocks: 1000 frames in blocks of 256 give (1000 + 255) / 256 = 4 blocks,
  // and the last one contributes 1000 - 768 = 232 frames.
  const std::int64_t blocks = (total + mBlockFrames - 1) / mBlockFrames;
  const auto outputs = std::size_t(mEffect->numOutputs);
  // The plug-in writes as many channels as it declares, so each needs a buffer although just the
  // first two are kept.
  std::vector<std::vector<float>> buffers(outputs, std::vector<float>(std::size_t(mBlockFrames)));
  std::vector<float*> channels(outputs);
  for (std::size_t c = 0; c < outputs; ++c) channels[c] = buffers[c].data();
  std::vector<VstMidiEvent> midi;
  std::vector<VstEvent*> pointers;
  std::vector<std::uintptr_t> list;
  std::size_t next = 0;
  const std::int64_t progressStep = std::max<std::int64_t>(1, std::int64_t(mSampleRate) / 2);
  std::int64_t reported = 0;
  for (std::int64_t block = 0; block < blocks; ++block) {
    const std::int64_t start = block * mBlockFrames;
    midi.clear();
    // Needs events sorted by frame, as next moves forward only. With 256-frame blocks an event at
    // frame 300 falls in the second block at offset 300 - 256 = 44.
    while (next < events.events.size() && events.events[next].frame < start + mBlockFrames) {
      const HostEvent& m = events.events[next++];
      VstMidiEvent e{};
      e.type = kVstMidiType;
      e.byteSize = sizeof e;
      e.deltaFrames = std::int32_t(std::max<std::int64_t>(0, m.frame - start));
      for (std::int32_t i = 0; i < m.length && i < 3; ++i) e.midiData[i] = char(m.bytes[i]);
      midi.push_back(e);
    }
    if (!midi.empty()) {
      // The list record declares two event pointers; a host's list holds as many as it needs.
      list.assign(2 + std::max<std::size_t>(2, midi.size()), 0);
      auto* events2 = reinterpret_cast<VstEvents*>(list.data());
      events2->numEvents = std::int32_t(midi.size());
      // The slots start after two pointer-sized words, the count with its padding and the reserved
      // field, so five messages take 2 + 5 = 7 words.
      auto** slots = reinterpret_cast<VstEvent**>(list.data() + 2);
      // Addresses are taken once midi is complete, because a later push_back could move the
      // messages.
      for (std::size_t i = 0; i < midi.size(); ++i)
        slots[i] = reinterpret_cast<VstEvent*>(&midi[i]);
      dispatch(effProcessEvents, 0, 0, events2);
    }
    const double seconds = double(start) / mSampleRate;
    mTime = {};
    mTime.samplePos = double(start);
    mTime.sampleRate = mSampleRate;
    // At 120 bpm a block starting at 3 seconds has ppqPos 6, and its bar of four quarters began at
    // 4.
    mTime.ppqPos = seconds * mTempo / 60.0;
    mTime.tempo = mTempo;
    mTime.barStartPos = std::floor(mTime.ppqPos / 4.0) * 4.0;
    mTime.timeSigNumerator = 4;
    mTime.timeSigDenominator = 4;
    mTime.flags =
        kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
    mEffect->processReplacing(mEffect, nullptr, channels.data(), mBlockFrames);
    const auto frames = std::size_t(std::min<std::int64_t>(mBlockFrames, total - start));
    left.insert(left.end(), buffers[0].begin(), buffers[0].begin() + long(frames));
    right.insert(right.end(), buffers[1].begin(), buffers[1].begin() + long(frames));
    if (progress &&
        (start + std::int64_t(frames) - reported >= progressStep || block + 1 == blocks)) {
      reported = start + std::int64_t(frames);
      progress(reported, total);
    }
  }
}
