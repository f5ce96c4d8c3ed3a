#pragma once
// AM_SplineWaveEditor ("SplineWave"): shows curve 0 of a SplineContainer and lets the user
// select, drag and delete its points and drag the controls of its free segments. Points may be
// dragged past their neighbours (the curve re-sorts itself) and out of the curve (deleted); the
// first point stays at x = 0 and the last at the curve's length. A new editor holds four equal
// humps over x = 0..4.
//
//   CONTROL type='SplineWave' name='Spline' bounds='10 10 256 64' parent='root'
//
// The curve lives in the control only (the ports are AM_SplineEditor's).
//
// Thread: [editor].
#include <cstdint>
#include <memory>
#include <vector>

#include "AM_SplineEditor.h"
#include "SplineContainer.h"
#include "SplineDrawing.h"

class AM_SplineWaveEditor : public AM_SplineEditor {
 public:
  // Drag modes.
  enum : std::int32_t { kNone, kFirstPoint, kPoint, kFirstControl, kSecondControl };
  // The context menu's command.
  static constexpr std::int32_t kDeleteSelected = 0;

  static const AM_ControlTraits kTraits;

  AM_SplineWaveEditor(AM_ViewMan* viewMan, const AM_Rect& bounds);

  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float, std::uint32_t) override { return false; }
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;

  virtual void moveSelectedPoints(float dx, float dy);
  // The drag mode a press at the window point starts; sets the hit segment.
  virtual std::int32_t hitTest(const AM_Point& point);
  // The bounds less 10 on the left, top and right and 40 at the bottom (the bottom margin).
  AM_Rect curveArea() const override;
  virtual void drawCurve(std::uint32_t curve, AM_Context* context);
  virtual void drawPoints(std::uint32_t curve, AM_Context* context);

  SplineContainer& curves() { return *mWork; }
  std::int32_t dragMode() const { return mDragMode; }
  std::int32_t hitSegment() const { return mHitSegment; }

 private:
  float curveLength() const override;
  // A segment of the work container in window coordinates; `length` is the curve's length (0:
  // looked up, a walk over the container, so loops over many segments pass it once).
  SplineSegment onScreen(const SplineSegment& s, float length = 0.0f) const;
  void deleteSelectedPoints();
  // The points of the curve's segments that meet the area (the start points and the end).
  std::int32_t visiblePoints(std::int32_t first, std::int32_t count, float length,
                             const AM_Rect& area) const;

  SplineSegment mTemplate;
  std::unique_ptr<SplineContainer> mWork;
  std::unique_ptr<SplineContainer> mAtMouseDown;
  float mBottomMargin = 20.0f;
  std::uint32_t mCurve = 0;
  AM_Point mDragOrigin{0.0f, 0.0f};
  std::int32_t mDragMode = kNone;
  std::int32_t mHitSegment = 0;
  std::vector<AM_Point> mScratch;
  // Where the points crowd, their handles and dots are filled in one pass per colour.
  SplineDrawing::ColourBatches mHandleBatches, mDotBatches;
};

// The t-for-x solver's start-up self-test on a segment, written to the debug log.
void logSplineSolverSelfTest(const SplineSegment& segment);
