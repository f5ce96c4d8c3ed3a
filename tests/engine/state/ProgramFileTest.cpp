// The VST 2 program file that the format wrappers hand to hosts: its bytes, its name field cut on
// a character boundary, and the engine's own reader taking the state back out of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_PresetFile.h"

namespace program_file_test_cpp {
namespace {

std::string bytesOf(const std::vector<char>& file) { return std::string(file.begin(), file.end()); }

TEST(ProgramFile, HeaderNameAndStateByteForByte) {
  const std::string state = "#AM=X\nab";
  const std::vector<char> file =
      AM_PresetFile::makeFxp(state.data(), state.size(), 0x54735072u, 300, "Pad");
  const std::string expected = std::string("CcnK\0\0\0\x3c", 8) + std::string("FPCh\0\0\0\x01", 8) +
                               std::string("TsPr\0\0\0\x01", 8) + std::string("\0\0\x01\x2c", 4) +
                               "Pad" + std::string(25, '\0') + std::string("\0\0\0\x08", 4) + state;
  EXPECT_EQ(bytesOf(file), expected);
  // The engine's reader finds the same state behind the header.
  const AM_PresetFile::Payload payload = AM_PresetFile::extract(".fxp", file.data(), file.size());
  EXPECT_TRUE(payload.error.empty()) << payload.error;
  EXPECT_EQ(std::string(payload.text, std::size_t(payload.length)), state);
  // Nothing to write without a state.
  EXPECT_TRUE(AM_PresetFile::makeFxp(state.data(), 0, 1, 1, "Pad").empty());
  EXPECT_TRUE(AM_PresetFile::makeFxp(nullptr, 4, 1, 1, "Pad").empty());
}

TEST(ProgramFile, TheNameKeepsWholeCharactersInItsTwentySevenBytes) {
  const std::string a26(26, 'a'), a25(25, 'a');
  struct Case {
    std::string name, kept;
  } cases[] = {
      {"", ""},
      {a26 + "b", a26 + "b"},                // 27 bytes: all
      {a26 + "bc", a26 + "b"},               // 28: cut
      {a26 + "\xc3\x9c", a26},               // "Ü" across the cut: left out whole
      {a25 + "\xc3\x9c", a25 + "\xc3\x9c"},  // "Ü" ends at byte 27: kept
      {a25 + "\xe2\x82\xac", a25},           // "€", three bytes from byte 26
      {a25 + "e\xcc\x81", a25},              // "e" with its accent: together or not at all
  };
  const std::string state = "#AM=X\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<char> file = AM_PresetFile::makeFxp(state.data(), state.size(), 1, 1, c.name);
    ASSERT_EQ(file.size(), 60u + state.size());
    EXPECT_EQ(std::string(file.data() + 28, 28), c.kept + std::string(28 - c.kept.size(), '\0'));
  }
}

}  // namespace
}  // namespace program_file_test_cpp
