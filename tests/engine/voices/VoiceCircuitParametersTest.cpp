/*
 * Checks what a voice circuit reports about its parameters and modulation sources, and how its
 * configuration calls change those answers. Many tests query a bare AM_VoiceCircuit constructed
 * with nullptr; those that write parameter values or add a child module go through a VoiceEngine.
 * The VCP constants are relative to the circuit, so queries on a circuit add ownParameterBase(),
 * while VCP::record takes the constant as it is. Configuration calls belong to one instance, so a
 * fresh circuit is built wherever an unconfigured or differently configured one is needed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AM_VoiceCircuit.h"
#include "AM_VoiceCircuitParameters.h"
#include "LogCapture.h"
#include "VoiceTestSupport.h"

namespace voice_circuit_parameters_test_cpp {
namespace {

using trx_test::VoiceEngine;
using VCP = AM_VoiceCircuitParameters;

namespace {

// Joins the value names of one parameter with commas, so a whole list can be compared as one
// string. A parameter without value names gives a count of 0 and therefore an empty string.
std::string names(AM_VoiceCircuit& circuit, std::int32_t own) {
  ValueNameView view;
  const std::int32_t count = circuit.getValueNames(circuit.ownParameterBase() + own, view);
  std::string text;
  for (std::int32_t i = 0; i < count; ++i) {
    if (i) text += ',';
    text += view.name(i);
  }
  return text;
}

}  // namespace

// Reads the shared table directly, without a circuit, so the expected values are those before any
// instance applies its own configuration.
TEST(VoiceCircuitParameters, TableRecords) {
  struct Expect {
    std::int32_t own;
    const char* shortName;
    const char* longName;
    std::uint32_t type;
    float minValue, maxValue, defaultValue;
    std::uint32_t flags;
  };
  // Columns follow the fields of Expect. The row at kVoiceDetune1 + 7 expects the record "Voice8",
  // so the detune records must stay consecutive and in voice order.
  const Expect rows[] = {
      {VCP::kVoices, "Voices", "Voices", 0, 0, 2, 1, 0x84},
      {VCP::kVoiceStack, "Voicing", "Voice Stack", 0, 1, 8, 1, 0x84},
      {VCP::kGlideMode, "PortaM", "GlideMode", 0, 0, 1, 0, 0xa4},
      {VCP::kGlide2, "Porta2", "Glide2", 1, -100, 100, 0, 0xf},
      {VCP::kTuning, "MTunN", "Tuning", 1540, 0, 64, 0, 0x8000080},
      {VCP::kTuningTable, "MTunT", "TuningTable", 260, 0, 512, 1, 0x80},
      {VCP::kTranspose, "Trsp", "Transpose", 0, -24, 24, -12, 0x4},
      {VCP::kVoiceDetune1 + 7, "Vc8", "Voice8", 1, -24, 24, 0, 0},
      {VCP::kKeyPressed, "KeyP", "KeyPressed", 260, 0, 16, 1, 0x400},
      {VCP::kPitchWheelMeter, "mPW", "PitchWheel Meter", 3, -100, 100, 0, 0},
      {VCP::kQuantizeKeys, "QtzKeys", "Quantize Key Bits", 0, 0, 4095, 0, 0x4},
  };
  for (const Expect& e : rows) {
    const ParameterInfo& r = VCP::record(e.own);
    EXPECT_STREQ(r.shortName, e.shortName);
    EXPECT_STREQ(r.longName, e.longName) << e.shortName;
    EXPECT_EQ(r.valueType, e.type) << e.shortName;
    EXPECT_EQ(r.minValue, e.minValue) << e.shortName;
    EXPECT_EQ(r.maxValue, e.maxValue) << e.shortName;
    EXPECT_EQ(r.defaultValue, e.defaultValue) << e.shortName;
    EXPECT_EQ(r.flags, e.flags) << e.shortName;
    EXPECT_EQ(r.moduleID, -1);
  }
}

TEST(VoiceCircuitParameters, VoiceAmountsFollowTheVoiceCountSwitch) {
  AM_VoiceCircuit plain(nullptr);
  auto voices = plain.getParameterInfo(plain.ownParameterBase() + VCP::kVoices);
  ASSERT_TRUE(voices);
  EXPECT_EQ(voices->maxValue, 2.f);
  EXPECT_EQ(voices->defaultValue, 1.f);
  EXPECT_EQ(names(plain, VCP::kVoices), "few,medium,many");

  AM_VoiceCircuit counted(nullptr);
  counted.setVoiceCountSwitch(true);
  voices = counted.getParameterInfo(counted.ownParameterBase() + VCP::kVoices);
  ASSERT_TRUE(voices);
  // The value is a position in the name list, not a number of voices: six names give a maximum of
  // 5, and the default 5 is the last name, "8". Without the switch, default 1 of three names is
  // "medium".
  EXPECT_EQ(voices->maxValue, 5.f);
  EXPECT_EQ(voices->defaultValue, 5.f);
  EXPECT_EQ(names(counted, VCP::kVoices), "2,3,4,5,6,8");
}

TEST(VoiceCircuitParameters, ModeNamesAndCustomListsStayPerInstance) {
  AM_VoiceCircuit plain(nullptr);
  EXPECT_EQ(names(plain, VCP::kMode), "poly,mono,legato,duo");

  AM_VoiceCircuit three(nullptr);
  three.setThreeModeConfiguration();
  EXPECT_EQ(names(three, VCP::kMode), "poly,mono,legato");
  // The maximum has to follow the list as its length minus one: three names give 2 here, the five
  // custom names below give 4.
  EXPECT_EQ(three.getParameterInfo(three.ownParameterBase() + VCP::kMode)->maxValue, 2.f);

  AM_VoiceCircuit custom(nullptr);
  const ValueName list[5] = {{"poly"}, {"mono"}, {"unison"}, {"poly2"}, {"arpeggiator"}};
  custom.setModeNames(list, 5);
  EXPECT_EQ(names(custom, VCP::kMode), "poly,mono,unison,poly2,arpeggiator");
  EXPECT_EQ(custom.getParameterInfo(custom.ownParameterBase() + VCP::kMode)->maxValue, 4.f);
  // The other instances and the shared table keep their maximum.
  EXPECT_EQ(plain.getParameterInfo(plain.ownParameterBase() + VCP::kMode)->maxValue, 3.f);
  EXPECT_EQ(VCP::record(VCP::kMode).maxValue, 3.f);
}

TEST(VoiceCircuitParameters, BendRangesAndOtherValueNames) {
  AM_VoiceCircuit circuit(nullptr);
  ValueNameView view;
  // Positions 0 to 24 and two wider ranges make 25 + 2 = 27 names.
  ASSERT_EQ(circuit.getValueNames(circuit.ownParameterBase() + VCP::kBendUp, view), 27);
  EXPECT_STREQ(view.name(0), "0");
  EXPECT_STREQ(view.name(24), "24");
  EXPECT_STREQ(view.name(25), "36");
  EXPECT_STREQ(view.name(26), "48");
  // A stored bend value is a position, which must be converted before it is used as an interval:
  // 12 stays 12, but 25 means 36 semitones and 26 means 48.
  EXPECT_EQ(VCP::bendRangeSemitones(25), 36);
  EXPECT_EQ(VCP::bendRangeSemitones(26), 48);
  EXPECT_EQ(VCP::bendRangeSemitones(12), 12);
  EXPECT_EQ(names(circuit, VCP::kGlideMode), "time,rate");
  EXPECT_EQ(names(circuit, VCP::kPriority), "last,lowest,highest");
  EXPECT_EQ(names(circuit, VCP::kGlide), "");
}

TEST(VoiceCircuitParameters, ContinuousEnvelopeSwitchSwapsTheRecord) {
  AM_VoiceCircuit circuit(nullptr);
  EXPECT_EQ(
      circuit.getParameterInfo(circuit.ownParameterBase() + VCP::kContinuousEnv)->defaultValue,
      0.f);
  // The switch changes the default and the flags together, so the record is asked for again
  // afterwards.
  circuit.setContinuousEnvelopeSwitch(true);
  const auto rec = circuit.getParameterInfo(circuit.ownParameterBase() + VCP::kContinuousEnv);
  EXPECT_EQ(rec->defaultValue, 1.f);
  EXPECT_EQ(rec->flags, 0x80u);
}

TEST(VoiceCircuitParameters, IndicesBeyondTheOwnOnesBelongToTheCircuit) {
  VoiceEngine engine;
  engine.start();
  AM_VoiceCircuit& circuit = *engine.voices();
  // The own indices run from the base to base + kFullCount - 1, so this is the first one outside.
  // It must give an empty record and a null pointer.
  const std::int32_t beyond = circuit.ownParameterBase() + VCP::kFullCount;
  EXPECT_FALSE(circuit.getParameterInfo(beyond));
  EXPECT_EQ(circuit.getParameterPointer(beyond), nullptr);
  EXPECT_EQ(circuit.getParameterCount(false), VCP::kFullCount);

  // Values land in the parameter block and in the circuit object.
  engine.setVoiceParameter(VCP::kTranspose, 5.f);
  engine.setVoiceParameter(VCP::kInternalModWheel, 40.f);
  EXPECT_EQ(circuit.parameters()->transpose, 5);
  // The internal mod wheel is kept outside the parameter block, and in the parameter's own scale:
  // 40 reads back as 40, not as a fraction.
  EXPECT_EQ(circuit.controllerParameter(0), 40.f);
}

TEST(VoiceCircuitParameters, ALongTuningNameStaysInsideItsArea) {
  VoiceEngine engine;
  engine.start();
  AM_VoiceCircuit& circuit = *engine.voices();
  const std::int32_t index = engine.indexOf(&circuit, circuit.ownParameterBase() + VCP::kTuning);
  const std::string name(63, 'x');
  // The length includes the terminating zero: 63 characters + 1 = 64, which is the maximum in the
  // record of kTuning. It is thus the longest name that fits.
  engine.paraMan()->setParameterValueComplex(index, name.c_str(), std::int32_t(name.size() + 1));
  EXPECT_EQ(std::string(circuit.parameters()->tuning), name);
  EXPECT_EQ(circuit.parameters()->tuningTable[0], 0.f) << "the tuning table is untouched";
  EXPECT_EQ(circuit.parameters()->tuningTable[1], 1.f);
}

TEST(VoiceCircuitConfiguration, CountsAndSources) {
  AM_VoiceCircuit circuit(nullptr);
  EXPECT_EQ(circuit.modSourceCount(), 9) << "as constructed";
  EXPECT_EQ(circuit.setFullConfiguration(), VCP::kFullCount);
  EXPECT_EQ(circuit.modSourceCount(), 8);
  // Masking first means that all bits of 0x60004 must be set, while other type flags may have any
  // value.
  EXPECT_EQ(circuit.typeFlags() & 0x60004u, 0x60004u);
  const char* names[8] = {"Gate",       "Velocity",  "Pressure", "KeyFollow",
                          "KeyFollow2", "Alternate", "Random",   "StackVoice"};
  const std::uint32_t flags[8] = {0x410002, 0x30000, 0x40002, 0x20001, 0x1, 0x1, 0xa0002, 0x1};
  for (std::int32_t n = 0; n < 8; ++n) {
    ModSourceName entry;
    circuit.getModSourceInfo(n, entry);
    EXPECT_STREQ(entry.text, names[n]);
    EXPECT_EQ(entry.flags, flags[n]) << names[n];
    EXPECT_EQ(entry.laneCount, 1);
  }
  ModSourceName extra;
  // Index 8 is one past the eight named sources, and the answer is then built from the module's
  // name and the index.
  circuit.getModSourceInfo(8, extra);
  EXPECT_STREQ(extra.text, "VCC: VoiceCircuit 8");
  EXPECT_EQ(extra.flags, 0xa0000u);

  // With false only the source list is affected here: slot 7 changes from "StackVoice" to
  // "Constant" and the parameter count stays full. With true the circuit also drops to the reduced
  // parameter count and five sources.
  circuit.setConstantSourceConfiguration(false);
  ModSourceName constant;
  circuit.getModSourceInfo(7, constant);
  EXPECT_STREQ(constant.text, "Constant");
  EXPECT_EQ(constant.flags, 0xa0000u);
  EXPECT_EQ(circuit.getParameterCount(false), VCP::kFullCount);
  circuit.setConstantSourceConfiguration(true);
  EXPECT_EQ(circuit.getParameterCount(false), VCP::kReducedCount);
  EXPECT_EQ(circuit.modSourceCount(), 5);

  AM_VoiceCircuit three(nullptr);
  EXPECT_EQ(three.setThreeModeConfiguration(), VCP::kReducedCount);
  EXPECT_EQ(three.modSourceCount(), 4);
  // The reduced count moves the end of the own indices, so the index right after the last reduced
  // parameter has no record.
  EXPECT_FALSE(three.getParameterInfo(three.ownParameterBase() + VCP::kReducedCount));
}

TEST(VoiceCircuitConfiguration, AChildNeedingMoreChannelsIsRefused) {
  VoiceEngine engine;
  auto* wide = new trx_test::ProbeModule(&engine, "WIDE: Wide", 0, 3);
  trx_test::LogCapture log;
  engine.voices()->add(wide);
  // The text is compared as a whole, so the capture must begin just before add() and nothing else
  // may be logged in between.
  EXPECT_EQ(log.text(),
            "CIRCUIT ERROR: AudioObject WIDE: Wide needs more Channels than available!\n");
  // A refused child gets no parent, so it still belongs to the test, which has to delete it.
  EXPECT_EQ(wide->parent(), nullptr);
  delete wide;

  engine.voices()->printDiagnostics(nullptr);
  EXPECT_TRUE(log.contains("DataDiagnostics Object VCC: VoiceCircuit:"));
}

}  // namespace
}  // namespace voice_circuit_parameters_test_cpp
