#pragma once
// WAV files of the render host (libsndfile): stereo, 32-bit float or 16/24-bit PCM, written to a
// temporary file beside the target and renamed into place, so a failed write leaves no half
// file. Also the peak and RMS levels the host reports.
#include <cstdint>
#include <string>
#include <vector>

bool writeWav(const std::string& path, const std::vector<float>& left,
              const std::vector<float>& right, double sampleRate, std::int32_t bits,
              std::string& error);

struct Levels {
  double peakDb = -200.0;  // dBFS of the largest magnitude of both channels
  double rmsDb = -200.0;   // dBFS of the RMS of both channels together
};
Levels measureLevels(const std::vector<float>& left, const std::vector<float>& right);
