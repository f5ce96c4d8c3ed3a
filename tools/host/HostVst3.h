#pragma once
// The render host's VST 3 side: a ".vst3" bundle (or its shared object) loaded with dlopen and
// driven through the interfaces a host uses — ModuleEntry, GetPluginFactory, the factory's first
// audio-module class, initialize with a host context, setupProcessing, process per block with
// the block's notes as events and its controllers, pressure and bend as the plug-in's MIDI
// mapping asks, getState and setState — so that renders through the plug-in and through the
// engine can be compared.
//
//   HostVst3 plugin;
//   if (!plugin.open("build/release/Trommelux.vst3", 48000.0, 256, 120.0, error)) fail(error);
//   plugin.render(events, 2.0, left, right);
//
// Thread: one thread (the host's and the audio thread's role in turn).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "HostEvents.h"

namespace vst3 {
struct IComponent;
struct IAudioProcessor;
struct IMidiMapping;
struct IPluginFactory;
}  // namespace vst3

class HostVst3 {
 public:
  HostVst3() = default;
  ~HostVst3();
  HostVst3(const HostVst3&) = delete;
  HostVst3& operator=(const HostVst3&) = delete;

  // Loads the bundle (a folder "<name>.vst3" holds Contents/<machine>-linux/<name>.so) and makes
  // one initialised instance at the rate and block size; false with a reason.
  bool open(const std::string& path, double sampleRate, std::int32_t blockFrames, double tempo,
            std::string& error);
  // The state chunk's text in and out (getState / setState).
  bool loadStateText(const std::string& text, std::string& error);
  std::string stateText();
  void render(const HostEvents& events, double tailSeconds, std::vector<float>& left,
              std::vector<float>& right,
              const std::function<void(std::int64_t, std::int64_t)>& progress = {});

 private:
  void close();
  void* mLibrary = nullptr;
  vst3::IPluginFactory* mFactory = nullptr;
  vst3::IComponent* mComponent = nullptr;
  vst3::IAudioProcessor* mProcessor = nullptr;
  vst3::IMidiMapping* mMapping = nullptr;
  double mSampleRate = 48000.0;
  std::int32_t mBlockFrames = 256;
  double mTempo = 120.0;
};
