// A host of one plug-in instance for the quiet-guest test: loads the VST2 plug-in or the VST3
// bundle given, takes its state and loads it again, plays a few notes and ends. It prints
// nothing itself unless something fails, so whatever reaches its output came from the plug-in.
//
//   trx_quiet_guest vst2 build/vst/Trommelux.so
//   trx_quiet_guest vst3 build/Trommelux.vst3
#include <cstdio>
#include <string>
#include <vector>

#include "HostEvents.h"
#include "HostVst2.h"
#include "HostVst3.h"

namespace {

template <class Plugin>
bool play(Plugin& plugin, const std::string& path, std::string& error) {
  if (!plugin.open(path, 48000.0, 256, 120.0, error)) return false;
  if (!plugin.loadStateText(plugin.stateText(), error)) return false;
  HostEvents events;
  if (!parseNoteList("0:60:100:0.3, 0.1:64:90:0.3, 0.2:67:80:0.3", 48000.0, events, error))
    return false;
  std::vector<float> left, right;
  plugin.render(events, 0.2, left, right);
  return !left.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: trx_quiet_guest vst2|vst3 PATH\n", stderr);
    return 2;
  }
  const std::string format = argv[1];
  std::string error;
  bool ok = false;
  if (format == "vst2") {
    HostVst2 plugin;
    ok = play(plugin, argv[2], error);
  } else if (format == "vst3") {
    HostVst3 plugin;
    ok = play(plugin, argv[2], error);
  } else {
    error = "unknown format " + format;
  }
  if (!ok)
    std::fprintf(stderr, "trx_quiet_guest: %s\n",
                 error.empty() ? "nothing rendered" : error.c_str());
  return ok ? 0 : 1;
}
