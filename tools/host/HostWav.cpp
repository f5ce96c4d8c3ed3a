/*
 * Stores a stereo render as a WAV file through libsndfile and measures its peak and RMS levels.
 * The two functions share no state.
 */
#include "HostWav.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

bool writeWav(const std::string& path, const std::vector<float>& left,
              const std::vector<float>& right, double sampleRate, std::int32_t bits,
              std::string& error) {
  SF_INFO format{};
  format.samplerate = int(std::lround(sampleRate));
  format.channels = 2;
  // Bit depths other than 16 and 24 give 32-bit float.
  format.format = SF_FORMAT_WAV | (bits == 16   ? SF_FORMAT_PCM_16
                                   : bits == 24 ? SF_FORMAT_PCM_24
                                                : SF_FORMAT_FLOAT);
  // Written beside the target and renamed at the end, so a failed write leaves an existing file at
  // path untouched.
  const std::string temporary = path + ".part";
  SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &format);
  if (!file) {
    error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  // PCM is clipped at full scale rather than wrapped; no peak chunk, whose time stamp would
  // make two renders of the same input differ.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  // The longer channel is cut to the shorter one.
  const std::size_t frames = std::min(left.size(), right.size());
  std::vector<float> interleaved(2 * 4096);
  bool ok = true;
  for (std::size_t at = 0; at < frames && ok; at += 4096) {
    const std::size_t n = std::min<std::size_t>(4096, frames - at);
    for (std::size_t i = 0; i < n; ++i) {
      interleaved[2 * i] = left[at + i];
      interleaved[2 * i + 1] = right[at + i];
    }
    ok = sf_writef_float(file, interleaved.data(), sf_count_t(n)) == sf_count_t(n);
  }
  // The error text is fetched before sf_close, which ends the handle; a close failure is reported
  // only if no write failed earlier.
  if (!ok) error = "cannot write " + path + ": " + sf_strerror(file);
  if (sf_close(file) != 0 && ok) {
    ok = false;
    error = "cannot finish " + path;
  }
  std::error_code ec;
  if (ok) std::filesystem::rename(temporary, path, ec);
  if (ok && ec) {
    ok = false;
    error = "cannot move " + temporary + " to " + path + ": " + ec.message();
  }
  if (!ok) std::filesystem::remove(temporary, ec);
  return ok;
}

// Both channels are pooled: left at constant 1 and right silent give a peak of 0 dB and an RMS of
// sqrt(0.5), about -3.01 dB.
Levels measureLevels(const std::vector<float>& left, const std::vector<float>& right) {
  Levels levels;
  double peak = 0.0, sum = 0.0;
  std::size_t count = 0;
  for (const std::vector<float>* channel : {&left, &right}) {
    for (float v : *channel) {
      peak = std::max(peak, double(std::fabs(v)));
      sum += double(v) * double(v);
    }
    count += channel->size();
  }
  // The floor avoids the logarithm of zero; silence and empty input read -200 dB.
  auto db = [](double x) { return x > 1e-10 ? 20.0 * std::log10(x) : -200.0; };
  levels.peakDb = db(peak);
  levels.rmsDb = count ? db(std::sqrt(sum / double(count))) : -200.0;
  return levels;
}
