#pragma once
// What the checking host asks of a plug-in, the same for every format: instances made, prepared,
// fed blocks of notes, parameter changes and transport, read and written parameters and state.
// Each format (Vst3Format.cpp, Vst2Format.cpp, AaxFormat.cpp) turns these calls into its own
// interface's calls, and every block it renders passes through the output oracle.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OutputOracle.h"

namespace trx_check {

class EditorHost;

// A MIDI message at a frame of the block.
struct NoteEvent {
  std::int32_t offset = 0;
  std::uint8_t status = 0x90, data1 = 60, data2 = 100;
};

// The host's transport for one block.
struct Transport {
  bool playing = true;
  double tempo = 120.0;
  double ppq = 0.0, barPpq = 0.0;
  std::int32_t numerator = 4, denominator = 4;
  bool looping = false;
  double loopStart = 0.0, loopEnd = 0.0;
  std::int64_t samplePos = 0;
};

// Channels per audio bus, inputs and outputs, as the host hands them over.
struct BusLayout {
  std::vector<std::int32_t> inputs, outputs;
  bool operator==(const BusLayout&) const = default;
};

// How a block's bus records are handed over: as the layout says, with no channels on the input
// buses (an unconnected aux), or with the channel pointer arrays missing.
enum class BusRecords { Given, ZeroChannelInputs, NullChannelPointers };

struct Block {
  std::int32_t frames = 256;
  std::vector<NoteEvent> notes;
  std::vector<std::pair<std::int32_t, double>> params;  // parameter index, normalised value
  // Changes to ids the plug-in never declared, in the format's own terms (see unknownParamIds).
  std::vector<std::pair<std::string, double>> unknownParams;
  const Transport* transport = nullptr;  // null: the host gives none
  bool noBuffers = false;                // no buses, null channel pointers
  std::optional<float> inputFill;        // every input sample (else quiet noise)
  BusRecords records = BusRecords::Given;
};

struct ParamInfo {
  std::string id, name, units;
  double defaultValue = 0.0;
  std::int32_t steps = 0;
  bool automatable = true, readOnly = false, bypass = false, hidden = false;
};

// Threads: process, prepare and stop come from one audio thread at a time (which one may change
// between calls); the control calls (param, setParam, valueText, saveState, loadState) may come
// from other threads while it renders. State calls come from one thread at a time in every format
// (a VST2 chunk lives until the next chunk call). Where the format has the host make its parameter
// calls from one thread (VST3's edit controller, AAX's parameters), parameterCallsSerialised() is
// true and a checker running several control threads serialises them as that host would; VST2
// takes setParameter and getParameter from any thread.
class Instance {
 public:
  explicit Instance(OutputOracle& oracle) : mOracle(oracle) {}
  virtual ~Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Sets rate and largest block and starts processing (stopping first when running).
  virtual bool prepare(double rate, std::int32_t maxBlock) = 0;
  // Stops processing and deactivates.
  virtual bool stop() = 0;
  // Ends the instance's set-up and makes it again on the same object, as a host that re-opens
  // a plug-in does (VST3 terminate and initialize, VST2 close of the mains and open, AAX
  // Uninitialize and Initialize); prepare follows.
  virtual bool reinitialize() = 0;
  // Renders one block and appends its first two output channels to left and right.
  virtual bool process(const Block& block) = 0;

  virtual std::int32_t paramCount() = 0;
  // Ids in the format's own terms that name none of the declared parameters: past the last,
  // in the gaps, at the ends of the id type.
  virtual std::vector<std::string> unknownParamIds() = 0;
  virtual ParamInfo paramInfo(std::int32_t index) = 0;
  virtual double param(std::int32_t index) = 0;
  // A change made by the host's own controls; it reaches the audio with the next block.
  virtual bool setParam(std::int32_t index, double value) = 0;
  virtual std::string valueText(std::int32_t index, double value) = 0;
  // Text to value, where the format has the call.
  virtual std::optional<double> textValue(std::int32_t, const std::string&) { return std::nullopt; }

  virtual bool saveState(std::string& blob) = 0;
  virtual bool loadState(const std::string& blob) = 0;
  // The same through a host stream that moves at most 23 bytes per write and 17 per read and
  // fails seek and tell; nullopt where the format hands state over without streams.
  virtual std::optional<bool> saveStateInPieces(std::string&) { return std::nullopt; }
  virtual std::optional<bool> loadStateInPieces(const std::string&) { return std::nullopt; }
  // Where the format hands the state over as one buffer of the host's (VST2's chunk, AAX's chunk
  // record): the state in a buffer that ends where an unreadable page begins (GuardedBuffer.h);
  // nullopt in the other formats.
  virtual std::optional<bool> loadStateGuarded(const std::string&) { return std::nullopt; }
  // A state restored into VST3's two halves apart: the component first (then the controller's
  // setComponentState), the controller first, or the controller's own setState alone; nullopt
  // where one object answers for both.
  enum class Restore { ComponentFirst, ControllerFirst, ControllerOnly };
  virtual std::optional<bool> restoreApart(const std::string&, Restore) { return std::nullopt; }

  // The format's programs (0 where it has none): names, the switch as a host makes it (VST3:
  // the program-change parameter, reaching the audio with the next block; VST2: setProgram) and
  // the index the plug-in reports.
  virtual std::int32_t programCount() { return 0; }
  virtual std::string programName(std::int32_t) { return {}; }
  virtual bool setProgram(std::int32_t) { return false; }
  virtual std::int32_t currentProgram() { return -1; }

  // The bus calls a host makes while stopped, over the format's own list of buses (audio and
  // event, inputs and outputs); true when the plug-in accepted the call. A bus index past the
  // list asks for a bus the plug-in does not have. Blocks hand over the active buses only.
  virtual std::int32_t busCount() { return 0; }
  virtual std::string busName(std::int32_t) { return {}; }
  virtual bool activateBus(std::int32_t, bool) { return false; }
  // Asks for channel counts per audio bus; layout() is what the plug-in reports afterwards.
  virtual bool setLayout(const BusLayout&) { return false; }
  virtual BusLayout layout() { return {}; }
  virtual bool parameterCallsSerialised() const { return true; }

  // The editor, on the host's user-interface thread (the one that made the EditorHost): whether
  // the plug-in has one, opening it into a window of the host's (the parent is sized to what the
  // editor asks for; the format's timers and idle calls are served by the host's run loop),
  // closing it, and the edits it reported to the host so far (VST3 performEdit, VST2 automate).
  virtual bool hostsEditors() const {
    return false;
  }  // whether this format's host opens editors yet
  virtual bool hasEditor() { return false; }
  virtual bool openEditor(EditorHost&, unsigned long /*parent*/, std::string& error) {
    error = "the format's host has no editor support";
    return false;
  }
  virtual void closeEditor() {}
  virtual bool editorOpen() const { return false; }
  virtual std::int64_t editsSent() { return 0; }

  std::vector<float> left, right;

 protected:
  OutputOracle& mOracle;
};

// One format's plug-in file, loaded once for the run.
class Format {
 public:
  virtual ~Format() = default;
  virtual const char* name() const = 0;
  // Loads the file; false with the reason in error.
  virtual bool load(std::string& error) = 0;
  virtual std::unique_ptr<Instance> create(OutputOracle& oracle) = 0;
  // Whether the loaded plug-in is Trommelux (by its vendor and name), not another plug-in.
  virtual bool isProduct() const = 0;
  // The loaded plug-in's vendor and name ("vendor|name"): the same plug-in in another format
  // gives the same.
  virtual std::string identity() const = 0;
  // Whether a refused state is told to the host (VST2 hosts ignore the answer of a chunk load).
  virtual bool loadReportsFailure() const { return true; }
  // The file (a VST3 bundle's folder) as the run was given it.
  virtual std::string location() const = 0;
  // The plug-in's shared library, and the names it should export (its entry points).
  virtual std::string library() const = 0;
  virtual std::vector<std::string> entryPoints() const = 0;
  // One whole scan as a host does it (open the file, read its description, make one instance,
  // end it, close the file); false with the reason in error.
  virtual bool scan(std::string& error) = 0;
};

std::unique_ptr<Format> makeVst3Format(std::string bundle);
std::unique_ptr<Format> makeVst2Format(std::string sharedObject);
std::unique_ptr<Format> makeAaxFormat(std::string library);

// The plug-in files the run was given, by format name ("vst3", "vst2", "aax"): the only files
// any check loads.
using PluginFiles = std::vector<std::pair<std::string, std::string>>;
// The format of that name for the file (not loaded yet); null for an unknown name.
std::unique_ptr<Format> makeFormat(const std::string& name, const std::string& path);

}  // namespace trx_check
