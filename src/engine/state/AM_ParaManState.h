#pragma once
// The parameter manager's state block (internal to AM_ParaMan's implementation files).
//
// It sits at the start of the manager's data block, followed by its arrays; setupParameters lays
// it out. Ramp slots, the ramp queue and the written lists belong to the audio thread; values,
// value locations and XY records are accessed atomically from every thread.
#include <atomic>
#include <cstdint>

#include "AM_ParaMan.h"

struct AM_ParaMan::RampSlot {
  std::int32_t parameter = -1;
  float increment = 0.f;
  std::int32_t stepsLeft = -1;  // above 0 while the ramp runs
  float target = 0.f;
  std::int32_t queuePosition = -1;
};

struct AM_ParaMan::StateBlock {
  ParameterInfo* records = nullptr;
  std::int32_t n = 0;
  float* values = nullptr;     // per parameter, atomic access
  void** locations = nullptr;  // per parameter
  std::int32_t queuedRampCount = 0;
  std::int32_t* rampOf = nullptr;     // per parameter: its ramp slot or -1
  std::int32_t* rampQueue = nullptr;  // slots with a running ramp
  RampSlot* ramps = nullptr;
  std::int32_t smoothedCount = 0;
  std::int32_t axisCount = 0;
  std::int32_t targetsPerAxis = 0;
  XYTarget* xy = nullptr;               // axisCount × targetsPerAxis, atomic access
  std::int32_t* writeMark = nullptr;    // per parameter: -1, a written position, or -3 moved
  std::int32_t* writtenList = nullptr;  // per parameter
  std::int32_t writtenCount = 0;
  std::int32_t modTargetCount = 0;
  std::int32_t* modTargets = nullptr;
  std::int32_t* publishedIds = nullptr;  // published index -> global index
  std::int32_t axisListCount = 0;
  std::int32_t* axisList = nullptr;  // global indices of the k_meta parameters
  std::int32_t xyTargetStart = 0;
  std::int32_t* xyMoved = nullptr;
  std::int32_t xyMovedCount = 0;
  std::atomic<bool> metaDirty{false};
  std::int32_t* sourceFirstLane = nullptr;  // kMaxSources entries each
  std::int32_t* sourceLaneCount = nullptr;
  std::int32_t* sourceListMap = nullptr;
  AM_RampHandover handover;
};

// The write mark of a parameter that an XY axis moved in this block.
inline constexpr std::int32_t kMovedByAxis = -3;
