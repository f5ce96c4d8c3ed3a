// The golden-picture judge against ImageMagick's compare itself: counts of a million pixels and
// more come in exponent form and must not read as their first digit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "GoldenPicture.h"
#include "RunCommand.h"

namespace golden_picture_test_cpp {
namespace {

namespace fs = std::filesystem;

// The output must be one whole number, with a line end allowed after it: "2.88e+06" reads as
// 2880000, but "12 pixels" as -1. The -1 stands for unknown and must stay distinct from 0, which
// means equal pictures.
TEST(GoldenPicture, CountsReadWholeAndMessagesReadAsUnknown) {
  struct Case {
    const char* output;
    long pixels;
  } cases[] = {{"0", 0},
               {"352800", 352800},
               {"2.88e+06", 2880000},
               {"1.5e+06\n", 1500000},
               {"", -1},
               {"12 pixels", -1},
               {"-3", -1},
               {"nan", -1},
               {"compare: unable to open image 'x.png'", -1}};
  for (const Case& c : cases)
    EXPECT_EQ(trx_test::parseDifferingPixels(c.output), c.pixels) << c.output;
}

TEST(GoldenPicture, PicturesOfMillionsOfPixelsDifferInAllOfThem) {
  // The process id keeps test processes running side by side out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("trx-golden-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  for (const char* colour : {"red", "blue"}) {
    const auto made =
        trx_test::runCommand({"convert", "-size", "1000x1000", std::string("xc:") + colour,
                              (folder / (std::string(colour) + ".png")).string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }
  // Both pictures are one solid colour, so 1000 x 1000 pixels differ.
  EXPECT_EQ(trx_test::differingPixels(folder / "red.png", folder / "blue.png"), 1000000);
  EXPECT_EQ(trx_test::differingPixels(folder / "red.png", folder / "red.png"), 0);
  // A picture that cannot be read must not count as equal.
  EXPECT_EQ(trx_test::differingPixels(folder / "red.png", folder / "missing.png"), -1);
  // With an error code remove_all does not throw, so a failed cleanup leaves the result alone.
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace golden_picture_test_cpp
