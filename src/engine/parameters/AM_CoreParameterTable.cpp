/*
 * Describes a block of core parameters whose size depends on the numbers of axes, targets per axis
 * and matrix slots. Local indices run through five consecutive blocks: axes, axis targets, usage
 * meters, matrix slots and fixed rows. locate splits an index into its block and position, and
 * record uses that to copy a prepared row or to compose one from numbered names. The three index
 * functions do the reverse sum, so they, locate and rowCount must change together whenever the
 * layout does.
 */
#include "AM_CoreParameterTable.h"

#include <algorithm>

#include "AM_CoreOptionLists.h"
#include "AM_Format.h"

namespace {

// Fills all three numbers of the row "Rev", which leaves that parameter a single possible value.
constexpr float kRev = float(AM_CoreParameterTable::kRevision);

// A row's position is its fixed index, on which fixedLocalIndex and the cases of fixedValueNames
// depend; inserting a row in the middle shifts the local index of every later one. More rows than
// kFixedRowCount do not compile, but fewer do, and leave empty rows at the end.
constexpr ParameterSpec kFixedRows[AM_CoreParameterTable::kFixedRowCount] = {
    {"SBase", "SwingBase", k_int, 0, 23, 4, 0},
    {"Swing", "Swing", k_float, 0, 100, 0, 0x3},
    {"SLite", "Swing Light", k_meter, 0, 1, 0, 0},
    {"STrig", "SwingTrigger", k_int, 0, 1, 1, 0x1000000},
    {"SelMod", "SelectModule", k_int, 0, 1000, 0, 0x1000100},
    {"PForm", "PatchFormat", k_int, 0, 2, 1, 0x21000100},
    {"PComp", "PatchCompression", k_int, 0, 1, 0, 0x21000100},
    {"PName", "PatchNamed", k_int, 0, 1, 1, 0x1000100},
    {"PFold", "PatchFolder", k_chunkText, 0, 256, 0, 0x8000000},
    {"PFile", "PatchFileName", k_chunkText, 0, 64, 0, 0x8000080},
    {"GFile", "GUI FileName", k_chunkText, 0, 64, 0, 0x28008000},
    {"GScale", "GUI Scale", k_int, -3, 10, 0, 0x21008000},
    {"MetaA", "MetaA", k_chunkText, 0, 128, 0, 0x100},
    {"MetaD", "MetaD", k_chunkText, 0, 512, 0, 0x100},
    {"MetaH", "MetaH", k_chunkText, 0, 512, 0, 0x100},
    {"ChLay", "Channel Layout", k_int, 0, 8, 0, 0x1008000},
    {"SurrO", "Surround Options", k_int, 0, 2, 1, 0x1008000},
    {"Levels", "Levels", k_chunkArray, 0, 16, 1, 0x400},
    {"MidiLed", "Midi Activity", k_meter, 0, 1, 0, 0},
    {"ChanMet", "ChanMet", k_meter, 0, 9, 0, 0},
    {"Rev", "Revision", k_int, kRev, kRev, kRev, 0},
    {"LED", "LED Colour", k_float, 0, 1, 0, 0x1000001},
    {"PAGE", "PAGE", k_int, 0, 128, 0, 0x1008080},
    {"MidiL", "MIDI Learn", k_int, 0, 7, 1, 0x1000100},
    {"MidiT", "MIDI Type", k_int, 0, 3, 2, 0x1000100},
    {"MidiC", "MIDI Learn Cmd", k_chunk, 0, 8, 1, 0x1001180},
    {"PagesOn", "Display PAGES", k_int, 0, 1, 0, 0x1008000},
    {"UI_op", "GUI opens", k_int, 0, 100, 0, 0x1009000},
    {"inVU", "input VU", k_meter, -100, 6, 0, 0},
    {"inPeak", "input Peak", k_meter, -100, 6, 0, 0},
    {"outVU", "output VU", k_meter, -100, 6, 0, 0},
    {"outPeak", "output Peak", k_meter, -100, 6, 0, 0},
    {"updCplx", "update complex", k_chunk, 0, 4, 0, 0x100},
    {"CPU", "CPU Load", k_meter, 0, 100, 0, 0},
    {"MetaCat", "MetaCatebories", k_chunkText, 0, 512, 0, 0x100},
    {"MetaF", "MetaFeatures", k_chunkText, 0, 512, 0, 0x100},
    {"MetaCha", "MetaCharacter", k_chunkText, 0, 512, 0, 0x100},
    {"0Instnc", "Do Not Save Instance", k_int, 0, 1, 0, 0x1000100},
    {"outDtd", "outDated", k_meter, 0, 1, 0, 0},
    {"DFold", "Display Folder", k_chunkText, 0, 256, 0, 0x8000000},
    {"API", "Plugin API", k_int, 0, 0, 0, 0x100},
    {"Arch", "Architecture", k_int, 0, 0, 0, 0x100},
    {"CtrlA", "Control A", k_int, 0, 128, 2, 0x1008080},
    {"CtrlB", "Control B", k_int, 0, 128, 11, 0x1008080},
    {"MetaB", "MetaBank", k_chunkText, 0, 128, 0, 0x100},
};

// The same eight words in the same order as MidiValueModeNames in the MIDI assign map; a change to
// one list belongs in the other too.
const ValueName kMidiLearnNames[] = {{"none"},    {"normal"},   {"integer"},  {"fine"},
                                     {"octaves"}, {"semitone"}, {"selected"}, {"fineSelected"}};
const ValueName kArchitectureNames[] = {{"Win x64"}};

// Holds the rows whose content does not depend on a table's shape, so all tables share one copy.
// Target and matrix rows are composed on demand in record.
struct StaticRows {
  ParameterInfo axes[AM_CoreParameterTable::kMaxAxes];
  ParameterInfo usage[AM_CoreParameterTable::kUsageRows];
  ParameterInfo fixed[AM_CoreParameterTable::kFixedRowCount];
};

const StaticRows& staticRows() {
  // Built on first use; the initialisation of a function-local static is thread-safe.
  static const StaticRows rows = [] {
    StaticRows r;
    static const char* const kAxisNames[8][2] = {{"X_1", "X1"}, {"Y_1", "Y1"}, {"X_2", "X2"},
                                                 {"Y_2", "Y2"}, {"X_3", "X3"}, {"Y_3", "Y3"},
                                                 {"X_4", "X4"}, {"Y_4", "Y4"}};
    for (int k = 0; k < AM_CoreParameterTable::kMaxAxes; ++k) {
      makeParameterInfo(r.axes[k], kAxisNames[k][0], kAxisNames[k][1], k_meta, -100, 100, 0, "");
      // makeParameterInfo takes no flags, so they are set afterwards, and before
      // checkParameterInfo so that the check sees the final record.
      r.axes[k].flags = k_fractional | k_smooth | k_automatable;
      checkParameterInfo(r.axes[k]);
    }
    makeParameterInfo(r.usage[0], "ModU1", "Mod usage1", k_meter, 1, 2, 1, "");
    makeParameterInfo(r.usage[1], "ModU2", "Mod usage2", k_meter, 1, 2, 1, "");
    for (int i = 0; i < AM_CoreParameterTable::kFixedRowCount; ++i)
      r.fixed[i] = parameterInfoFrom(kFixedRows[i]);
    return r;
  }();
  return rows;
}

}  // namespace

// The axis count is capped because record indexes the shared axis rows with it. Negative numbers
// become 0, which leaves the block empty and keeps the index sums valid.
AM_CoreParameterTable::AM_CoreParameterTable(std::int32_t axes, std::int32_t targetsPerAxis,
                                             std::int32_t matrixSlots)
    : mAxes(std::clamp(axes, 0, kMaxAxes)),
      mTargets(std::max(targetsPerAxis, 0)),
      mSlots(std::max(matrixSlots, 0)) {}

// Each axis has one row of its own and three per target, each matrix slot has five. With 4 axes, 2
// targets and 8 slots that is 4 * 7 + 40 = 68 rows besides the usage and fixed ones.
std::int32_t AM_CoreParameterTable::rowCount() const {
  return mAxes * (3 * mTargets + 1) + 5 * mSlots + kUsageRows + kFixedRowCount;
}

// Takes the blocks in layout order and subtracts the size of each one passed, so that k is
// relative to the block under test.
AM_CoreParameterTable::Row AM_CoreParameterTable::locate(std::int32_t k) const {
  Row row;
  if (k < 0 || k >= rowCount()) return row;
  if (k < mAxes) {
    row.block = Block::Axis;
    row.axis = k;
    return row;
  }
  k -= mAxes;
  // With 4 axes and 2 targets, index 17 becomes 13 here: axis 13 / 6 = 2, target (13 - 12) / 3 =
  // 0, kind 13 % 3 = 1. Without targets the condition is false, so the division by 3 * mTargets
  // cannot meet a zero.
  if (k < 3 * mAxes * mTargets) {
    row.block = Block::Target;
    row.axis = k / (3 * mTargets);
    row.target = (k - 3 * mTargets * row.axis) / 3;
    row.kind = k % 3;
    return row;
  }
  k -= 3 * mAxes * mTargets;
  if (k < kUsageRows) {
    row.block = Block::Usage;
    row.kind = k;
    return row;
  }
  k -= kUsageRows;
  // Five rows per slot: a relative index of 17 is slot 3, kind 2.
  if (k < 5 * mSlots) {
    row.block = Block::Matrix;
    row.slot = k / 5;
    row.kind = k % 5;
    return row;
  }
  row.block = Block::Fixed;
  row.fixed = k - 5 * mSlots;
  return row;
}

// The fixed rows come last, so their local indices differ between tables of different shape. The
// argument is not checked against the row count.
std::int32_t AM_CoreParameterTable::fixedLocalIndex(std::int32_t fixed) const {
  return mAxes * (3 * mTargets + 1) + kUsageRows + 5 * mSlots + fixed;
}

// Inverse of the target branch in locate: with 4 axes and 2 targets, axis 2, target 0, kind 1
// gives 4 + 3 * 4 + 1 = 17. Arguments are not checked; target 2 of axis 0 would yield the index of
// target 0 of axis 1.
std::int32_t AM_CoreParameterTable::targetLocalIndex(std::int32_t axis, std::int32_t target,
                                                     std::int32_t kind) const {
  return mAxes + 3 * (mTargets * axis + target) + kind;
}

std::int32_t AM_CoreParameterTable::matrixLocalIndex(std::int32_t slot, std::int32_t kind) const {
  return mAxes * (3 * mTargets + 1) + kUsageRows + 5 * slot + kind;
}

// Returns a fresh copy each time, so callers may alter it without touching the shared rows. An
// index outside the table gives a default record, whose ParamID is not set to k.
ParameterInfo AM_CoreParameterTable::record(std::int32_t k) const {
  const Row row = locate(k);
  const StaticRows& rows = staticRows();
  ParameterInfo rec;
  char shortName[32];
  char longName[60];
  switch (row.block) {
    case Block::Outside:
      return rec;
    case Block::Axis:
      rec = rows.axes[row.axis];
      break;
    case Block::Usage:
      rec = rows.usage[row.kind];
      break;
    case Block::Fixed:
      rec = rows.fixed[row.fixed];
      break;
    case Block::Target: {
      const int x = row.axis + 1;
      const int t = row.target + 1;
      // Two successive axes form one pad, the even one horizontal. Axis 2, target 0, kind 1 is
      // named "ML31" and "XY2 Right1"; axis 3 gives "ML41" and "XY2 Up1".
      const int pad = row.axis / 2 + 1;
      const bool horizontal = (row.axis % 2) == 0;
      static const char* const kShort[3] = {"MT%d%d", "ML%d%d", "MR%d%d"};
      static const char* const kLong[3][2] = {{"XY%d TargetX%d", "XY%d TargetY%d"},
                                              {"XY%d Right%d", "XY%d Up%d"},
                                              {"XY%d Left%d", "XY%d Down%d"}};
      AM_STD::sprintf(shortName, kShort[row.kind], x, t);
      const char* longFormat = kLong[row.kind][horizontal ? 0 : 1];
      AM_STD::sprintf(longName, longFormat, pad, t);
      // Kind 0 selects the target; kinds 1 and 2 are the amounts for the two directions of the
      // axis and start at opposite values, 50 and -50.
      if (row.kind == 0) {
        makeParameterInfo(rec, shortName, longName, k_target, -1, 0, -1, "");
        rec.flags = 0x10080;
      } else {
        makeParameterInfo(rec, shortName, longName, k_float, -100, 100, row.kind == 1 ? 50 : -50,
                          "");
        rec.flags = 0x1000081;
      }
      rec.localIndex = k;
      break;
    }
    case Block::Matrix: {
      const int s = row.slot + 1;
      static const char* const kShort[5] = {"MMT%d", "MMS%d", "MMD%d", "MMVS%d", "MMVD%d"};
      static const char* const kLong[5] = {"Matrix%d Target", "Matrix%d Source", "Matrix%d Depth",
                                           "Matrix%d ViaSrc", "Matrix%d Via"};
      AM_STD::sprintf(shortName, kShort[row.kind], s);
      AM_STD::sprintf(longName, kLong[row.kind], s);
      // Kinds 0 to 4 are target, source, depth, via source and via depth; the default branch
      // covers both depths.
      switch (row.kind) {
        case 0:
          makeParameterInfo(rec, shortName, longName, k_target, -1, 0, -1, "");
          rec.flags = 0x10080;
          break;
        case 1:
        case 3:
          makeParameterInfo(rec, shortName, longName, k_int, 0, 0, 0, "");
          rec.flags = k_automatable | k_modSource;
          // Links a source to its depth row by short name: in slot 2, "MMS3" points to "MMD3" and
          // "MMVS3" to "MMVD3". These formats must match entries 2 and 4 of kShort.
          AM_STD::sprintf(rec.depthName, row.kind == 1 ? "MMD%d" : "MMVD%d", s);
          break;
        default:
          makeParameterInfo(rec, shortName, longName, k_float, -100, 100, 0, "");
          rec.flags = k_fractional | k_smooth | k_automatable;
          break;
      }
      checkParameterInfo(rec);
      rec.localIndex = k;
      break;
    }
  }
  // Set here for all blocks, because the shared rows cannot know their index, which depends on the
  // table's shape.
  rec.ParamID = k;
  return rec;
}

// Expects the position within the fixed rows, as in Row::fixed, not a local index. Rows without
// named values get an empty view.
ValueNameView AM_CoreParameterTable::fixedValueNames(std::int32_t fixed) {
  switch (fixed) {
    case kSBase:
      return TempoSyncNames;
    case kPForm:
      return AM_CoreOptionLists::patchFormatNames();
    case kPComp:
      return AM_CoreOptionLists::patchCompressionNames();
    case kChLay:
      return AM_CoreOptionLists::channelLayoutNames();
    case kSurrO:
      return AM_CoreOptionLists::surroundOptionNames();
    case kMidiL:
      return kMidiLearnNames;
    case kArch:
      return kArchitectureNames;
    default:
      return {};
  }
}
