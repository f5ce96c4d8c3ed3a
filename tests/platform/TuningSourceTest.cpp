// The microtuning service: equal temperament without a library, the MTS-ESP client library
// opened with dlopen (a stand-in library built beside the tests), and the fake.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "AM_TuningSource.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace tuning_source_test_cpp {
namespace {

using AM_Platform::equalTemperedFrequency;

namespace {

// The stand-in library's control functions, reached through its own handle.
struct FakeMtsControl {
  // The loader keeps one copy of a library per process, so this handle and the one opened by the
  // code under test share the same state. What a test sets here is what the tuning source reads.
  void* handle =
      ::dlopen(trx_test::testPath("TRX_FAKE_MTS_LIBRARY").c_str(), RTLD_NOW | RTLD_LOCAL);
  template <class Fn>
  Fn get(const char* name) {
    // Nothing checks the requested type against the library, so Fn must match the exported
    // function's signature exactly.
    return reinterpret_cast<Fn>(::dlsym(handle, name));
  }
  ~FakeMtsControl() {
    if (handle) ::dlclose(handle);
  }
};

}  // namespace

TEST(TuningSource, EqualTemperament) {
  EXPECT_DOUBLE_EQ(equalTemperedFrequency(69), 440.0);
  // Twelve notes above 69 double the frequency: 440 * 2^(12/12) = 880. Note 60 lies nine below,
  // which gives 440 * 2^(-9/12), about 261.63.
  EXPECT_DOUBLE_EQ(equalTemperedFrequency(81), 880.0);
  EXPECT_NEAR(equalTemperedFrequency(60), 261.6255653, 1e-6);
  AM_Platform::EqualTemperamentTuning none;
  EXPECT_FALSE(none.registerClient());
  EXPECT_FALSE(none.hasMaster());
  EXPECT_DOUBLE_EQ(none.noteFrequency(57, 3), 220.0);
}

TEST(TuningSource, TheServiceInUseFallsBackToEqualTemperament) {
  AM_Platform::FakeTuningSource fake;
  AM_Platform::installTuningSource(&fake);
  EXPECT_EQ(&AM_Platform::tuningSource(), &fake);
  // A null pointer brings back the standard service; it must happen before the local fake is
  // destroyed.
  AM_Platform::installTuningSource(nullptr);
  AM_Platform::TuningSource& standard = AM_Platform::tuningSource();
  EXPECT_NE(&standard, &fake);
  bool libraryInstalled = false;
  // What the standard service answers depends on the machine, so the checks below run only where
  // none of the standard places holds a library.
  for (const auto& place : AM_Platform::MtsLibraryTuning::standardLocations())
    libraryInstalled = libraryInstalled || std::filesystem::exists(place);
  if (!libraryInstalled) {
    // Without the library: no client, no master, equal temperament.
    EXPECT_FALSE(standard.registerClient());
    EXPECT_FALSE(standard.hasMaster());
    EXPECT_DOUBLE_EQ(standard.noteFrequency(69, 0), 440.0);
  }
}

TEST(TuningSource, OnlyAbsolutePathsToCompleteLibrariesOpen) {
  // A bare name would let the loader search its own library path, so it is refused before the
  // file's contents matter.
  EXPECT_EQ(AM_Platform::MtsLibraryTuning::open("libMTS.so"), nullptr) << "no search path";
  trx_test::TempHome home;
  const auto missing = home.root() / "libMTS.so";
  EXPECT_EQ(AM_Platform::MtsLibraryTuning::open(missing), nullptr);
  {
    // The same path now exists but cannot be loaded. The inner scope closes the stream, so the
    // text is on disk before the next attempt.
    std::ofstream text(missing);
    text << "not a library\n";
  }
  EXPECT_EQ(AM_Platform::MtsLibraryTuning::open(missing), nullptr);
  // This one does load, so the refusal has to come from looking up the functions.
  EXPECT_EQ(AM_Platform::MtsLibraryTuning::open(trx_test::testPath("TRX_PARTIAL_MTS_LIBRARY")),
            nullptr)
      << "a library without the client functions";
  for (const auto& place : AM_Platform::MtsLibraryTuning::standardLocations())
    EXPECT_TRUE(place.is_absolute()) << place;
}

TEST(TuningSource, TheLibraryRegistersClientsAndAnswersItsTables) {
  FakeMtsControl control;
  ASSERT_NE(control.handle, nullptr);
  auto clients = control.get<int (*)()>("FakeMts_Clients");
  auto setMaster = control.get<void (*)(bool)>("FakeMts_SetMaster");
  auto setNote = control.get<void (*)(int, double)>("FakeMts_SetNote");
  auto setChannelNote = control.get<void (*)(int, int, double)>("FakeMts_SetChannelNote");
  auto useChannel = control.get<void (*)(int, bool)>("FakeMts_UseChannel");

  auto library = AM_Platform::MtsLibraryTuning::open(trx_test::testPath("TRX_FAKE_MTS_LIBRARY"));
  ASSERT_NE(library, nullptr);
  EXPECT_TRUE(library->supportsMultiChannel());
  EXPECT_TRUE(library->registerClient());
  EXPECT_EQ(clients(), 1);
  EXPECT_FALSE(library->hasMaster());
  setMaster(true);
  EXPECT_TRUE(library->hasMaster());

  // Note 69 now has two answers, 442 in the table for all channels and 430 in that of channel 5,
  // so each result below shows which table was read.
  setNote(69, 442.0);
  setChannelNote(5, 69, 430.0);
  EXPECT_DOUBLE_EQ(library->noteFrequency(69, -1), 442.0);
  EXPECT_DOUBLE_EQ(library->noteFrequency(69, 5), 442.0) << "channel 5 does not use its table";
  useChannel(5, true);
  EXPECT_DOUBLE_EQ(library->noteFrequency(69, 5), 430.0);
  // Channel 4 was never switched to its own table, so it still reads the shared one.
  EXPECT_DOUBLE_EQ(library->noteFrequency(69, 4), 442.0);
  // Unusable answers keep the note equally tempered.
  setNote(70, std::nan(""));
  // A frequency must be a number above zero; NaN needs its own case because every ordered
  // comparison with it is false.
  setNote(71, -3.0);
  EXPECT_DOUBLE_EQ(library->noteFrequency(70, -1), equalTemperedFrequency(70));
  EXPECT_DOUBLE_EQ(library->noteFrequency(71, -1), equalTemperedFrequency(71));
  // Note 200 lies outside the 128 entries of a table, so its frequency has to be calculated
  // instead of looked up.
  EXPECT_DOUBLE_EQ(library->noteFrequency(200, -1), equalTemperedFrequency(200));
  library->deregisterClient();
  EXPECT_EQ(clients(), 0);
  // The library's state lasts as long as it stays loaded, so the shared settings go back to their
  // defaults for any later test in this process.
  setMaster(false);
  setNote(69, 440.0);
  setNote(70, equalTemperedFrequency(70));
  setNote(71, equalTemperedFrequency(71));
  useChannel(5, false);
}

TEST(TuningSource, TheFakeTunesNotesAndChannels) {
  AM_Platform::FakeTuningSource fake;
  EXPECT_TRUE(fake.hasMaster());
  EXPECT_TRUE(fake.registerClient());
  EXPECT_EQ(fake.clientCount(), 1);
  fake.setReference(442.0);
  EXPECT_DOUBLE_EQ(fake.noteFrequency(69, -1), 442.0);
  // Note 57 is an octave below 69, so it follows the new reference: 442 / 2 = 221.
  EXPECT_DOUBLE_EQ(fake.noteFrequency(57, -1), 221.0);
  fake.setChannelNoteFrequency(1, 60, 250.0);
  // The entry of 250 is stored but its table is not in use yet, so the note still comes from the
  // reference: nine semitones below 442, about 262.81.
  EXPECT_NEAR(fake.noteFrequency(60, 1), 442.0 * std::exp2(-9.0 / 12.0), 1e-9);
  fake.useChannelTable(1, true);
  EXPECT_DOUBLE_EQ(fake.noteFrequency(60, 1), 250.0);
  fake.setMultiChannelSupported(false);
  // Channel 1 is still set to use its table, but without multi-channel support that setting has no
  // effect.
  EXPECT_NE(fake.noteFrequency(60, 1), 250.0);
  fake.deregisterClient();
  EXPECT_EQ(fake.clientCount(), 0);
}

}  // namespace
}  // namespace tuning_source_test_cpp
