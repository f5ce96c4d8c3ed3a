#pragma once
// AM_CoreParameterTable: the rows of the parameter manager's own module "PCore: Core" — the
// engine's core settings.
//
// The table is made of five blocks, in local-index order: e XY axes (at most 8), e × f × 3 XY
// target rows (target, up scale, down scale per axis and target), 2 source-usage rows, a × 5
// matrix rows (target, source, depth, via source, via per slot) and 45 fixed rows. With the
// counts this product uses (e = f = a = 0) the core has 47 rows: "SBase" is row 2 and "MetaB"
// row 46.
//
//   AM_CoreParameterTable table(0, 0, 0);
//   ParameterInfo rec = table.record(table.fixedLocalIndex(AM_CoreParameterTable::kChLay));
//
// Records come back by value: the axis, usage and fixed rows are built once (thread-safe) and
// copied; target and matrix rows are made from their templates on each call. Engine-dependent
// adjustments (channel layout defaults) are the manager's.
//
// Thread: [any].
#include <cstdint>

#include "AM_ValueNames.h"
#include "ParameterInfo.h"

class AM_CoreParameterTable {
 public:
  // The fixed rows, in order.
  enum FixedRow : std::int32_t {
    kSBase,
    kSwing,
    kSLite,
    kSTrig,
    kSelMod,
    kPForm,
    kPComp,
    kPName,
    kPFold,
    kPFile,
    kGFile,
    kGScale,
    kMetaA,
    kMetaD,
    kMetaH,
    kChLay,
    kSurrO,
    kLevels,
    kMidiLed,
    kChanMet,
    kRev,
    kLED,
    kPAGE,
    kMidiL,
    kMidiT,
    kMidiC,
    kPagesOn,
    kUI_op,
    kInVU,
    kInPeak,
    kOutVU,
    kOutPeak,
    kUpdCplx,
    kCPU,
    kMetaCat,
    kMetaF,
    kMetaCha,
    k0Instnc,
    kOutDtd,
    kDFold,
    kAPI,
    kArch,
    kCtrlA,
    kCtrlB,
    kMetaB,
    kFixedRowCount
  };
  static_assert(kFixedRowCount == 45);

  static constexpr std::int32_t kMaxAxes = 8;
  static constexpr std::int32_t kUsageRows = 2;
  static constexpr std::uint32_t kRevision = 12001;

  enum class Block { Axis, Target, Usage, Matrix, Fixed, Outside };

  // Where a local index lies. For targets: axis, target and kind (0 target, 1 up, 2 down); for
  // the matrix: slot and kind (0 target, 1 source, 2 depth, 3 via source, 4 via); usage: kind 0
  // or 1; axes: axis; fixed rows: fixed.
  struct Row {
    Block block = Block::Outside;
    std::int32_t axis = 0;
    std::int32_t target = 0;
    std::int32_t slot = 0;
    std::int32_t kind = 0;
    std::int32_t fixed = 0;
  };

  // Counts below 0 count as 0; more than 8 axes as 8.
  AM_CoreParameterTable(std::int32_t axes, std::int32_t targetsPerAxis, std::int32_t matrixSlots);

  std::int32_t axisCount() const { return mAxes; }
  std::int32_t targetsPerAxis() const { return mTargets; }
  std::int32_t matrixSlotCount() const { return mSlots; }
  // e × (3 f + 1) + 5 a + 2 + 45.
  std::int32_t rowCount() const;
  Row locate(std::int32_t localIndex) const;
  // Local index of a fixed row, of a target row and of a matrix row.
  std::int32_t fixedLocalIndex(std::int32_t fixed) const;
  std::int32_t targetLocalIndex(std::int32_t axis, std::int32_t target, std::int32_t kind) const;
  std::int32_t matrixLocalIndex(std::int32_t slot, std::int32_t kind) const;

  // The record of a row (ParamID = the local index); an empty record (moduleID -1, no names)
  // outside the table.
  ParameterInfo record(std::int32_t localIndex) const;

  // The constant value names of a fixed row (empty for rows whose names the manager supplies:
  // "API", "CtrlA", "CtrlB", and for rows without names).
  static ValueNameView fixedValueNames(std::int32_t fixed);

 private:
  std::int32_t mAxes;
  std::int32_t mTargets;
  std::int32_t mSlots;
};
