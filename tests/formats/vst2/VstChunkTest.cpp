// The state chunk: bank chunks carry "#pgm=" and the program name before the state text,
// program chunks the state alone; both restore on another instance; tiny chunks are ignored;
// the in-song flag follows rendered blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "AM_Clock.h"
#include "AM_VST_Chunk.h"
#include "LogCapture.h"
#include "VstTestHost.h"

namespace vst_chunk_test_cpp {
namespace {

using namespace vst2;
using namespace trx_test;

namespace {

struct Instance {
  explicit Instance(VstTestHost& host) : effect(host.create()) {}
  ~Instance() {
    if (effect) VstTestHost::close(effect);
  }
  VstTestProduct* product() const { return VstTestHost::productOf(effect); }
  AM_VST_Edit* wrapper() const { return VstTestHost::effectOf(effect); }
  std::string chunk(bool preset) {
    void* data = nullptr;
    const VstIntPtr size = VstTestHost::call(effect, effGetChunk, preset ? 1 : 0, 0, &data);
    return size > 0 && data ? std::string(static_cast<const char*>(data), std::size_t(size)) : "";
  }
  VstIntPtr setChunk(std::string text, bool preset) {
    return VstTestHost::call(effect, effSetChunk, preset ? 1 : 0, VstIntPtr(text.size()),
                             text.data());
  }
  float attack() const {
    return product()->getParameterValue(product()->indexOf(product()->env, 0), false);
  }
  void setAttack(float v) {
    product()->setParameterValue(product()->indexOf(product()->env, 0), v, false);
  }
  AEffect* effect;
};

class VstChunk : public ::testing::Test {
 protected:
  void SetUp() override { AM_Platform::installClock(&clock); }
  void TearDown() override { AM_Platform::installClock(nullptr); }
  AM_Platform::FakeClock clock{1000};  // milliseconds
  ProductEnvironment env;
  VstTestHost host;
};

}  // namespace

TEST_F(VstChunk, BankChunkStartsWithTheProgramName) {
  Instance fresh(host);
  const std::string bank = fresh.chunk(false);
  EXPECT_EQ(bank.rfind("#pgm=initialize\n", 0), 0u) << bank.substr(0, 40);
  const std::string program = fresh.chunk(true);
  EXPECT_EQ(program.rfind("#pgm=", 0), std::string::npos);
  EXPECT_NE(program.find("#AM="), std::string::npos);
}

TEST_F(VstChunk, RoundTripsRestoreValuesAndNames) {
  Instance source(host), target(host);
  source.setAttack(77.f);
  char name[] = "Glass Bells";
  VstTestHost::call(source.effect, effSetProgramName, 0, 0, name);

  // Bank: values and the program name.
  EXPECT_EQ(target.setChunk(source.chunk(false), false), 1);
  EXPECT_FLOAT_EQ(target.attack(), 77.f);
  EXPECT_STREQ(target.wrapper()->programName(), "Glass Bells");

  // Program: values only; the name stays.
  source.setAttack(12.f);
  EXPECT_EQ(target.setChunk(source.chunk(true), true), 1);
  EXPECT_FLOAT_EQ(target.attack(), 12.f);
  EXPECT_STREQ(target.wrapper()->programName(), "Glass Bells");

  // A "#pgm=" line renames, whatever the rest says; the host is asked to refresh.
  host.clear();
  std::string renamed = source.chunk(false);
  renamed.replace(0, renamed.find('\n'), "#pgm=Warm Pad");
  EXPECT_EQ(target.setChunk(renamed, false), 1);
  EXPECT_STREQ(target.wrapper()->programName(), "Warm Pad");
  EXPECT_FALSE(host.callsOf(audioMasterUpdateDisplay).empty());
  // Restoring twice in a row gives the same state.
  EXPECT_EQ(target.setChunk(renamed, false), 1);
  EXPECT_FLOAT_EQ(target.attack(), 12.f);
}

TEST_F(VstChunk, TinyAndRefusedChunksChangeNothing) {
  Instance target(host);
  target.setAttack(33.f);
  // Chunks of 8 bytes or less are not read at all: exactly-sized heap copies let the address
  // sanitizer see any read past them.
  for (std::size_t size : {0u, 1u, 5u, 8u}) {
    auto bytes = std::make_unique<char[]>(size ? size : 1);
    std::memcpy(bytes.get(), "#pgm=abc", size);
    EXPECT_EQ(VstTestHost::call(target.effect, effSetChunk, 0, VstIntPtr(size), bytes.get()), 1);
  }
  EXPECT_EQ(VstTestHost::call(target.effect, effSetChunk, 0, 100, nullptr), 1);
  EXPECT_TRUE(target.product()->inSongFlags.empty());
  EXPECT_STREQ(target.wrapper()->programName(), "initialize");
  // Text that is no state: the engine refuses it, the values stay.
  EXPECT_EQ(target.setChunk("#pgm=Broken\nnot a state at all", false), 1);
  EXPECT_FLOAT_EQ(target.attack(), 33.f);
  // A megabyte of one unbroken line: the engine refuses it, and the program name stays too (it is
  // part of the saved state).
  std::string hostile = "#pgm=" + std::string(1 << 20, 'x');
  EXPECT_EQ(target.setChunk(hostile, false), 1);
  EXPECT_STREQ(target.wrapper()->programName(), "initialize");
  EXPECT_FLOAT_EQ(target.attack(), 33.f);
  // Half a megabyte of section markers that each reach for the one end: refused in one pass,
  // with one line in the log (not one per marker).
  {
    LogCapture log;
    std::string markers = "#pgm=Markers\n#AM=TestSynth\n";
    while (markers.size() < 500000) markers += "$$$$9\n?";
    markers += "=0\n";
    EXPECT_EQ(target.setChunk(markers, false), 1);
    EXPECT_STREQ(target.wrapper()->programName(), "initialize");
    EXPECT_FLOAT_EQ(target.attack(), 33.f);
    const std::string lines = log.text();
    EXPECT_LT(std::count(lines.begin(), lines.end(), '\n'), 20) << lines.substr(0, 1000);
  }
  // A state cut before its end, or one naming another product, is refused whole: no program
  // name, no value.
  Instance source(host);
  source.setAttack(12.f);
  source.wrapper()->setProgramName(const_cast<char*>("Named"));
  const std::string whole = source.chunk(false);
  ASSERT_NE(whole.find("$$$$"), std::string::npos);
  for (const std::string& bad :
       {whole.substr(0, whole.size() / 2), whole.substr(0, whole.find("$$$$")),
        std::string(8, '\xff') + whole}) {
    EXPECT_EQ(target.setChunk(bad, false), 1);
    EXPECT_STREQ(target.wrapper()->programName(), "initialize");
    EXPECT_FLOAT_EQ(target.attack(), 33.f);
  }
}

// A host restores its project before it plays, however long loading takes (a large project takes
// seconds between the plug-in's construction and its chunk): a chunk before the second block
// comes with the project, locked and instance parameters (look, size, controller assignments)
// included; a later one is a preset.
TEST_F(VstChunk, InSongFollowsRenderedBlocksNotAge) {
  const std::string state = Instance(host).chunk(true);
  float left[16] = {}, right[16] = {};
  float* outs[2] = {left, right};
  {
    Instance late(host);
    clock.advance(60000);
    late.setChunk(state, true);
    late.effect->processReplacing(late.effect, nullptr, outs, 16);
    clock.advance(60000);
    late.setChunk(state, true);
    late.effect->processReplacing(late.effect, nullptr, outs, 16);
    late.setChunk(state, true);
    EXPECT_EQ(late.product()->inSongFlags, (std::vector<std::uint8_t>{1, 1, 0}));
  }
  {
    // The flag reaches the engine: the look's size comes back with the project only.
    Instance source(host);
    VstTestProduct& engine = *source.product();
    engine.setParameterValue(engine.getParameterID("PCore", "GScale"), 5.f, false);
    const std::string project = source.chunk(false);
    Instance loaded(host), playing(host);
    clock.advance(5000);
    loaded.setChunk(project, false);
    for (int block = 0; block < 2; ++block)
      playing.effect->processReplacing(playing.effect, nullptr, outs, 16);
    playing.setChunk(project, false);
    auto scale = [](Instance& i) {
      return i.product()->getParameterValue(i.product()->getParameterID("PCore", "GScale"), false);
    };
    EXPECT_EQ(scale(loaded), 5.f);
    EXPECT_NE(scale(playing), 5.f);
  }
}

TEST(VstChunkProgramLine, ReadsOnlyTheFirstLineWithinTheChunk) {
  const struct {
    std::string chunk;
    bool named;
    std::string name;
  } cases[] = {
      {"#pgm=Warm Pad\n#AM=1", true, "Warm Pad"},
      {"#pgm=Warm Pad\r\n#AM=1", true, "Warm Pad"},
      {"#pgm=\n#AM=1", true, ""},
      {"#pgm=No break", true, "No break"},
      {"#pgm=", true, ""},
      {"#pgm", false, ""},
      {"#AM=1\n#pgm=Later", false, ""},
      {std::string("#pgm=Zero\0Rest", 14), true, "Zero"},
      {"#pgm=" + std::string(300, 'n') + "\n", true, std::string(255, 'n')},
  };
  for (const auto& c : cases) {
    std::string name = "stale";
    EXPECT_EQ(programNameFromChunk(c.chunk.data(), c.chunk.size(), name), c.named) << c.chunk;
    EXPECT_EQ(name, c.name) << c.chunk;
  }
  std::string name;
  EXPECT_FALSE(programNameFromChunk(nullptr, 10, name));
  // The size bounds the read, not a line break.
  EXPECT_TRUE(programNameFromChunk("#pgm=abcdef", 8, name));
  EXPECT_EQ(name, "abc");
}

}  // namespace
}  // namespace vst_chunk_test_cpp
