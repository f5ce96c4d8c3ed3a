/*
 * Feeds small tuning texts to readTuningFile and checks the resulting pitch of single notes. A
 * file gives cents and the array holds semitones, so 6910 becomes 69.1. A line that is out of
 * place, malformed or unreadable leaves its note at the default.
 */
#include <gtest/gtest.h>

#include <string>

#include "AM_TuningFile.h"
#include "LogCapture.h"

namespace tuning_file_test_cpp {
namespace {

namespace {

struct Tuned {
  float values[kTuningNotes];
  // The array is not initialised here, so readTuningFile must also fill the notes that no line
  // names: each gets its own number, note 5 the value 5.
  explicit Tuned(const std::string& text) { readTuningFile(values, text.c_str()); }
};

}  // namespace

TEST(TuningFile, NoteLinesOfBothSectionsSetPitchesInCents) {
  const Tuned only("; a tuning\n[Tuning]\nnote 69 = 6910\n");
  for (int n = 0; n < kTuningNotes; ++n) {
    if (n == 69)
      EXPECT_FLOAT_EQ(only.values[n], 69.1f);
    else
      EXPECT_EQ(only.values[n], float(n));
  }
  // The exact section is read second and wins.
  const Tuned both("[Exact Tuning]\nnote 60=6000.5\n[Tuning]\nnote 60 =\t6010\r\nnote 61 = 6110\n");
  EXPECT_FLOAT_EQ(both.values[60], 60.005f);
  EXPECT_FLOAT_EQ(both.values[61], 61.1f);
}

TEST(TuningFile, LinesThatAreNotNoteLinesChangeNothing) {
  struct Case {
    const char* text;
    int note;
    float expected;
  };
  const Case cases[] = {
      {"[Tuning]\nnote 128 = 1\nnote -1 = 1\n", 0, 0.f},
      {"[Tuning]\n  ; note 5 = 700\n", 5, 5.f},
      {"[Tuning]\n\t[Other]\nnote 5 = 700\n", 5, 5.f},  // the section ended
      {"[tuning]\nnote 5 = 700\n", 5, 5.f},             // headers are case-sensitive
      {"[Tun\n[Tuning]\nnote 5 = 700\n", 5, 7.f},       // a partial header is passed over
      {"[Tuning]\nnote 5 700\n", 5, 5.f},               // no "="
      {"[Tuning]\nnote x = 700\n", 5, 5.f},
      {"[Tuning]\n   note 5 = -250\n", 5, -2.5f},
      {"", 5, 5.f},
  };
  for (const Case& c : cases) {
    const Tuned t(c.text);
    EXPECT_FLOAT_EQ(t.values[c.note], c.expected) << c.text;
  }
}

TEST(TuningFile, UnreadableValuesAreLogged) {
  trx_test::LogCapture log;
  // One value is not a number and the other is missing. Both notes keep their defaults, and the
  // message counts 0 values read.
  const Tuned t("[Tuning]\nnote 7 = abc\nnote 8 =\n");
  EXPECT_EQ(t.values[7], 7.f);
  EXPECT_EQ(t.values[8], 8.f);
  EXPECT_TRUE(log.contains("bad line! found vars: 0"));
}

}  // namespace
}  // namespace tuning_file_test_cpp
