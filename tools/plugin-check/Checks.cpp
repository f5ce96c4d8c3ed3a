/*
 * Holds the table of checks and the helpers that checks can share: measuring a signal, playing a
 * note, finding a parameter, opening a plug-in format and formatting a number. The table ties each
 * id and title to the function that carries it out. The helpers keep no state of their own; they
 * work on the instance or context passed in and report failure through their results: false, -1, a
 * null pointer or a text of reasons.
 */
#include "Checks.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace trx_check {

const std::vector<CheckDef>& allChecks() {
  // Built on the first call and kept until the process ends, so the returned reference stays
  // valid. The numbers run on across the letters: A ends at 6 and B starts at 7.
  static const std::vector<CheckDef> checks = {
      {"A1", "create/destroy 100x", &checkCreateDestroy, nullptr},
      {"A2", "canonical lifecycle", &checkLifecycle, nullptr},
      {"A3", "awkward call orders", &checkAwkwardOrders, nullptr},
      {"A4", "suspend/resume and re-initialize", &checkSuspendResume, nullptr},
      {"A5", "reset semantics", &checkResetSemantics, nullptr},
      {"A6", "rate and block-size change mid-session", &checkRateChange, nullptr},
      {"B7", "rate sweep", &checkRateSweep, nullptr},
      {"B8", "fixed block sizes", &checkBlockSizes, nullptr},
      {"B9", "variable and split blocks", &checkVariableBlocks, nullptr},
      {"B10", "zero-length blocks", &checkZeroLength, nullptr},
      {"B11", "block larger than prepared", &checkOversizedBlock, nullptr},
      {"C12", "output oracle", &checkOracle, nullptr},
      {"C13", "denormal cost", &checkDenormals, nullptr},
      {"C14", "FPU mode", &checkFpuMode, nullptr},
      {"C15", "extreme inputs and parameter corners", &checkCorners, nullptr},
      {"C16", "NaN must not latch", &checkNanLatch, nullptr},
      {"D17", "allocation and blocking-call detector", &checkAllocations, nullptr},
      {"D18", "parameter writes from several threads", &checkParameterThreads, nullptr},
      {"D19", "state versus processing", &checkStateThreads, nullptr},
      {"D20", "process-thread independence", &checkProcessThreads, nullptr},
      {"D21", "editor concurrency", &checkEditorConcurrency, nullptr},
      {"D22", "host-callback thread discipline", &checkHostCallbackThreads, nullptr},
      {"E23", "state in every lifecycle state", &checkStateInEveryState, nullptr},
      {"E24", "round trip through a fresh instance", &checkStateRoundTrip, nullptr},
      {"E25", "short reads and writes", &checkShortStreams, nullptr},
      {"E26", "hostile state", &checkHostileState, nullptr},
      {"E27", "controller/processor sync", &checkControllerSync, nullptr},
      {"E28", "saved-data compatibility", &checkSavedData, nullptr},
      {"E29", "programs and presets", &checkPrograms, nullptr},
      {"F30", "parameter metadata lint", &checkParameterLint, nullptr},
      {"F31", "value/text conversion", &checkValueText, nullptr},
      {"F32", "parameter fuzz", &checkParameterFuzz, nullptr},
      {"F33", "flush equals process; unknown ids", &checkFlushAndUnknownIds, nullptr},
      {"F34", "defaults", &checkDefaults, nullptr},
      {"G35", "note events", &checkNoteEvents, nullptr},
      {"G36", "transport", &checkTransport, nullptr},
      {"H37", "bus activation and arrangements", &checkBuses, nullptr},
      {"I38", "editor open/close", &checkEditorOpenClose, nullptr},
      {"I39", "process-global state", &checkProcessGlobals, nullptr},
      {"J40", "module load/unload and scan time", &checkModuleLoad, nullptr},
  };
  return checks;
}

// Returns the largest magnitude from index from onwards, or 0 when from is at or past the end. A
// NaN never compares greater, so it leaves the peak unchanged; look for NaN separately.
double peak(const std::vector<float>& samples, std::size_t from) {
  double p = 0.0;
  for (std::size_t k = from; k < samples.size(); ++k)
    p = std::max(p, double(std::fabs(samples[k])));
  return p;
}

bool renderNote(Instance& instance, std::int32_t key, double seconds, double rate,
                std::int32_t frames) {
  bool ok = true;
  // Rounds up to whole blocks: 0.5 s at 48000 with 512 frames is 46.875, so 47 blocks or 24064
  // frames. frames must be above zero.
  const auto blocks = std::int64_t(std::ceil(seconds * rate / frames));
  for (std::int64_t b = 0; b < blocks; ++b) {
    Block block;
    block.frames = frames;
    // Note-on goes into the first block only and no note-off follows, so the key is still held on
    // return.
    if (b == 0) block.notes.push_back({0, 0x90, std::uint8_t(key), 100});
    // process() stands on the left of && so that later blocks still run after one has failed.
    ok = instance.process(block) && ok;
  }
  return ok;
}

// Matches the end of the name, case included: "Cutoff" finds "Filter Cutoff" but not "Cutoff
// Amount". The lowest matching index wins, and an empty text matches the first parameter.
std::int32_t paramNamed(Instance& instance, const char* text) {
  for (std::int32_t i = 0; i < instance.paramCount(); ++i) {
    const std::string name = instance.paramInfo(i).name;
    // The length test comes first because the unsigned subtraction below would wrap for a name
    // shorter than text.
    if (name.size() >= std::strlen(text) &&
        name.compare(name.size() - std::strlen(text), std::string::npos, text) == 0)
      return i;
  }
  return -1;
}

// Only builds the object; loading is a separate step for the caller. An unknown name gives null,
// which callers must test.
std::unique_ptr<Format> makeFormat(const std::string& name, const std::string& path) {
  if (name == "vst3") return makeVst3Format(path);
  if (name == "vst2") return makeVst2Format(path);
  if (name == "aax") return makeAaxFormat(path);
  return nullptr;
}

// Loads the context's other files and keeps those whose identity equals that of the format under
// test. The caller owns the result. Reasons for leaving a file out are appended to skipped,
// separated by "; ", and text already there is kept.
std::vector<std::unique_ptr<Format>> sameInOtherFormats(CheckContext& ctx, std::string& skipped) {
  std::vector<std::unique_ptr<Format>> same;
  for (const auto& [name, path] : ctx.files) {
    if (name == ctx.format.name()) continue;
    std::unique_ptr<Format> other = makeFormat(name, path);
    std::string error;
    // A format name makeFormat does not know is passed over without an entry in skipped.
    if (!other) continue;
    // The identity is compared only after a successful load. A rejected format is destroyed at the
    // end of its iteration.
    if (!other->load(error))
      skipped += (skipped.empty() ? "" : "; ") + name + " " + path + " does not load: " + error;
    else if (other->identity() != ctx.format.identity())
      skipped += (skipped.empty() ? "" : "; ") + name + " " + path + " is another plug-in (" +
                 other->identity() + ")";
    else
      same.push_back(std::move(other));
  }
  return same;
}

std::string fixed(double value, int decimals) {
  char text[64];
  // snprintf cuts the text to 63 characters and always terminates it. fixed(2.5, 2) gives "2.50".
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace trx_check
