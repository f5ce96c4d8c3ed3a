#include "SongPosition.h"

#include <algorithm>
#include <cmath>

#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"

namespace {

// In the order of the tempo-division names: plain, dotted, triplets, whole bars.
constexpr double kNotesPerQuarter[24] = {
    16.0,       8.0,        4.0,        2.0,        1.0,        0.5,        0.25,       // 1/64..1/1
    16.0 / 3.0, 8.0 / 3.0,  4.0 / 3.0,  2.0 / 3.0,  1.0 / 3.0,                          // dotted
    6.0,        3.0,        1.5,        0.75,       0.375,                              // triplets
    1.0 / 8.0,  1.0 / 12.0, 1.0 / 16.0, 1.0 / 20.0, 1.0 / 24.0, 1.0 / 28.0, 1.0 / 32.0  // 2/1..8/1
};

// The reference is moved back step by step as long as that is a short walk; a position far
// before it (a host jumping back by hours) takes the same number of steps at once.
constexpr double kStepWalkLimit = 1024.0;

}  // namespace

double SongPosition::notesPerQuarter(std::int32_t swingBase) {
  return kNotesPerQuarter[std::clamp(swingBase, 0, 23)];
}

void SongPosition::advance(AM_ProcessInfo& info, std::int32_t frames) {
  if (frames < 0) frames = 0;
  const std::int32_t units = frames / 16;
  info.controlCountdown = std::max(info.controlCountdown - units, 0);
  info.chunkUnits = units;

  const double position = info.songPosition;
  // Bar lines belong to a playing transport; standing, the next one is 16 quarters on.
  double barLine = info.barStart + double(info.quartersPerBar);
  if (barLine < position || !info.playing) barLine = position + 16.0;

  const double seconds = double(frames) * info.samplePeriodD;
  const double advance = info.tempo / 60.0 * seconds;
  const double end = position + advance;
  info.barLine = barLine <= end ? 1 : 0;
  info.chunkAdvance = advance;

  // Swing, clock division and restart are parameter values that setters change at any time.
  const double amount = double(AM_ParameterAccess::loadFloat(&info.swing));
  if (!(amount > 0.0)) {
    info.swungTempo = info.tempo;
    info.stepPhase = 0.5;
    info.swungPhase = 0.5;
    info.lastStep = position;
    info.chunkEnd = end;
    AM_ParameterAccess::storeFloat(&info.swingGate, 1.f);
    return;
  }

  // One swing step spans two notes of the division.
  const double rate = notesPerQuarter(AM_ParameterAccess::loadInt(&info.clockDivision)) * 0.5;
  double used = position;
  if (AM_ParameterAccess::loadInt(&info.swingRestart) != 0) {
    if (position < info.triggerReference) {
      const double behind = (info.triggerReference - position) * rate;
      if (behind <= kStepWalkLimit) {
        while (position < info.triggerReference) info.triggerReference -= 1.0 / rate;
      } else {
        info.triggerReference -= std::ceil(behind) / rate;
      }
      info.lastStep = position;
    }
    used = position - info.triggerReference;
  }

  const double x = (used + advance) * rate;
  const double step = std::floor(x);
  double phase = x - step;
  if (phase < 0.0) phase += 1.0;
  info.stepPhase = phase;

  const double k = ((0.5 - amount * 0.005) * 0.5 + 0.25 - 0.5) * -4.0;
  const double swung = (k * phase + (1.0 - k)) * phase;
  AM_ParameterAccess::storeFloat(&info.swingGate, swung > 0.5 ? 1.f : 0.f);
  if (step > info.lastStep) info.lastStep = step;
  info.swungPhase = swung;
  info.chunkEnd = end;

  info.chunkAdvance = swung + step - info.lastStep;
  // A chunk of no frames has no duration to spread the advance over: the tempo stays.
  const double span = seconds * rate;
  const double swungTempo = span > 0.0 ? (info.chunkAdvance * 60.0) / span : info.tempo;
  info.swungTempo = std::isfinite(swungTempo) ? std::max(swungTempo, 1.0) : info.tempo;
}
