#include "AM_ProcessInfo.h"

#include <cmath>

#include "AM_RealtimeLog.h"

void AM_ProcessInfo::setCurrentQuarter(double position, double hostBarStart,
                                       std::uint8_t isPlaying) {
  barStart = hostBarStart;
  const bool started = isPlaying != 0 && playing == 0;
  if (started)
    AM_STD::RealtimeLog::shared().post(
        "HostPlaying changed: inQuarter: %.6f, lastQuarter %.6f currentQuarter %.6f", position,
        lastHostQuarter, songPosition);
  playing = isPlaying != 0 ? 1 : 0;

  if (!started && position == lastHostQuarter) {
    // The host did not move: the bar follows the position this engine advanced itself.
    const double bar = quartersPerBar > 0.f ? double(quartersPerBar) : 4.0;
    barStart = std::floor(songPosition / bar) * bar;
    return;
  }
  songPosition = position;
  lastHostQuarter = position;
  if (!(quartersPerBar > 0.f)) quartersPerBar = 4.f;
  const double bar = double(quartersPerBar);
  if (!std::isfinite(barStart) || !std::isfinite(position)) {
    barStart = std::isfinite(position) ? std::floor(position / bar) * bar : 0.0;
    return;
  }
  if (barStart > position) {
    // Whole bars back in one step: a host bar start far ahead costs no loop.
    barStart -= std::ceil((barStart - position) / bar) * bar;
    if (barStart > position) barStart -= bar;  // rounding of very distant bar starts
  }
}
