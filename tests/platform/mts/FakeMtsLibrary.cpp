// A stand-in for the MTS-ESP client library: the "MTS_" functions a client resolves, with a
// master, a table for all channels and per-channel tables that the tests set through the
// "FakeMts_" functions. Loaded by the tuning tests with dlopen.
#include <cmath>

namespace {

struct State {
  int clients = 0;
  bool master = false;
  double table[128];
  double channels[16][128];
  bool useChannel[16] = {};
  State() {
    for (int n = 0; n < 128; ++n) {
      table[n] = 440.0 * std::exp2((n - 69) / 12.0);
      for (auto& channel : channels) channel[n] = table[n];
    }
  }
};

State& state() {
  static State s;
  return s;
}

}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT void MTS_RegisterClient() { ++state().clients; }
EXPORT void MTS_DeregisterClient() { --state().clients; }
EXPORT bool MTS_HasMaster() { return state().master; }
EXPORT const double* MTS_GetTuningTable() { return state().table; }
EXPORT const double* MTS_GetMultiChannelTuningTable(char channel) {
  return state().channels[channel & 15];
}
EXPORT bool MTS_UseMultiChannelTuning(char channel) { return state().useChannel[channel & 15]; }

EXPORT int FakeMts_Clients() { return state().clients; }
EXPORT void FakeMts_SetMaster(bool on) { state().master = on; }
EXPORT void FakeMts_SetNote(int note, double hz) { state().table[note & 127] = hz; }
EXPORT void FakeMts_SetChannelNote(int channel, int note, double hz) {
  state().channels[channel & 15][note & 127] = hz;
}
EXPORT void FakeMts_UseChannel(int channel, bool on) { state().useChannel[channel & 15] = on; }
