#pragma once
// AM_View_MultiDataGraph ("MultiDataGraph"): draws the x/y curves that the engine publishes in
// one live block ("RenderData"), each with its colour index and draw mode, on linear or
// logarithmic axes, into an offscreen image with the graph modes and afterglow of the data graph
// (its own process-wide mode, preference section "MultiDataGraph"). A second block
// ("RenderConfig") may fix the axes. A display only: it writes no parameter.
//
//   CONTROL type='MultiDataGraph' name='Plot' bounds='10 10 256 128' parent='root'
//   PARAMETER control='Plot' port='RenderData' module='Ana' parameter='Data'
//
// RenderData (little-endian): uint32 curve count at 8, int64 offset of the first curve record
// at 16, int64 distance between records at 24, float xMin, xMax, yMin, yMax at 32, int32 log-x
// and log-y flags at 48, byte "own axes" at 56, byte "frame number valid" at 60, int32 frame
// number at 64. Curve record: int64 offset of its points from the record at 8, uint32 point
// count at 20, byte shown at 24, int32 colour index at 28 (0..9 "Graph Colour n", 10
// "Background"), int32 draw mode at 32 (0 open, 1 closed, 2 filled, 3 lines from below, 4 lines
// from the left). Points: float x, y pairs. RenderConfig: float xMin, xMax, yMin, yMax at 0,
// int32 log-x and log-y flags at 16.
//
// The block is engine memory read in place without a lock; its offsets come from the engine
// too. Every offset, distance and count is checked against the block's size (the parameter's
// maximum) before anything is read; a frame draws at most kMaxRecords curve records, at most
// kMaxCurvePoints points of a curve and at most kMaxFramePoints points in all (a block that asks
// for more draws the first ones and says so once in the log). A linear axis whose span is zero
// (or no finite number) draws nothing; logarithmic axes replace zero ends and spans by 1e-13.
//
// In the timer step the frame's curves are read from the block into pixel points on the editor
// thread, and the painting (afterglow or curves, mask) is queued in the view manager's frame
// batch (AM_FrameBatch.h), as the data graph's is; outside the step it is painted at once.
//
// Thread: [editor]; paintQueuedFrame runs on a draw worker.
#include <cstdint>
#include <vector>

#include "AM_View_DataGraphModes.h"
#include "AM_View_FontControl.h"
#include "iView_PropertyInterface.h"

class AM_View_MultiDataGraph : public AM_View_FontControl, public AM_GlowFrameJob {
 public:
  enum Port : std::int32_t { kRenderDataPort, kRenderConfigPort, kDoUpdatePort, kBlurPort };
  // Colour slots: 0..9 the graph colours, then these.
  enum ColourSlot : std::int32_t { kBackground = 10, kBorder, kMarks, kGrid, kBlur };
  enum GraphicSlot : std::int32_t { kBackgroundGraphic, kAlphaMaskGraphic };

  static constexpr std::size_t kHeaderBytes = 68;
  static constexpr std::size_t kRecordBytes = 36;
  static constexpr std::size_t kConfigBytes = 24;
  static constexpr std::uint32_t kMaxRecords = 4096;
  static constexpr std::uint32_t kMaxCurvePoints = 65536;
  static constexpr std::int64_t kMaxFramePoints = 1 << 18;

  // The axes of a frame.
  struct Axes {
    double xMin = 0.0, xMax = 1.0, yMin = 0.0, yMax = 1.0;
    bool logX = false, logY = false;
  };

  static const AM_ControlTraits kTraits;

  AM_View_MultiDataGraph(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_MultiDataGraph() override;

  void timer() override;
  void boundsChanged() override;
  void draw(AM_Context* context) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float /*amount*/, std::uint32_t /*modifiers*/) override { return true; }
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void getPreferenceDescriptions(std::vector<const AM_ViewPreferenceDescription*>& out) override;
  bool wantsPreference(const char* key) override;
  void preferenceChanged(const char* key, const char* value) override;

  // The pixel points of the record at that offset of the block (checked) into out; the count.
  virtual std::int32_t computeCurvePoints(const unsigned char* block, std::size_t size,
                                          std::size_t record, std::vector<AM_Point>& out);
  virtual void renderFrame();
  // The afterglow or the curves, and the mask, of the frame renderFrame prepared (AM_FrameJob).
  void paintQueuedFrame() override;
  // Keeps the border into the image and the composite the draw left to the batch.
  AM_GlowImage& glowImage() override { return mImage; }
  virtual void composeBackground(AM_Context* context);
  virtual void drawScaleAndLabels(AM_Context* /*context*/) {}
  // The block's curves into the image (afresh on a cleared image), unless the frame is kept;
  // true when drawn.
  virtual bool drawCurves(AM_Context* image);

  // The frame's axes: RenderConfig when connected, else the block's when its byte says so, else
  // 0..1 linear.
  Axes axes(const unsigned char* block, std::size_t size) const;
  static std::int32_t graphMode();
  static void setGraphMode(std::int32_t mode);
  // The per-pixel tint of the afterglow by the "Blur" colour (and in "wind" the move).
  static void tintAfterglow(std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                            std::int32_t stride, const float tint[4], bool wind);

  AM_Context* offscreen() const { return mImage.image(); }
  // Curves drawn by the last frame (0 when it drew none or kept its picture).
  std::int32_t curvesDrawn() const { return mCurvesDrawn; }

 protected:
  std::int32_t ownPropertyCount() const override { return 2; }
  AM_View_Property* ownPropertyAt(std::int32_t index) override;

 private:
  const unsigned char* liveBlock(std::int32_t port, std::size_t& size) const;
  void applyAfterglow(AM_Context* image);
  // The block's frame is the one drawn last (valid both times, the same number): its picture
  // stays and decays; any other frame is drawn afresh on a cleared image.
  bool keepsFrame() const;
  // The curves of the block's frame as pixel points (mCurveRuns over mFramePoints); false when
  // the frame is kept (or there is no block), which leaves the runs as they were.
  bool collectCurves();
  void paintCurves(AM_Context* image);
  void drawCurve(AM_Context* image, std::int32_t mode, const AM_Point* p, std::int32_t count);
  // Whether the background can be filled straight into the context with the composition's
  // bytes: a plain colour, no graphic, the normal mode, the bounds on whole pixels.
  bool fillsBackgroundDirectly(const AM_Context* context) const;

  std::int32_t mRedrawCountdown = 0, mRedrawPeriod = 1, mRenderDivider = 0;
  float mLineWidthNormal = 1.0f, mLineWidthThick = 1.0f;
  AM_View_Property mProperties[2];
  AM_GlowImage mImage;
  AM_Context* mComposition = nullptr;
  AM_Context* mBackgroundImage = nullptr;
  // The block of the frame being rendered (engine memory, read in place).
  const unsigned char* mBlock = nullptr;
  std::size_t mBlockSize = 0;
  std::int32_t mLastFrame = 0;
  bool mLastFrameValid = false;
  std::int32_t mCurvesDrawn = 0;
  bool mLimitLogged = false;
  bool mHoldsPreference = false;
  std::vector<AM_Point> mPoints;
  // The frame being painted: its curves, and what the painting does.
  struct CurveRun {
    AM_Colour* colour;
    std::int32_t mode, start, count;
  };
  std::vector<CurveRun> mCurveRuns;
  std::vector<AM_Point> mFramePoints;
  std::int32_t mFrameMode = AM_GraphModes::kFast;
  bool mFrameCleared = false;  // nothing shown: the image is cleared, no more
  bool mFrameKept = false;     // the afterglow goes on on the picture
  bool mFrameDrawn = false;    // the curves are drawn afresh
};
