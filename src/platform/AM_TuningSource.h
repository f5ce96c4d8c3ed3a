#pragma once
// The microtuning service the voices ask for the frequency of a MIDI note. A tuning program
// running elsewhere on the machine (the "master") may retune every note, for all MIDI channels
// at once or per channel; each voice circuit is one client of it.
//
// On Linux the service is the MTS-ESP client library "libMTS.so", looked for once per process
// in the system's library folders (absolute paths only, never the loader's search path) and
// reached through its "MTS_" functions. Without the library, or while no master is connected,
// every note is equally tempered with 440 Hz at note 69. Tests install a fake that tunes notes
// and channels as they like.
//
//   AM_Platform::TuningSource& tuning = AM_Platform::tuningSource();
//   const bool registered = tuning.registerClient();      // once per voice circuit
//   if (registered && tuning.hasMaster())
//     hz = tuning.noteFrequency(note, channel);            // channel -1: no channel
//   if (registered) tuning.deregisterClient();             // when the circuit goes
//
// Units: frequencies in Hz; notes 0 to 127; channels 0 to 15, or -1 for none.
//
// Thread: registerClient and deregisterClient run on the thread that builds or destroys an
// engine [host]; hasMaster and noteFrequency on the audio thread [audio] and never lock or
// allocate; tuningSource and installTuningSource [any].
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace AM_Platform {

// The equally tempered frequency of a MIDI note: 440 Hz at note 69, 12 notes per octave.
double equalTemperedFrequency(std::int32_t note);

class TuningSource {
 public:
  virtual ~TuningSource() = default;
  // [host] Registers one client; false when there is nothing to register with.
  virtual bool registerClient() = 0;
  // [host] Takes back a client made by registerClient.
  virtual void deregisterClient() = 0;
  // [audio] Whether a master is connected.
  virtual bool hasMaster() = 0;
  // [audio] The frequency the master gives a note (0 to 127): from the channel's own table when
  // a channel is given, multichannel tuning is offered and the master uses it for that channel;
  // otherwise from the table for all channels. A note outside 0 to 127 or an entry that is not
  // a positive finite number answers the equally tempered frequency.
  virtual double noteFrequency(std::int32_t note, std::int32_t channel) = 0;
};

// No library: no clients, no master, equal temperament.
class EqualTemperamentTuning final : public TuningSource {
 public:
  bool registerClient() override { return false; }
  void deregisterClient() override {}
  bool hasMaster() override { return false; }
  double noteFrequency(std::int32_t note, std::int32_t channel) override;
};

// The MTS-ESP client library, opened with dlopen and reached through its "MTS_" functions.
class MtsLibraryTuning final : public TuningSource {
 public:
  // The library at an absolute path, or null when it cannot be opened or lacks the functions
  // a client needs (registration, the master test and the table for all channels). The
  // multichannel functions are optional.
  static std::unique_ptr<MtsLibraryTuning> open(const std::filesystem::path& file);
  // Where the library is looked for, in order.
  static std::vector<std::filesystem::path> standardLocations();
  ~MtsLibraryTuning() override;
  MtsLibraryTuning(const MtsLibraryTuning&) = delete;
  MtsLibraryTuning& operator=(const MtsLibraryTuning&) = delete;

  bool registerClient() override;
  void deregisterClient() override;
  bool hasMaster() override;
  double noteFrequency(std::int32_t note, std::int32_t channel) override;
  // Whether the library offers tables per channel.
  bool supportsMultiChannel() const { return mMultiChannelTable && mUseMultiChannel; }

 private:
  using VoidFn = void (*)();
  using BoolFn = bool (*)();
  using TableFn = const double* (*)();
  using ChannelTableFn = const double* (*)(char);
  using ChannelBoolFn = bool (*)(char);

  MtsLibraryTuning() = default;

  void* mHandle = nullptr;
  VoidFn mRegister = nullptr;
  VoidFn mDeregister = nullptr;
  BoolFn mHasMaster = nullptr;
  TableFn mTable = nullptr;
  ChannelTableFn mMultiChannelTable = nullptr;
  ChannelBoolFn mUseMultiChannel = nullptr;
};

// Test fake: a master that is connected or not, a table for all channels and per-channel
// tables a channel may be switched to. Set it up before rendering; the audio thread only reads.
class FakeTuningSource final : public TuningSource {
 public:
  FakeTuningSource();
  bool registerClient() override;
  void deregisterClient() override;
  bool hasMaster() override { return mMaster.load(std::memory_order_acquire); }
  double noteFrequency(std::int32_t note, std::int32_t channel) override;

  void setMaster(bool connected) { mMaster.store(connected, std::memory_order_release); }
  // Tunes every note so that note 69 sounds at the given frequency.
  void setReference(double hzAtNote69);
  void setNoteFrequency(std::int32_t note, double hz);
  // A channel's own table (starting equally tempered) and whether the master uses it.
  void setChannelNoteFrequency(std::int32_t channel, std::int32_t note, double hz);
  void useChannelTable(std::int32_t channel, bool on);
  // Whether multichannel tuning is offered at all (on by default).
  void setMultiChannelSupported(bool on) { mMultiChannel = on; }
  // Clients registered now.
  std::int32_t clientCount() const { return mClients.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> mMaster{true};
  bool mMultiChannel = true;
  std::atomic<std::int32_t> mClients{0};
  double mTable[128];
  double mChannelTables[16][128];
  bool mUseChannel[16] = {};
};

// [any] The service in use: an installed one, else the MTS-ESP library when one of the standard
// locations holds it (opened once per process), else equal temperament.
TuningSource& tuningSource();
// [any] Installs a service (not owned); null restores the default.
void installTuningSource(TuningSource* source);

}  // namespace AM_Platform
