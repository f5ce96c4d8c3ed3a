#pragma once
// Test support: a picture the headless driver drew against its committed golden picture, judged
// by ImageMagick's compare (the number of differing pixels). A picture that differs is copied to
// the temporary folder as "trx-<golden name>" for a person to look at (or to commit as the new
// golden after a wanted change).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "RunCommand.h"

namespace trx_test {

// The count compare prints: a whole number, or from a million pixels on one in exponent form
// ("2.88e+06"); -1 for anything else (a message).
inline long parseDifferingPixels(const std::string& output) {
  std::size_t used = 0;
  double count = -1;
  try {
    count = std::stod(output, &used);
  } catch (...) {
    return -1;
  }
  if (output.find_first_not_of(" \n", used) != std::string::npos || !(count >= 0)) return -1;
  return std::lround(count);
}

// The pixels in which two pictures differ; -1 when compare cannot tell.
inline long differingPixels(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto result = runCommand({"compare", "-metric", "AE", a.string(), b.string(), "null:"});
  if (result.exitCode != 0 && result.exitCode != 1) return -1;
  return parseDifferingPixels(result.output);
}

// Expects the picture to differ from the golden one in at most `tolerance` pixels.
inline void expectGolden(const std::filesystem::path& picture, const std::filesystem::path& golden,
                         long tolerance) {
  namespace fs = std::filesystem;
  const long differing = differingPixels(picture, golden);
  const fs::path kept = fs::temp_directory_path() / ("trx-" + golden.filename().string());
  if (differing != 0) fs::copy_file(picture, kept, fs::copy_options::overwrite_existing);
  EXPECT_GE(differing, 0) << "compare failed on " << picture;
  EXPECT_LE(differing, tolerance) << "the picture is in " << kept;
}

}  // namespace trx_test
