// trommelux-host: renders MIDI through the instrument's engine to a WAV file, driving it as a
// plug-in wrapper does, and looks into the engine (module tree, parameters, states, presets).
// Run it with --help for the options.
#include <getopt.h>
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "AM_DebugOutput.h"
#include "HostEvents.h"
#include "HostSession.h"
#include "HostVst2.h"
#include "HostVst3.h"
#include "HostWav.h"
#include "Trommelux_AudioMan.h"

namespace {

// Turns a command line into at most one render and its reports. parseOptions fills an Options;
// main then reads the MIDI or note list into HostEvents and takes one of two ways, a plug-in
// opened by path or a HostSession on the engine itself. Either way settings are loaded first, then
// saved, and rendered last into the same two channel vectors, which become the WAV file and the
// level line. Errors travel as a text in one shared string, and failure or usageError turns them
// into the exit status. This limit, 67108864 bytes, is what readFile allows for state texts and
// note lists alike.
constexpr std::uintmax_t kMaxStateFileBytes = 64u << 20;

// The defaults named in this text are set elsewhere: rate, block, tail and bits in Options,
// render.wav and the 120 BPM in main. A change there needs the same change here.
const char kUsage[] =
    "Usage: trommelux-host [OPTION]...\n"
    "Render MIDI through the Trommelux instrument to a WAV file, and look into its engine.\n"
    "\n"
    "  -m, --midi=FILE          render the notes of a standard MIDI file\n"
    "  -n, --notes=LIST         render a note list: start:key:velocity:length[:channel],...\n"
    "                           (start and length in seconds, e.g. \"0:60:100:1,0.5:64:90:1\")\n"
    "      --notes-file=FILE    render the note list in FILE (\"#\" starts a comment)\n"
    "  -o, --output=FILE        the WAV file to write (default: render.wav)\n"
    "  -r, --rate=HZ            sample rate (default 48000)\n"
    "  -b, --block=FRAMES       host block size, 1 to 8192 (default 256)\n"
    "  -t, --tempo=BPM          host tempo (default: the MIDI file's, else 120)\n"
    "      --tail=SECONDS       keep rendering this long after the last event (default 2)\n"
    "      --bits=16|24|32      WAV samples: 16 or 24-bit PCM, or 32-bit float (default)\n"
    "  -s, --state=FILE         load a state text first\n"
    "  -p, --preset=FILE        load a preset file (.qvp, .fxp, .nksf, .nksfx) first\n"
    "      --set=MODULE:NAME=VALUE\n"
    "                           set a parameter by its short names (repeatable). VALUE is\n"
    "                           taken as one of the parameter's value names first (the\n"
    "                           \"value\" column of --params: VCC:Voices=4 is the value\n"
    "                           named \"4\"), else as a number; #N is the parameter's number\n"
    "                           N itself, from its minimum to its maximum (VCC:Voices=#4);\n"
    "                           a text parameter takes VALUE as its text (PCore:GFile=Light)\n"
    "      --save-state=FILE    write the state text after the settings\n"
    "      --save-preset=FILE   write a preset file (.qvp, or .fxp) after the settings\n"
    "      --tree               print the module tree\n"
    "      --params             print the parameter table\n"
    "      --log=FILE           write the engine's log to FILE\n"
    "  -v, --verbose            show the engine's whole log on standard error (with --plugin,\n"
    "                           the plug-in's: it writes its log there with TROMMELUX_LOG=stderr)\n"
    "  -q, --quiet              no progress and level lines\n"
    "      --plugin=PATH        render through a VST 3 bundle (a \".vst3\" folder or its .so) or "
    "a\n"
    "                           VST2 plug-in (a .so with VSTPluginMain) as a\n"
    "                           host drives it, instead of the engine itself; with --state and\n"
    "                           --save-state (its state chunk's text; a state the plug-in\n"
    "                           does not take ends the run, in either format), not with the\n"
    "                           options that look into the engine\n"
    "  -h, --help               show this help and exit\n"
    "\n"
    "Without --midi, --notes or --notes-file nothing is rendered. Exit status: 0 success, 1 an "
    "error,\n"
    "2 a usage error.\n";

// The engine's log: alerts and errors on standard error unless --verbose shows everything;
// everything into --log.
class HostLog : public AM_Platform::DebugOutput {
 public:
  // The lock keeps the lines of concurrent callers whole, in the file as on standard error.
  void write(std::string_view text) override {
    std::lock_guard<std::mutex> guard(mLock);
    // A text that already ends in a newline gets no second one; an empty text still gives a line.
    const char* end = (!text.empty() && text.back() == '\n') ? "" : "\n";
    // Flushed with each text, so the file is complete up to the last line if the process dies.
    if (mFile.is_open()) mFile << text << end << std::flush;
    // The test is a case-sensitive search anywhere in the text, so a line that merely mentions
    // "ERROR" is shown too.
    if (mVerbose || text.find("ALERT") != std::string_view::npos ||
        text.find("ERROR") != std::string_view::npos)
      std::cerr << "engine: " << text << end << std::flush;
  }
  // Empties an existing file. It takes no lock, so it has to run before the log is installed, as
  // main does.
  bool open(const std::string& path) {
    mFile.open(path, std::ios::trunc);
    return mFile.is_open();
  }
  bool mVerbose = false;

 private:
  std::mutex mLock;
  std::ofstream mFile;
};

// An empty string means the option was not given, and a tempo of 0 means the same, since --tempo
// accepts nothing below 10.
struct Options {
  std::string midi, notes, notesFile, output, state, preset, saveState, savePreset, log, plugin;
  std::vector<std::string> sets;
  double rate = 48000.0;
  std::int32_t block = 256;
  double tempo = 0.0;
  double tail = 2.0;
  std::int32_t bits = 32;
  bool tree = false, params = false, verbose = false, quiet = false;
};

// Takes the text only if strtod uses all of it and the value is finite and within both bounds,
// which are included: "48000" passes, "48000x", "" and "inf" do not. The value is written to out
// even when the answer is false, so callers must stop on false.
bool number(const char* text, double low, double high, double& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text, &end);
  return end != text && *end == 0 && errno == 0 && std::isfinite(out) && out >= low && out <= high;
}

// Returns the exit status 2, so a caller can report and leave in one statement.
int usageError(const std::string& message) {
  std::cerr << "trommelux-host: " << message << "\nTry 'trommelux-host --help'.\n";
  return 2;
}

// The counterpart for errors while running, with status 1 and no pointer to the help.
int failure(const std::string& message) {
  std::cerr << "trommelux-host: " << message << "\n";
  return 1;
}

// Reads the whole file as raw bytes. On false, error holds a message that names the path.
bool readFile(const std::string& path, std::string& out, std::string& error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = "cannot read " + path + ": " + ec.message();
    return false;
  }
  // Checked before the buffer is allocated, so a huge file costs no memory. A file of exactly the
  // limit still passes.
  if (size > kMaxStateFileBytes) {
    error = path + " is too large";
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  out.assign(std::size_t(size), '\0');
  // An empty file is a success with an empty text, and read is not called for it. A file that
  // shrank since its size was taken fails here, because a short read sets the stream's fail state.
  if (!file || (size > 0 && !file.read(out.data(), std::streamsize(size)))) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

// Writes through a temporary file renamed into place.
bool writeFile(const std::string& path, const std::string& bytes, std::string& error) {
  // Kept in the target's own directory, because a rename cannot cross file systems.
  const std::string temporary = path + ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing flushes what is still buffered, so a full disk may show only now; the stream has to
    // be tested after this, not before.
    file.close();
    if (!file) {
      std::error_code ec;
      std::filesystem::remove(temporary, ec);
      error = "cannot write " + path;
      return false;
    }
  }
  std::error_code ec;
  // Replaces an existing target in one step. Until then the old file is untouched, and a failed
  // rename removes the temporary one.
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// Appends the highest byte first: 0x00010002 becomes 00 01 00 02.
void putBigEndian(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
}

// A VST 2 program file: the 60-byte big-endian header, then the state text.
std::string fxpFile(const std::string& state, const std::string& name) {
  std::string out;
  // One byte more than the text, for the zero that ends it.
  const std::uint32_t chunk = std::uint32_t(state.size() + 1);
  putBigEndian(out, fourCharCode("CcnK"));
  // The size field counts what follows the first two fields: 60 - 8 = 52 header bytes and the
  // chunk. A state of 100 bytes gives a chunk of 101, a size field of 153 and a file of 161 bytes.
  putBigEndian(out, 52 + chunk);
  putBigEndian(out, fourCharCode("FPCh"));
  putBigEndian(out, 1);
  putBigEndian(out, Trommelux::kPluginId);
  putBigEndian(out, 65538);
  putBigEndian(out, 1);
  // The name field is 28 bytes wide. Cutting at 27 leaves room for at least one zero, and the
  // resize pads shorter names with zeros.
  std::string programName = name.substr(0, 27);
  programName.resize(28, '\0');
  out += programName;
  putBigEndian(out, chunk);
  out += state;
  out += '\0';
  return out;
}

// Returns true when the run should go on. On false the run is over and status holds its exit code:
// 0 after --help, 2 after a usage error.
bool parseOptions(int argc, char** argv, Options& o, int& status) {
  // The long-only options start at 256, above every character code, so that they cannot collide
  // with the short option letters in the switch.
  enum {
    kTail = 256,
    kNotesFile,
    kBits,
    kSet,
    kSaveState,
    kSavePreset,
    kTree,
    kParams,
    kLog,
    kPlugin
  };
  static const option kLong[] = {{"midi", required_argument, nullptr, 'm'},
                                 {"notes", required_argument, nullptr, 'n'},
                                 {"notes-file", required_argument, nullptr, kNotesFile},
                                 {"output", required_argument, nullptr, 'o'},
                                 {"rate", required_argument, nullptr, 'r'},
                                 {"block", required_argument, nullptr, 'b'},
                                 {"tempo", required_argument, nullptr, 't'},
                                 {"tail", required_argument, nullptr, kTail},
                                 {"bits", required_argument, nullptr, kBits},
                                 {"state", required_argument, nullptr, 's'},
                                 {"preset", required_argument, nullptr, 'p'},
                                 {"set", required_argument, nullptr, kSet},
                                 {"save-state", required_argument, nullptr, kSaveState},
                                 {"save-preset", required_argument, nullptr, kSavePreset},
                                 {"tree", no_argument, nullptr, kTree},
                                 {"params", no_argument, nullptr, kParams},
                                 {"log", required_argument, nullptr, kLog},
                                 {"verbose", no_argument, nullptr, 'v'},
                                 {"plugin", required_argument, nullptr, kPlugin},
                                 {"quiet", no_argument, nullptr, 'q'},
                                 {"help", no_argument, nullptr, 'h'},
                                 {nullptr, 0, nullptr, 0}};
  // Silences getopt's own messages; the cases at the end of the switch write them in this
  // program's form.
  opterr = 0;
  optind = 1;
  double value = 0.0;
  for (;;) {
    // The leading colon makes getopt_long answer ':' for a missing value, instead of the '?' it
    // gives for an unknown option.
    const int c = getopt_long(argc, argv, ":m:n:o:r:b:t:s:p:vqh", kLong, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'm':
        o.midi = optarg;
        break;
      case 'n':
        o.notes = optarg;
        break;
      case kNotesFile:
        o.notesFile = optarg;
        break;
      case 'o':
        o.output = optarg;
        break;
      case 'r':
        if (!number(optarg, 8000.0, 384000.0, o.rate)) {
          status = usageError("the sample rate must lie from 8000 to 384000 Hz");
          return false;
        }
        break;
      case 'b':
        // number lets fractions through, so 256.5 has to be refused by the comparison with its
        // floor.
        if (!number(optarg, 1.0, 8192.0, value) || value != std::floor(value)) {
          status = usageError("the block size must be a whole number from 1 to 8192");
          return false;
        }
        o.block = std::int32_t(value);
        break;
      case 't':
        if (!number(optarg, 10.0, 999.0, o.tempo)) {
          status = usageError("the tempo must lie from 10 to 999 BPM");
          return false;
        }
        break;
      case kTail:
        if (!number(optarg, 0.0, 3600.0, o.tail)) {
          status = usageError("the tail must lie from 0 to 3600 seconds");
          return false;
        }
        break;
      case kBits:
        // The range alone would let 20 pass; only the three listed depths go on to writeWav.
        if (!number(optarg, 16.0, 32.0, value) || (value != 16 && value != 24 && value != 32)) {
          status = usageError("--bits takes 16, 24 or 32");
          return false;
        }
        o.bits = std::int32_t(value);
        break;
      case 's':
        o.state = optarg;
        break;
      case 'p':
        o.preset = optarg;
        break;
      case kSet:
        // Kept in command-line order, because main applies them in that order and a later setting
        // of the same parameter comes last.
        o.sets.emplace_back(optarg);
        break;
      case kSaveState:
        o.saveState = optarg;
        break;
      case kSavePreset:
        o.savePreset = optarg;
        break;
      case kTree:
        o.tree = true;
        break;
      case kParams:
        o.params = true;
        break;
      case kLog:
        o.log = optarg;
        break;
      case kPlugin:
        o.plugin = optarg;
        break;
      case 'v':
        o.verbose = true;
        break;
      case 'q':
        o.quiet = true;
        break;
      case 'h':
        std::cout << kUsage;
        status = 0;
        return false;
      case ':':
        // An option lacks its value only when it is the last argument, and getopt has already
        // stepped past it, so it stands at optind - 1.
        status = usageError(std::string("option ") + argv[optind - 1] + " needs a value");
        return false;
      default:
        status = usageError(std::string("unknown option ") + argv[optind - 1]);
        return false;
    }
  }
  // getopt_long moves plain arguments behind the options, so after the loop the first of them, if
  // there is one, stands at optind.
  if (optind < argc) {
    status = usageError(std::string("unexpected argument ") + argv[optind]);
    return false;
  }
  // Counts the sources given. None is allowed and means that nothing is rendered, which still
  // leaves room for saving and printing.
  if (int(!o.midi.empty()) + int(!o.notes.empty()) + int(!o.notesFile.empty()) > 1) {
    status = usageError("give one of --midi, --notes and --notes-file");
    return false;
  }
  // These options need a HostSession, which the plug-in branch of main does not keep, so they are
  // refused rather than ignored.
  if (!o.plugin.empty() &&
      (!o.preset.empty() || !o.sets.empty() || !o.savePreset.empty() || o.tree || o.params)) {
    status = usageError(
        "--plugin renders and takes --state and --save-state; --preset, --set, "
        "--save-preset, --tree and --params look into the engine itself");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int status = 0;
  if (!parseOptions(argc, argv, o, status)) return status;

  // The log stays installed until the process ends: the engine's last lines come from static
  // destructors.
  static HostLog log;
  // Both settings of the log are made before it is installed, since neither is guarded by its
  // lock.
  log.mVerbose = o.verbose;
  if (!o.log.empty() && !log.open(o.log)) return failure("cannot write the log " + o.log);
  AM_Platform::installDebugOutput(&log);
  // A plug-in keeps its own log, silent unless the environment asks for it before it loads.
  if (o.verbose && !o.plugin.empty())
    ::setenv(AM_Platform::kLogVariable, AM_Platform::kLogToStandardError, 1);

  std::string error;
  HostEvents events;
  // Taken from the options before the next line fills o.notes, so an empty notes file still counts
  // as a request to render.
  const bool rendering = !o.midi.empty() || !o.notes.empty() || !o.notesFile.empty();
  // The file's text takes the place of --notes, so a single parse below serves both options. They
  // cannot be given together, so nothing is overwritten.
  if (!o.notesFile.empty() && !readFile(o.notesFile, o.notes, error)) return failure(error);
  if (!o.midi.empty() && !readMidiFile(o.midi, o.rate, events, error)) return failure(error);
  if (!o.notes.empty() && !parseNoteList(o.notes, o.rate, events, error)) return failure(error);
  // The option wins, then the tempo of the events if it is at least 10, then 120. A file at 8 BPM
  // is therefore rendered with a host tempo of 120 unless --tempo is given.
  const double tempo = o.tempo > 0.0 ? o.tempo : (events.tempo >= 10.0 ? events.tempo : 120.0);

  std::vector<float> left, right;
  const double seconds = events.lengthSeconds + o.tail;
  // Short renders show no progress: 3 seconds of events with the default tail make 5.0, which is
  // not above the limit.
  const bool showProgress = !o.quiet && seconds > 5.0;
  // Set one second back so that the first call is not held up by the 200 ms limit below.
  auto lastShown = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  const auto showProgressLine = [&](std::int64_t done, std::int64_t total) {
    if (!showProgress) return;
    const auto now = std::chrono::steady_clock::now();
    // Limits the line to five updates a second, but lets the closing call through, so that 100%
    // and the line end appear.
    if (done < total && now - lastShown < std::chrono::milliseconds(200)) return;
    lastShown = now;
    // The carriage return redraws the same line. A total of 0 counts as 100%, which avoids a
    // division by zero.
    std::fprintf(stderr, "\rrendering %.1f of %.1f s (%d%%)", double(done) / o.rate,
                 double(total) / o.rate, total ? int(100 * done / total) : 100);
    if (done >= total) std::fprintf(stderr, "\n");
  };

  // Either format's plug-in, driven alike. A VST2 plug-in answers every state chunk alike
  // (hosts ignore the answer) and keeps its sound when it refuses one: the state is judged
  // first as both wrappers judge a host's state, so that a state the plug-in does not take ends
  // the run with the same message and status in both formats.
  std::string pluginState;
  if (!o.plugin.empty() && !o.state.empty()) {
    if (!readFile(o.state, pluginState, error)) return failure(o.state + ": " + error);
    // The judging session lives only in this block and is gone before the plug-in is opened.
    HostSession judge(o.rate, o.block, tempo);
    if (!judge.loadHostState(pluginState, error)) return failure(o.state + ": " + error);
  }
  // Generic because HostVst2 and HostVst3 are separate types with the same calls. The answer is an
  // exit status, or -1 to go on.
  auto throughPlugin = [&](auto& plugin) -> int {
    if (!plugin.open(o.plugin, o.rate, o.block, tempo, error)) return failure(error);
    if (!o.state.empty() && !plugin.loadStateText(pluginState, error))
      return failure(o.state + ": " + error);
    // Saved before rendering, so the file holds the state as loaded and not as playing may have
    // changed it.
    if (!o.saveState.empty() && !writeFile(o.saveState, plugin.stateText(), error))
      return failure(error);
    if (rendering) plugin.render(events, o.tail, left, right, showProgressLine);
    return -1;
  };
  if (!o.plugin.empty()) {
    int status = -1;
    if (HostVst2::isVst2Plugin(o.plugin)) {
      // The plug-in lives only as long as this branch. The samples outlast it, because left and
      // right belong to main.
      HostVst2 plugin;
      status = throughPlugin(plugin);
    } else {
      HostVst3 plugin;
      status = throughPlugin(plugin);
    }
    if (status >= 0) return status;
    if (!rendering) return 0;
  } else {
    HostSession session(o.rate, o.block, tempo);
    if (!o.state.empty()) {
      std::string text;
      if (!readFile(o.state, text, error) || !session.loadStateText(text, error))
        return failure(o.state + ": " + error);
    }
    // Loaded after the state, and the --set values after both, so the more specific setting has
    // the last word.
    if (!o.preset.empty() && !session.loadPreset(o.preset, error)) return failure(error);
    for (const std::string& set : o.sets) {
      const std::size_t colon = set.find(':');
      // The equals sign is sought behind the colon. "VCC:Voices=#4" has the colon at 3 and the
      // equals sign at 10, giving the module "VCC", the name "Voices" (6 characters from 4) and
      // the value "#4".
      const std::size_t equals = set.find('=', colon == std::string::npos ? 0 : colon);
      // Module and name must not be empty. The value may be, and it may contain further colons and
      // equals signs.
      if (colon == std::string::npos || equals == std::string::npos || colon == 0 ||
          equals == colon + 1)
        return usageError("--set takes MODULE:NAME=VALUE, not \"" + set + "\"");
      if (!session.setParameter(set.substr(0, colon), set.substr(colon + 1, equals - colon - 1),
                                set.substr(equals + 1), error))
        return failure(error);
    }
    if (!o.saveState.empty() && !writeFile(o.saveState, session.stateText(), error))
      return failure(error);
    if (!o.savePreset.empty()) {
      const std::filesystem::path path(o.savePreset);
      const std::string state = session.stateText();
      // Only the exact lower-case extension .fxp gets the header, with the file name without its
      // extension as program name. Other names receive the bare state text.
      const std::string bytes =
          path.extension() == ".fxp" ? fxpFile(state, path.stem().string()) : state;
      if (!writeFile(o.savePreset, bytes, error)) return failure(error);
    }
    // Printed after the settings, so the tree and the table show the engine with them applied.
    if (o.tree) std::cout << session.moduleTree();
    if (o.params) std::cout << session.parameterTable();
    if (!rendering) return 0;
    session.render(events, o.tail, left, right, showProgressLine);
  }
  const std::string output = o.output.empty() ? "render.wav" : o.output;
  if (!writeWav(output, left, right, o.rate, o.bits, error)) return failure(error);
  // With --quiet the levels are not even measured. The line goes to standard output, while the
  // progress goes to standard error.
  if (!o.quiet) {
    const Levels levels = measureLevels(left, right);
    std::printf("%s: %.2f s, peak %.1f dBFS, RMS %.1f dBFS\n", output.c_str(),
                double(left.size()) / o.rate, levels.peakDb, levels.rmsDb);
  }
  return 0;
}
