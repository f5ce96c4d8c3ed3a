#pragma once
// Test support: the bench of a curve editor's tests over a recording view manager, with the
// pointer's press, drag and release at window points.
//
//   struct EQDesk : EQIndex, curves_test::PointerDesk {
//     EQDesk() : PointerDesk({.product = "EQDesk", .module = "EQ", ...}) { ... }
//   };
#include <cstdint>

#include "EditorBench.h"
#include "InputTestSupport.h"

namespace curves_test {

struct PointerDesk : trx_test::EditorBench<input_test::RecordingViewMan> {
  using EditorBench::EditorBench;
  void press(AM_Point p, std::uint32_t modifiers = 0) { viewMan->handleMouseDown(p, modifiers); }
  void drag(AM_Point p) { viewMan->handleMouseDrag(p); }
  void release(AM_Point p) { viewMan->handleMouseUp(p); }
};

}  // namespace curves_test
