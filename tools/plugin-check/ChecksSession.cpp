// Checks of a session that changes under the plug-in: rate and block size changed while it
// runs, state moved in every lifecycle state, parameters pushed into their corners.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Checks.h"

namespace trx_check {

namespace {

// The fundamental by normalised autocorrelation between 30 Hz and 2 kHz: the first lag within
// 10 % of the best, refined by a parabola through its neighbours; 0 when nothing repeats.
double pitchOf(const std::vector<float>& x, double rate) {
  const std::size_t minLag = std::size_t(rate / 2000.0), maxLag = std::size_t(rate / 30.0);
  if (x.size() < maxLag * 2) return 0.0;
  std::vector<double> r(maxLag + 2, 0.0);
  for (std::size_t lag = minLag; lag <= maxLag + 1; ++lag) {
    double sum = 0.0, e0 = 0.0, e1 = 0.0;
    for (std::size_t i = 0; i + lag < x.size(); ++i) {
      sum += double(x[i]) * x[i + lag];
      e0 += double(x[i]) * x[i];
      e1 += double(x[i + lag]) * x[i + lag];
    }
    r[lag] = sum / std::sqrt(e0 * e1 + 1e-30);
  }
  const double best = *std::max_element(r.begin() + long(minLag), r.begin() + long(maxLag) + 1);
  for (std::size_t lag = minLag + 1; lag <= maxLag; ++lag)
    if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
      const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
      const double shift = (a - 2 * b + c) != 0.0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0;
      return rate / (double(lag) + shift);
    }
  return 0.0;
}

double rms(const std::vector<float>& x, std::size_t from) {
  double sum = 0.0;
  for (std::size_t k = from; k < x.size(); ++k) sum += double(x[k]) * x[k];
  return x.size() > from ? std::sqrt(sum / double(x.size() - from)) : 0.0;
}

struct Tone {
  double pitch = 0.0, level = 0.0;
};

// A held note after its attack: pitch and level; the note is released afterwards.
Tone measureNote(Instance& instance, double rate, std::int32_t frames) {
  instance.left.clear();
  instance.right.clear();
  renderNote(instance, 57, 0.4, rate, frames);
  const std::size_t steady = std::size_t(rate * 0.2);
  const std::vector<float> tail(
      instance.left.begin() + long(std::min(steady, instance.left.size())), instance.left.end());
  Tone t{pitchOf(tail, rate), rms(instance.left, steady)};
  Block off;
  off.frames = frames;
  off.notes = {{0, 0x80, 57, 0}};
  instance.process(off);
  for (double s = 0.0; s < 3.0; s += double(frames) / rate) {  // let the release and echoes end
    Block quiet;
    quiet.frames = frames;
    instance.process(quiet);
  }
  return t;
}

}  // namespace

CheckResult checkRateChange(CheckContext& ctx) {
  auto instance = ctx.create();
  if (!instance) return CheckResult::fail("create failed");
  instance->prepare(48000.0, 512);
  const Tone reference = measureNote(*instance, 48000.0, 512);
  if (reference.pitch <= 0.0 || reference.level < 1e-4)
    return CheckResult::fail("the reference note has no pitch");
  double worstCents = 0.0, worstDb = 0.0;
  std::int32_t step = 0;
  for (double rate : {44100.0, 96000.0, 22050.0, 192000.0}) {
    for (bool stopFirst : {true, false}) {
      if (stopFirst) instance->stop();
      const std::int32_t frames = step++ % 2 ? 1024 : 128;  // the largest block up and down
      if (!instance->prepare(rate, frames))
        return CheckResult::fail("refused " + fixed(rate, 0) + " Hz");
      const Tone t = measureNote(*instance, rate, frames);
      const double cents = t.pitch > 0.0 ? 1200.0 * std::log2(t.pitch / reference.pitch) : 1e9;
      const double db = t.level > 0.0 ? 20.0 * std::log10(t.level / reference.level) : -1e9;
      if (std::fabs(cents) > std::fabs(worstCents)) worstCents = cents;
      if (std::fabs(db) > std::fabs(worstDb)) worstDb = db;
      if (std::fabs(cents) > 10.0 || std::fabs(db) > 1.0)
        return CheckResult::fail("at " + fixed(rate, 0) + " Hz" +
                                 (stopFirst ? "" : " without stopping first") + " the note moved " +
                                 fixed(cents, 1) + " cents and " + fixed(db, 2) + " dB");
    }
  }
  return CheckResult::pass("worst pitch change " + fixed(worstCents, 2) + " cents, level " +
                           fixed(worstDb, 2) + " dB");
}

namespace {

constexpr double kSilentDb = -120.0;

double dbOf(double level) { return level > 1e-6 ? 20.0 * std::log10(level) : kSilentDb; }

// A held note's level in a fresh instance that was given the state before its first prepare.
double levelOfState(CheckContext& ctx, const std::string& state) {
  auto instance = ctx.create();
  if (!instance || !instance->loadState(state) || !instance->prepare(48000.0, 256)) return -1.0;
  renderNote(*instance, 57, 0.4, 48000.0, 256);
  return rms(instance->left, std::size_t(48000.0 * 0.2));
}

// A state with every writable parameter at value (at random where it is negative), saved by an
// instance that rendered it.
bool stateWith(CheckContext& ctx, double value, std::string& state) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto source = ctx.create();
  if (!source || !source->prepare(48000.0, 256)) return false;
  for (std::int32_t i = 0; i < source->paramCount(); ++i) {
    const ParamInfo p = source->paramInfo(i);
    if (p.automatable && !p.readOnly && !p.bypass)
      source->setParam(i, value < 0.0 ? unit(ctx.rng) : value);
  }
  Block b;
  b.frames = 16;
  source->process(b);
  return source->saveState(state);
}

}  // namespace

CheckResult checkStateInEveryState(CheckContext& ctx) {
  // Two states: the plug-in's own first state and another in which a note sounds at least 6 dB
  // apart, so that the level tells which state the audio follows; every plug-in is judged alike.
  // The other: every parameter at 0, at 1, then drawn at random, until one is that far apart.
  constexpr int kDraws = 8;
  constexpr double kApartDb = 6.0;
  std::string states[2];
  double levels[2] = {-1.0, -1.0};
  {
    auto first = ctx.create();
    if (!first || !first->prepare(48000.0, 256)) return CheckResult::fail("create failed");
    Block b;
    b.frames = 16;
    first->process(b);
    if (!first->saveState(states[0])) return CheckResult::fail("save refused");
  }
  levels[0] = levelOfState(ctx, states[0]);
  if (levels[0] < 0.0) return CheckResult::fail("a fresh instance refused the plug-in's own state");
  for (int draw = 0; draw < kDraws; ++draw) {
    std::string state;
    if (!stateWith(ctx, draw == 0 ? 0.0 : draw == 1 ? 1.0 : -1.0, state))
      return CheckResult::fail("save refused");
    const double level = levelOfState(ctx, state);
    if (level < 0.0) return CheckResult::fail("a fresh instance refused a saved state");
    if (states[1].empty() ||
        std::fabs(dbOf(level) - dbOf(levels[0])) > std::fabs(dbOf(levels[1]) - dbOf(levels[0]))) {
      states[1] = state;
      levels[1] = level;
    }
    if (std::fabs(dbOf(levels[1]) - dbOf(levels[0])) >= kApartDb) break;
  }
  std::vector<double> values[2];
  for (int k = 0; k < 2; ++k) {
    auto reader = ctx.create();
    if (!reader || !reader->loadState(states[k]))
      return CheckResult::fail("a saved state does not load");
    for (std::int32_t i = 0; i < reader->paramCount(); ++i) values[k].push_back(reader->param(i));
  }
  const bool audible = std::fabs(dbOf(levels[1]) - dbOf(levels[0])) >= kApartDb;

  // Each state in turn, loaded before the first prepare, when prepared and while processing;
  // judged by the values the plug-in reports, then by the level of a note played afterwards.
  auto instance = ctx.create();
  if (!instance) return CheckResult::fail("create failed");
  std::string heard;
  auto loadsIn = [&](int which, const char* when, bool prepared) -> std::string {
    std::string blob;
    if (!instance->saveState(blob) || !instance->loadState(states[which]))
      return std::string("state refused ") + when;
    for (std::int32_t i = 0; i < instance->paramCount(); ++i)
      if (!(std::fabs(instance->param(i) - values[which][std::size_t(i)]) <= 0.005))
        return std::string("a state loaded ") + when + " reports " + instance->paramInfo(i).name +
               " as " + fixed(instance->param(i), 4) + ", saved " +
               fixed(values[which][std::size_t(i)], 4);
    if (!prepared) instance->prepare(48000.0, 256);
    if (!audible) return {};
    // A load may mute the output and fade back in (Trommelux: within 2000 frames); the note is
    // played once that is over.
    for (std::int32_t frame = 0; frame < 4800; frame += 256) {
      Block settle;
      instance->process(settle);
    }
    const double db = dbOf(measureNote(*instance, 48000.0, 256).level);
    heard += (heard.empty() ? "" : ", ") + fixed(db, 1);
    if (std::fabs(db - dbOf(levels[which])) >= std::fabs(db - dbOf(levels[1 - which])))
      return std::string("a state loaded ") + when + " did not reach the audio: a note sounds at " +
             fixed(db, 1) + " dBFS, as in the other state (" + fixed(dbOf(levels[1 - which]), 1) +
             "), not " + fixed(dbOf(levels[which]), 1) + " as in a fresh instance given the state";
    return {};
  };
  std::string problem = loadsIn(1, "before prepare", false);
  if (problem.empty()) {
    instance->stop();
    instance->prepare(48000.0, 256);
    problem = loadsIn(0, "when prepared", true);
  }
  if (problem.empty()) {
    renderNote(*instance, 60, 0.2, 48000.0, 256);
    problem = loadsIn(1, "while processing", true);
  }
  const std::string figure =
      audible ? "a note in two states at " + fixed(dbOf(levels[0]), 1) + " and " +
                    fixed(dbOf(levels[1]), 1) +
                    " dBFS; after loads before prepare, when prepared "
                    "and while processing at " +
                    heard + " dBFS"
              : "values after loads before prepare, when prepared and while processing; no two "
                "states " +
                    fixed(kApartDb, 0) + " dB apart in " + std::to_string(kDraws) +
                    " tries, the audio not judged";
  if (!problem.empty()) return CheckResult::fail(problem, figure);
  return CheckResult::pass(figure);
}

CheckResult checkCorners(CheckContext& ctx) {
  std::uniform_int_distribution<int> coin(0, 1);
  // A random corner that renders silence is drawn again, a few times: it judges little.
  constexpr int kDrawsPerCorner = 4;
  double loudest = 0.0;
  std::int32_t audible = 0, draws = 0;
  for (int corner = 0; corner < 7; ++corner) {
    for (int draw = 0; draw < (corner >= 2 ? kDrawsPerCorner : 1); ++draw) {
      ++draws;
      auto instance = ctx.create();
      if (!instance) return CheckResult::fail("create failed");
      instance->prepare(48000.0, 512);
      // The sound's parameters: not the messages a format lists as parameters (VST3's proxies of
      // MIDI controllers, among them all notes off, and its program switch), which a host never
      // automates. A random corner moves about half of them to an end and keeps the others where
      // the plug-in starts: with every one at an end, one of the ways to silence a sound (a
      // level, an envelope's trigger, a cutoff) is nearly always taken.
      for (std::int32_t i = 0; i < instance->paramCount(); ++i) {
        const ParamInfo p = instance->paramInfo(i);
        if (p.bypass || p.readOnly || !p.automatable) continue;
        if (corner >= 2 && coin(ctx.rng) == 0) continue;
        const double v = corner == 0 ? 0.0 : corner == 1 ? 1.0 : double(coin(ctx.rng));
        instance->setParam(i, v);
      }
      Block keys;
      keys.frames = 512;
      for (std::uint8_t c = 0; c < 16; ++c)
        for (std::uint8_t k = 0; k < 128; ++k)
          keys.notes.push_back({0, std::uint8_t(0x90 | c), k, 127});
      instance->process(keys);
      for (int b = 0; b < 30; ++b) {
        Block block;
        block.frames = 512;
        instance->process(block);
      }
      const double p = std::max(peak(instance->left), peak(instance->right));
      loudest = std::max(loudest, p);
      if (ctx.oracle.violations > 0)
        return CheckResult::fail(std::string("corner ") +
                                     (corner == 0   ? "all 0"
                                      : corner == 1 ? "all 1"
                                                    : "random") +
                                     " broke the output",
                                 "peak " + fixed(loudest, 2));
      if (p >= 1e-3) {
        ++audible;
        break;
      }
    }
  }
  // The product documents no output ceiling: the peak is reported, finiteness judged; corners
  // that all render silence judged nothing.
  const std::string figure = "peak " + fixed(loudest, 2) + ", every sample finite, " +
                             std::to_string(audible) + " of 7 corners audible (" +
                             std::to_string(draws) + " drawn)";
  if (audible == 0) return CheckResult::fail("every corner renders silence", figure);
  return CheckResult::pass(figure);
}

}  // namespace trx_check
