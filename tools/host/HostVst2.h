#pragma once
// The render host's VST2 side: a Linux VST 2.4 plug-in (".so") loaded with dlopen and driven
// through its entry VSTPluginMain and the dispatcher as a host does — open, sample rate and block
// size, resume, the block's MIDI messages through effProcessEvents before each processReplacing,
// the host's transport through audioMasterGetTime, and the bank chunk for states — so that
// renders through the plug-in and through the engine can be compared.
//
//   HostVst2 plugin;
//   if (!plugin.open("build/release/vst/Trommelux.so", 48000.0, 256, 120.0, error)) fail(error);
//   plugin.render(events, 2.0, left, right);
//
// Thread: one thread (the host's and the audio thread's role in turn).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "HostEvents.h"
#include "VstInterface.h"

class HostVst2 {
 public:
  HostVst2() = default;
  ~HostVst2();
  HostVst2(const HostVst2&) = delete;
  HostVst2& operator=(const HostVst2&) = delete;

  // True for a shared object that exports VSTPluginMain.
  static bool isVst2Plugin(const std::string& path);
  // Loads the plug-in and makes one running instance at the rate and block size; false with a
  // reason.
  bool open(const std::string& path, double sampleRate, std::int32_t blockFrames, double tempo,
            std::string& error);
  // The id the plug-in announces to hosts (AEffect::uniqueID); 0 before open.
  std::int32_t uniqueId() const { return mEffect ? mEffect->uniqueID : 0; }
  // The state chunk (bank form) in and out.
  bool loadStateText(const std::string& text, std::string& error);
  std::string stateText();
  void render(const HostEvents& events, double tailSeconds, std::vector<float>& left,
              std::vector<float>& right,
              const std::function<void(std::int64_t, std::int64_t)>& progress = {});

 private:
  static vst2::VstIntPtr hostCallback(vst2::AEffect* effect, vst2::VstInt32 opcode,
                                      vst2::VstInt32 index, vst2::VstIntPtr value, void* ptr,
                                      float opt);
  vst2::VstIntPtr dispatch(vst2::VstInt32 opcode, vst2::VstInt32 index = 0,
                           vst2::VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.f);
  void close();

  void* mLibrary = nullptr;
  vst2::AEffect* mEffect = nullptr;
  double mSampleRate = 48000.0;
  std::int32_t mBlockFrames = 256;
  double mTempo = 120.0;
  vst2::VstTimeInfo mTime{};
};
