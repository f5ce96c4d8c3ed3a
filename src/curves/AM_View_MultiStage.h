#pragma once
// AM_View_MultiStage ("MultiStage"): the multi-stage envelope editor. Edits up to eight envelopes,
// one at a time, each a MultiStageEnvelope block (kind 0x504, 560 bytes) bound to one of its
// envelope ports. It shows the current envelope as curved segments over a unit grid with the loop
// region strip above and three edit-mode icons below, the other active envelopes shaded behind,
// and a position pointer from the envelope's phase meter.
//
//   CONTROL type='MultiStage' name='Env' bounds='10 10 200 100' parent='root'
//   PARAMETER control='Env' port='MSEG1' module='Env1' parameter='Shp'
//   PARAMETER control='Env' port='Phase1' module='Env1' parameter='Pos'
//
// Ports (in this order): 0-3 "MSEG1" .. "MSEG4" (envelopes 0-3), 4-7 "Phase1" .. "Phase4" (their
// positions in grid units), 8-11 "MSEG5" .. "MSEG8" (envelopes 4-7), 12-15 "Phase5" .. "Phase8".
// An envelope exists while its envelope port is bound. The layer the control is shown on, less
// "layerOffset", picks the current envelope.
//
// Blocks come from presets and host state: at most 560 bytes are copied into the envelope's
// record (a larger parameter's bytes beyond them are sent back as they came), the counts are held
// (MultiStageEnvelope::readFrom) and the points in use are held to their ranges (a NaN as 0)
// before any edit, hit test or drawing uses them. Reserved fields are carried unchanged.
//
// Editing: a press on a point moves it (edit mode 0: between its neighbours; 1: the later points
// follow; 2: the level is painted), on a curve bends it, elsewhere pans (horizontal) and zooms
// (vertical); Alt inserts or removes points, the strip above moves the loop markers, the icons
// below pick the edit mode. Every drag event sends the whole block; the framework makes one undo
// step of the gesture. The context menus' commands each send the block once in an undo step of
// their own. The envelope clipboard is shared by every editor of the process.
//
// Thread: [editor].
#include <cstdint>
#include <vector>

#include "AM_CommandEditor.h"
#include "AM_MultiStageEnvelope.h"
#include "AM_PaintedPixels.h"
#include "iView_PropertyInterface.h"

class AM_View_MultiStage : public AM_CommandEditor {
 public:
  static constexpr std::int32_t kEnvelopes = 8;
  static constexpr std::int32_t kBlockBytes = sizeof(MultiStageEnvelope);
  enum Colour : std::int32_t {
    kBackground,
    kBorder,
    kDot,
    kLine,
    kText,
    kSelectDot,
    kGrid,
    kSelectLoop,
    kLoopRegion,
    kShadeEnv,
    kLoopPoint,
    kPhaseLine,
    kOffLine,
    kFill,
  };
  enum Graphic : std::int32_t { kBackgroundGraphic, kEnvDrag0, kEnvDrag1, kEnvDrag2, kMultiEnv };
  enum DragMode : std::int32_t {
    kNoDrag,
    kMovePoint,
    kPanZoom,
    kBend,
    kPaintLevels,
    kErasePoints,
    kMoveLoopStart,
    kMoveLoopEnd,
  };
  enum PointerMode : std::int32_t { kPointerOff, kPointerCoarse, kPointerFine };
  // The context menus' command numbers (the item's argument).
  enum Command : std::int32_t {
    kCopy = 1,
    kPaste = 2,
    kHalfSize = 3,
    kDoubleSize = 4,
    kUpsideDown = 5,
    kUnitSnapFirst = 10,   // .. 14: off, 3, 4, 6, 8
    kValueSnapFirst = 20,  // .. 25: off, 12, 24, 36, 48, 15
    kQuantise = 30,
    kUnitSpacing = 31,
    kEvenSpacing = 32,
    kPointerFirst = 40,  // .. 42: off, coarse, fine
    kRemovePoint = 50,   // the point menu's, on the point it was opened on
    kSetLoopStart = 51,
    kSetLoopEnd = 52,
  };

  static const AM_ControlTraits kTraits;

  AM_View_MultiStage(AM_ViewMan* viewMan, const AM_Rect& bounds);

  // Message 35 (a module's active state) for "MSEG1" .. "MSEG8"; then the base.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void setParameterValue(std::int32_t port, void* value) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  void timer() override;
  void draw(AM_Context* context) override;
  // Shown: the lowest layer of the mask less "layerOffset" picks the current envelope (when it
  // exists); hidden: layer 0 does.
  void visibilityOwn(bool visible, std::uint32_t layerMask, bool withSiblings) override;
  // "layerOffset", "alpha icon off", "line width", "dot size", "dot shape".

  // The drag step of a gesture (mouseDrag calls it with commit set).
  virtual void dragTo(const AM_Point& point, bool commit);
  // The view: range units from offset, stretched so that a unit spans whole pixels.
  void setZoom(float range, float offset);
  // The edit mode and snaps into the current envelope's mode word; then the block is sent.
  void storeModeAndCommit();
  // The current envelope's segment in screen pixels (start, control points, end) for the view
  // shown; false for an envelope or segment that does not exist.
  bool segmentToScreenCubic(std::int32_t envelope, std::int32_t segment,
                            AM_CubicSegment& out) const;
  // The current envelope's operations (MultiStageEnvelope.h) in this view. hitTestPoint keeps
  // the offset from the mouse to the point for the drag.
  std::int32_t hitTestPoint(const AM_Point& point);
  std::int32_t hitTestSegment(const AM_Point& point) const;
  void insertPoint(float x, float level);
  void removePoint(std::int32_t point);
  // Runs a context-menu command as the menu would (the point commands on the menu's point).
  void performCommand(std::int32_t command) override;

  // Envelope i's ports, and the envelope of a port (-1 for a phase port or none).
  static std::int32_t envelopePort(std::int32_t envelope);
  static std::int32_t phasePort(std::int32_t envelope);
  static std::int32_t getMSEGFromPort(std::int32_t port);

  const MultiStageEnvelope& envelope(std::int32_t i) const { return mEnvelopes[i]; }
  const MultiStageEnvelope& current() const { return mEnvelopes[mCurrent]; }
  std::int32_t currentEnvelope() const { return mCurrent; }
  bool exists(std::int32_t envelope) const;
  bool isActive(std::int32_t envelope) const { return mActive[envelope]; }
  std::int32_t editMode() const { return mEditMode; }
  float unitSnap() const { return mUnitSnap; }
  float valueSnap() const { return mValueSnap; }
  std::int32_t pointerMode() const { return mPointerMode; }
  float lastPosition() const { return mLastPosition; }
  std::int32_t dragMode() const { return mDragMode; }
  std::int32_t hoveredPoint() const { return mHoveredPoint; }
  std::int32_t hoveredSegment() const { return mHoveredSegment; }
  float viewRange() const { return mRange; }
  float viewOffset() const { return mOffset; }
  float zoomRange() const { return mZoomRange; }
  float zoomOffset() const { return mZoomOffset; }
  // The graph: the bounds less 5 at the sides, 12 above (the loop strip), 16 below (the icons).
  AM_Rect graphArea() const;
  MultiStageView view() const;
  // Mode icon i's rectangle (empty without its graphic).
  AM_Rect iconRect(std::int32_t icon);
  // Every how many units a grid line is labelled: the view's units halved to 24 or fewer.
  std::int32_t labelStep() const { return labelStepFor(mRange); }
  static std::int32_t labelStepFor(float units);
  static bool clipboardHasData();
  static void resetSharedState();

 private:
  // Sends the current envelope's block (whole, with a larger parameter's tail).
  void commit();
  // A menu command's end: an undo step of its own around the block sent.
  void commitCommand();
  // The current envelope's mode word into the edit mode and snaps.
  void decodeMode();
  void selectEnvelope(std::int32_t envelope);
  bool showEnvelopeMenu(const AM_Point& point);
  bool showPointMenu(const AM_Point& point, std::int32_t index);
  void moveLoopMarker(bool start, float dx, float units);
  MultiStageEnvelope& edited() { return mEnvelopes[mCurrent]; }
  float dotSize() const;
  float lineWidth() const;

  // Drawing (AM_View_MultiStageDraw.cpp).
  void drawLoopStrip(AM_Context* context);
  void drawGrid(AM_Context* context);
  void drawFill(AM_Context* context);
  void strokeEnvelope(AM_Context* context, std::int32_t envelope, AM_Colour* colour);
  void drawPoints(AM_Context* context);
  // The envelope's segments as cubic pieces into mPath; false when none.
  bool buildPath(std::int32_t envelope);
  // The pieces as one line of points, each piece in steps of about 4 pixels along its control
  // polygon (2 to 32 steps).
  static void flattenEnvelopePath(const std::vector<AM_CubicSegment>& path,
                                  std::vector<AM_Point>& out);
  // The current envelope's fill outline (closed down to the graph's bottom) into out; false
  // when nothing is filled.
  bool buildFillLine(std::vector<AM_Point>& out);

  // Redrawing only the columns a drag changed (AM_View_MultiStageFrame.cpp). A drag event
  // changes the envelope right of one point; the picture left of the change is the last
  // frame's, pixel for pixel, when everything else drawn is the same. Each draw describes what
  // it shows (mNext); when the last frame's description (mShown) differs only in the current
  // envelope's lines and points, the columns outside the change get the last frame's pixels
  // back and the drawing is clipped to the rest.
  struct Frame {
    bool valid = false;
    std::vector<double> key;  // everything drawn but the current envelope's lines and points
    std::vector<AM_Point> fill, stroke, hover, points;
    float loopStart = 0.0f, loopEnd = 0.0f;  // the loop strip's marker positions
    bool fillColumns = false, strokeColumns = false, hoverColumns = false;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // the kept device pixels
    std::vector<std::uint32_t> pixels;
  };
  // Describes this draw into mNext and, when the last frame allows it, narrows the context's
  // clip to the columns that change (mPaintFrom .. mPaintTo) after putting the last frame's
  // pixels back outside them.
  void beginFrame(AM_Context& context);
  // Keeps the pixels drawn for the next frame.
  void endFrame(AM_Context& context);
  void invalidate() override;
  // Whether nothing but drag events invalidated the control since its last draw.
  bool mFrameTrusted = false;
  Frame mShown, mNext;
  AM_Rect mFullClip{};
  std::int32_t mPaintFrom = 0, mPaintTo = 0;  // device columns of this draw
  bool mPartialFrame = false;
  std::vector<AM_Point> mStrokeScratch;

  MultiStageEnvelope mEnvelopes[kEnvelopes];
  // What goes to each envelope's parameter: the record, then a larger parameter's further bytes.
  std::vector<unsigned char> mSendBuffers[kEnvelopes];
  bool mActive[kEnvelopes] = {};
  std::int32_t mCurrent = 0;
  std::int32_t mEditMode = 0;
  float mUnitSnap = 0.0f, mValueSnap = 0.0f;
  std::int32_t mPointerMode = kPointerCoarse;
  float mLastPosition = -1.0f;
  // The view shown, and the one asked for (zoom gestures, double click).
  float mRange = 16.0f, mOffset = 0.0f;
  float mZoomRange = 16.0f, mZoomOffset = 0.0f;
  std::int32_t mHoveredPoint = -1, mHoveredSegment = -1;
  std::int32_t mMenuPoint = -1;
  std::int32_t mDragMode = kNoDrag;
  bool mNoSnapping = false;
  bool mBendAll = false;
  float mBendH = 0.0f, mBendV = 0.0f;
  AM_Point mGrab{0.0f, 0.0f};
  AM_Point mLast{0.0f, 0.0f};
  AM_Point mLastDrag{0.0f, 0.0f};
  bool mHasLastDrag = false;
  bool mMoved = false;
  std::vector<AM_CubicSegment> mPath;
  std::vector<AM_Point> mGridBars;
  // The grid bars' pixels, kept for their bars, colour and the drawing context's geometry.
  AM_PaintedPixels mGridPixels;
  std::vector<float> mGridKey;
  std::vector<AM_Point> mLine;  // mPath flattened
  std::int32_t mLayerOffset = 0;
  float mAlphaIconOff = 100.0f;
  float mLineWidth = 1.0f;
  float mDotSize = 5.0f;
  std::int32_t mDotShape = 0;
  AM_View_Property mProperties[5];
};
