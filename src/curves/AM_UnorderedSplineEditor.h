#pragma once
// AM_UnorderedSplineEditor ("UnoSplineWave"): edits a curve through free knots (SplineKnotList).
// The user adds knots from the context menu, drags knots and their handles, selects knots with
// a rubber band (shift adds, control removes, both toggle) and shapes a whole segment with a
// tool: Cut (adds a knot where the segment is clicked, keeping its shape), Vertical, L, S,
// Quadric and Cubic. The tools and the handle display ("HS") can also be chosen on a tool
// palette (AM_View_Palette) tied to the editor; a range slider tied to it, or the wheel, zooms
// the view horizontally.
//
//   CONTROL type='UnoSplineWave' name='Free' bounds='10 10 256 64' parent='root'
//   CONTROL type='Palette' name='Tools' bounds='270 10 24 103' parent='root'
//   PROPERTY control='Tools' name='client' id='0' value='Free'
//
// The knots live in the control only (the ports are AM_SplineEditor's).
//
// Thread: [editor].
#include <cstdint>
#include <vector>

#include "AM_SplineEditor.h"
#include "AM_View_Palette.h"
#include "AM_View_RangeSlider.h"
#include "SplineDrawing.h"
#include "SplineKnotList.h"

class AM_UnorderedSplineEditor : public AM_SplineEditor,
                                 public iRangeSliderClient,
                                 public iPaletteClient {
 public:
  enum Tool : std::int32_t { kCut = 5, kVertical, kL, kS, kQuadric, kCubic, kHandles };
  enum Drag : std::int32_t { kNone, kKnot, kInHandle, kOutHandle, kSegmentTool, kRubberBand };
  enum Band : std::int32_t { kBandSelect = 12, kBandToggle = 13, kBandDeselect = 14 };
  // The context menu's own commands (the tools use their own numbers).
  static constexpr std::int32_t kNewPoint = 0;
  static constexpr std::int32_t kDeleteSelected = 1;

  static const AM_ControlTraits kTraits;

  AM_UnorderedSplineEditor(AM_ViewMan* viewMan, const AM_Rect& bounds);
  // Unties it from its palette and its range slider.
  ~AM_UnorderedSplineEditor() override;

  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;

  // iRangeSliderClient: the whole curve is 0..1; the window at least 0.01 wide.
  float getRangeMaximum() override { return 1.0f; }
  float getMinimumSpan() override { return 0.01f; }
  void rangeChanged(float low, float high) override;
  // iPaletteClient: "Cut ", "L", "S", "Q" (one of a group) and "HS  " (the handles, a toggle).
  const PaletteEntry* getPaletteEntries() override;
  void paletteEntryClicked(std::int32_t identifier, bool newState) override;

  virtual void moveSelectedKnots(float dx, float dy);
  virtual void applySegmentTool(std::int32_t a, std::int32_t b);
  virtual void dragSegmentTool(float dx, float dy, std::int32_t a, std::int32_t b);
  virtual void updatePaletteStates();
  virtual std::int32_t hitTest(const AM_Point& point);
  // The bounds inset by 10.
  AM_Rect curveArea() const override;
  // The cubic from knot a to knot b, in curve units or window coordinates.
  virtual AM_CubicSegment segmentBetweenKnots(std::int32_t a, std::int32_t b, bool window) const;
  virtual AM_Point handlePosition(std::int32_t knot, bool outgoing) const;
  virtual void setHandleFromPoint(const AM_Point& point, std::int32_t knot, bool outgoing);

  SplineKnotList& knots() { return mKnots; }
  std::int32_t tool() const { return mTool; }
  bool handlesShown() const { return mHandlesShown; }
  std::int32_t dragMode() const { return mDragMode; }
  std::int32_t hoverA() const { return mHoverA; }
  std::int32_t hoverB() const { return mHoverB; }
  float hoverT() const { return mHoverT; }

 private:
  float curveLength() const override { return mKnots.length(); }
  void drawCurve(AM_Context* context);
  void drawKnots(AM_Context* context);
  void addKnotAt(const AM_Point& curvePoint);
  // The cubic between two knots, in curve units or in window coordinates for a curve of the
  // given length: drawing passes the length once rather than walking the list per point.
  AM_CubicSegment segmentBetween(const SplineKnot& a, const SplineKnot& b, bool window,
                                 float length) const;
  // The knots of the sorted copy whose window x lies in the area.
  std::int32_t visibleKnots(float length, const AM_Rect& area) const;

  SplineKnotList mKnots;
  SplineKnotList mAtMouseDown;
  bool mHandlesShown = false;
  std::int32_t mTool = kL;
  std::int32_t mBandMode = kBandSelect;
  std::int32_t mHandleFilter = 1;
  AM_Point mDownWindow{0, 0}, mDownCurve{0, 0}, mMouse{0, 0};
  std::int32_t mDragMode = kNone;
  std::int32_t mHitKnot = -1;
  std::int32_t mHoverA = -1, mHoverB = -1;
  float mHoverT = 0.0f;
  AM_Point mQuadricControl{0, 0};
  PaletteEntry mEntries[6];
  AM_View_Property mProperties[2];
  std::vector<SplineKnot> mSorted;
  std::vector<AM_Point> mScratch;
  // Where the knots crowd, their handles and dots are filled in one pass per colour.
  SplineDrawing::ColourBatches mHandleBatches, mDotBatches;
};
