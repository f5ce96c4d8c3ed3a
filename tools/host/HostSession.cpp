/*
 * Drives one Trommelux_AudioMan as a host would, without an audio device. The constructor brings
 * the engine up; states, presets and single parameters are then loaded into it; render feeds it
 * MIDI and transport block by block and collects two output channels. The quarter position is kept
 * between render calls, so a second call carries on in musical time while its event frames count
 * from 0 again.
 */
#include "HostSession.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "AM_AudioObject.h"
#include "AM_ProcessInfo.h"
#include "Trommelux_AudioMan.h"

// Sample rate and tempo are set before reset, which comes last; the block size is not told to the
// engine here but with each block in render.
HostSession::HostSession(double sampleRate, std::int32_t blockFrames, double tempo)
    : mSampleRate(sampleRate), mBlockFrames(blockFrames), mTempo(tempo) {
  mEngine = std::make_unique<Trommelux_AudioMan>(Trommelux::kPluginId);
  mEngine->setHostName("trommelux-host");
  mEngine->setPluginAPI("Host");
  mEngine->engage();
  mEngine->setHostCallback(&HostSession::hostCallback, this);
  mEngine->setSampleRate(sampleRate);
  mEngine->getProcessInfo()->tempo = tempo;
  mEngine->reset();
}

HostSession::~HostSession() {
  mEngine->shutdown();
  mEngine.reset();
}

void HostSession::hostCallback(std::int32_t type, std::uint32_t value, void* user) {
  // A plug-in host would update its automation lanes and latency; the render host has none.
  (void)type;
  (void)value;
  (void)user;
}

bool HostSession::loadStateText(const std::string& text, std::string& error) {
  if (!mEngine->setStateInfo(text.c_str(), std::int32_t(text.size()), 0)) {
    error = "the engine refused the state text";
    return false;
  }
  return true;
}

bool HostSession::loadHostState(const std::string& text, std::string& error) {
  // Set ahead of the outcome, so error is filled even on success and the return value alone
  // decides.
  error = "the plug-in does not take the state";
  // Both wrappers leave a chunk of 8 bytes or less alone (VST2 ignores it, VST3 refuses it).
  if (text.size() <= 8) {
    error += " - it has 8 bytes or less";
    return false;
  }
  const std::string cut = mEngine->checkHostState(text.c_str(), text.size());
  if (!cut.empty()) {
    error += " - " + cut;
    return false;
  }
  return mEngine->setStateInfo(text.c_str(), std::int32_t(text.size()), 0);
}

bool HostSession::loadPreset(const std::string& path, std::string& error) {
  if (!mEngine->loadPreset(path)) {
    error = "cannot load the preset " + path;
    return false;
  }
  return true;
}

std::string HostSession::stateText() {
  std::int32_t length = 0;
  const AM_StateText state = mEngine->getStateInfo(length, 0, nullptr);
  if (!state) return {};
  // Ends the text at the first zero byte, or at length when there is none, so padding behind the
  // text is left out.
  return std::string(state->data(), ::strnlen(state->data(), std::size_t(length)));
}

// Takes one of three ways: bytes for a text parameter, a plain number after #, or a text that the
// engine turns into a value. The first writes through setParameterValueComplex, the other two
// share setParameterValue at the end.
bool HostSession::setParameter(const std::string& module, const std::string& parameter,
                               const std::string& value, std::string& error) {
  const std::int32_t index = mEngine->getParameterID(module.c_str(), parameter.c_str());
  if (index < 0) {
    error = "no parameter " + module + ":" + parameter + " (see --params)";
    return false;
  }
  const std::string name = module + ":" + parameter;
  if (const ParameterInfo* info = mEngine->getParameterInfo(index, false);
      info && info->valueType == k_chunkText) {
    // A text parameter (the look's skin name "PCore:GFile"): the text, cut to its room.
    const auto room = std::size_t(std::max(info->maxValue, 1.f));
    // Equal size is refused too, as the block must keep a closing zero byte: a room of 32 takes 31
    // bytes.
    if (value.size() >= room) {
      error = "\"" + value + "\" is longer than " + name + " holds (" + std::to_string(room - 1) +
              " bytes)";
      return false;
    }
    std::vector<char> block(room, 0);
    std::memcpy(block.data(), value.data(), value.size());
    mEngine->setParameterValueComplex(index, block.data(), std::int32_t(block.size()));
    return true;
  }
  float number = 0.f;
  if (!value.empty() && value[0] == '#') {
    // "#N": the parameter's own number, also where a value name reads the same ("4" may name
    // the fourth of a list, "#4" is 4).
    const ParameterInfo* info = mEngine->getParameterInfo(index, false);
    double n = 0.0;
    const char* first = value.data() + 1;
    const char* last = value.data() + value.size();
    const auto [end, code] = std::from_chars(first, last, n);
    // from_chars must use up the whole rest: # alone, #4x and #+4 are refused.
    if (code != std::errc() || end != last || !std::isfinite(n)) {
      error = "\"" + value + "\" is no number (#N sets " + name + " to N)";
      return false;
    }
    if (!info || n < double(info->minValue) || n > double(info->maxValue)) {
      std::ostringstream range;
      if (info) range << " (" << info->minValue << " to " << info->maxValue << ")";
      error = value + " is outside the range of " + name + range.str();
      return false;
    }
    number = float(n);
  } else if (!mEngine->getValueForText(index, value.c_str(), number, false)) {
    error = "\"" + value + "\" is not a value of " + name;
    return false;
  }
  mEngine->setParameterValue(index, number, false);
  return true;
}

// Renders whole blocks and appends them to left and right. events must be sorted by frame, since
// the last one sets the length and next only moves forward.
void HostSession::render(const HostEvents& events, double tailSeconds, std::vector<float>& left,
                         std::vector<float>& right,
                         const std::function<void(std::int64_t, std::int64_t)>& progress,
                         std::int64_t progressFrames) {
  const std::int64_t lastFrame = events.events.empty() ? 0 : events.events.back().frame;
  const auto total =
      std::int64_t(lastFrame + std::llround(std::max(0.0, tailSeconds) * mSampleRate));
  // Rounded up to whole blocks: 1000 frames in blocks of 512 make (1000 + 511) / 512 = 2 blocks,
  // so 1024 frames are written.
  const std::int64_t blocks = (total + mBlockFrames - 1) / mBlockFrames;
  left.reserve(left.size() + std::size_t(blocks * mBlockFrames));
  right.reserve(right.size() + std::size_t(blocks * mBlockFrames));
  std::vector<float> l(static_cast<std::size_t>(mBlockFrames));
  std::vector<float> r(static_cast<std::size_t>(mBlockFrames));
  AM_ProcessInfo* info = mEngine->getProcessInfo();
  std::size_t next = 0;
  const std::int64_t progressStep = std::max<std::int64_t>(
      1, progressFrames > 0 ? progressFrames : std::int64_t(mSampleRate) / 2);
  std::int64_t reported = 0;
  for (std::int64_t block = 0; block < blocks; ++block) {
    const std::int64_t start = block * mBlockFrames;
    // The transport of the block, then its MIDI at frame offsets, then the render entry.
    info->tempo = mTempo;
    // The second argument is the quarter rounded down to a multiple of 4: at 9.5 it is
    // floor(2.375) * 4 = 8.
    info->setCurrentQuarter(mQuarter, std::floor(mQuarter / 4.0) * 4.0, 1);
    // Sends the events that fall before the block's end, each at its offset: frame 700 in the
    // block from 512 goes out at 188. A frame before the block's start is held at offset 0.
    while (next < events.events.size() && events.events[next].frame < start + mBlockFrames) {
      const HostEvent& e = events.events[next++];
      mEngine->processMidiMessage(e.bytes, e.length,
                                  std::int32_t(std::max<std::int64_t>(0, e.frame - start)));
    }
    info->blockFrames = mBlockFrames;
    info->outputs[0] = l.data();
    info->outputs[1] = r.data();
    mEngine->process();
    // l and r end with this call, so the process info must not go on pointing at them.
    info->outputs[0] = info->outputs[1] = nullptr;
    left.insert(left.end(), l.begin(), l.end());
    right.insert(right.end(), r.begin(), r.end());
    // At 48000 Hz, 120 beats per minute and 512 frames, a block moves on by 512 / 48000 * 2 =
    // 0.0213 quarters.
    mQuarter += double(mBlockFrames) / mSampleRate * mTempo / 60.0;
    if (progress && start + mBlockFrames - reported >= progressStep) {
      reported = start + mBlockFrames;
      progress(reported, blocks * mBlockFrames);
    }
  }
  if (progress) progress(blocks * mBlockFrames, blocks * mBlockFrames);
}

namespace {

// Siblings are walked in the loop and only children recurse, so the call depth follows the tree's
// depth, not its width. Nodes that are no AM_AudioObject show just their name.
void listTree(AM_Tree* node, int depth, std::ostringstream& out) {
  for (; node; node = node->nextSibling()) {
    auto* module = dynamic_cast<AM_AudioObject*>(node);
    out << std::string(std::size_t(depth) * 2, ' ') << node->getName();
    if (module)
      out << "  (id " << module->getModuleId() << ", " << module->ownParameterCount()
          << " parameters, " << module->getChannelCount() << " channels)";
    out << '\n';
    if (node->firstChild()) listTree(node->firstChild(), depth + 1, out);
  }
}

}  // namespace

std::string HostSession::moduleTree() {
  std::ostringstream out;
  listTree(mEngine->getRootModule(), 0, out);
  return out.str();
}

std::string HostSession::parameterTable() {
  std::ostringstream out;
  out << "index\tmodule\tname\tlong name\tminimum\tmaximum\tdefault\tvalue\tflags\n";
  const std::int32_t count = mEngine->getNumParameters(false);
  for (std::int32_t i = 0; i < count; ++i) {
    const ParameterInfo* r = mEngine->getParameterInfo(i, false);
    if (!r) continue;
    const char* module = mEngine->getModuleName(r->moduleID);
    const char* valueText = mEngine->getValueString(i, false);
    char line[512];
    // A null module name prints as ? and a null value as nothing, since %s must not be given null.
    std::snprintf(line, sizeof line, "%d\t%s\t%s\t%s\t%g\t%g\t%g\t%s\t0x%x\n", i,
                  module ? module : "?", r->shortName, r->longName, double(r->minValue),
                  double(r->maxValue), double(r->defaultValue), valueText ? valueText : "",
                  r->flags);
    out << line;
  }
  return out.str();
}
