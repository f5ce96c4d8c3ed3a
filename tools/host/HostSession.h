#pragma once
// The render host's side of the instrument: it drives the product engine exactly as a plug-in
// wrapper does — construct with the plug-in id, host name and API, engage, the host callback,
// sample rate and block size in the timing record, a reset, then per block the transport, the
// MIDI messages of the block at their frame offsets and the render entry; state texts and preset
// files in and out; parameters by name; shutdown and delete.
//
//   HostSession session(48000.0, 256);
//   session.setParameter("Delay1", "FeedB", 50.f, error);
//   session.render(events, seconds, left, right, progress);
//   session.stateText();
//
// Thread: one thread (the host's and, for the render, the audio thread's role in turn).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HostEvents.h"

class Trommelux_AudioMan;

class HostSession {
 public:
  HostSession(double sampleRate, std::int32_t blockFrames, double tempo);
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  // Loads a state text (false with the engine's refusal) or a preset file (".qvp", ".fxp",
  // ".nksf", ".nksfx").
  bool loadStateText(const std::string& text, std::string& error);
  bool loadPreset(const std::string& path, std::string& error);
  // Loads a state text as the instrument's plug-ins take a host's state chunk, false with
  // "the plug-in does not take the state" where they would not: 8 bytes or less, a state cut
  // before its data section, or a text the engine refuses (the engine logs why).
  bool loadHostState(const std::string& text, std::string& error);
  // The engine's current state text.
  std::string stateText();
  // Sets "module:parameter" (short names, as the state text names them) to a value name of the
  // parameter (such as "Buffered"; a list's name comes first, so "4" may be the fourth entry),
  // else to a number; "#N" is the number N itself, within the parameter's range.
  bool setParameter(const std::string& module, const std::string& parameter,
                    const std::string& value, std::string& error);

  // Renders the events and `tailSeconds` after the last one (in whole blocks); `progress` gets
  // the frames done and the total after at least every `progressFrames` frames (0: half a
  // second) and at the end.
  void render(const HostEvents& events, double tailSeconds, std::vector<float>& left,
              std::vector<float>& right,
              const std::function<void(std::int64_t, std::int64_t)>& progress = {},
              std::int64_t progressFrames = 0);

  // The module tree ("name" lines indented by depth) and the parameter table (index, module,
  // short and long names, range, default, value, flags).
  std::string moduleTree();
  std::string parameterTable();

  Trommelux_AudioMan& engine() { return *mEngine; }
  double sampleRate() const { return mSampleRate; }

 private:
  static void hostCallback(std::int32_t type, std::uint32_t value, void* user);
  std::unique_ptr<Trommelux_AudioMan> mEngine;
  double mSampleRate;
  std::int32_t mBlockFrames;
  double mTempo;
  double mQuarter = 0.0;  // transport position at the next block
};
