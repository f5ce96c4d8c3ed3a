#pragma once
// AM_View_Multipoint ("MultiPoint"): the multi-point wave editor. Edits 16 waves, each a curve
// through up to 32 points (modes 0 closed and 1 open) or a table of 128 samples drawn freehand
// (mode 2); "Select" picks the wave shown and edited, its fraction the morph drawn toward the
// next wave. The blocks' layouts are in AM_MultipointWaves.h.
//
//   CONTROL type='MultiPoint' name='Waves' bounds='10 10 200 100' parent='root'
//   PARAMETER control='Waves' port='Curve' module='Osc1' parameter='Crv'
//   PARAMETER control='Waves' port='Wavetables' module='Osc1' parameter='Tbl'
//   PARAMETER control='Waves' port='Select' module='Osc1' parameter='Sel'
//   PARAMETER control='Waves' port='Mode' module='Osc1' parameter='Mode'
//
// Blocks come from presets and host state: at most the layout's bytes are read (a curve
// parameter of 8192 bytes keeps the editor's point count), the count is held to 4 .. 32 and
// values to their ranges; "Select" is held to the 16 waves. Every edit sends the whole changed
// block. A wave order strip (AM_View_MultiOrder) may attach itself as client: it hears which
// waves changed and which is current.
//
// The waveset clipboard and the 256-value render buffer are shared by every multi-point editor.
//
// Thread: [editor].
#include <cstddef>
#include <cstdint>
#include <vector>

#include "AM_CommandEditor.h"
#include "AM_MultipointWaves.h"
#include "iView_PropertyInterface.h"

class AM_View_MultiOrder;

class AM_View_Multipoint : public AM_CommandEditor {
 public:
  enum Port : std::int32_t { kCurve, kWavetables, kSelect, kMode };
  enum Colour : std::int32_t {
    kBackground,
    kBorder,
    kDot,
    kLine,
    kText,
    kSelectDot,
    kMorphCurve,
    kCurveFill
  };
  enum Mode : std::int32_t { kClosed, kOpen, kTable };
  // In the curve modes: bits of the bend; kMove moves the points. In table mode: kDraw, kLine,
  // kErase.
  enum DragMode : std::int32_t { kMove = 0, kBendIn = 1, kBendOut = 2 };
  enum TableDrag : std::int32_t { kDrawSamples = 0, kLineSamples = 1, kEraseSamples = 2 };
  enum Command : std::int32_t {
    kCopyWaveset = 32,
    kPasteWaveset = 33,
    kInsertPoint = 35,
    kRemovePoint = 36,
    kSmooth = 40,
    kLinear = 41,
    kPeaks = 42,
    kDistribute = 45,
    kClearOrLineUp = 46,
    kBlur = 50,
    kSharpen = 51,
    kMaximize = 52,
  };

  static const AM_ControlTraits kTraits;

  AM_View_Multipoint(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_Multipoint() override;

  void setParameterValue(std::int32_t port, void* value) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  void draw(AM_Context* context) override;
  // "line width", "dot size", "dot shape".

  virtual std::int32_t getCurrentWave() const { return mCurrentWave; }
  // Makes w current and sends it to "Select".
  virtual void selectWave(std::int32_t w);
  virtual void moveWave(std::int32_t from, std::int32_t to);
  virtual void copyWave(std::int32_t from, std::int32_t to);
  virtual void morphWaves(std::int32_t a, std::int32_t b);
  // Null detaches.
  virtual void attachClient(AM_View_MultiOrder* client);
  // The shared render buffer: 256 values of wave w, +1 up.
  virtual float* renderWave(std::int32_t w);
  // The render cut into count runs, each run's peak magnitude in place.
  virtual float* getWavePeaks(std::int32_t w, std::int32_t count);
  // One drag step; the changed block is sent when send is true.
  virtual void dragTo(const AM_Point& point, bool send);

  // Runs a context-menu command as the menu would.
  void performCommand(std::int32_t command) override;

  const MultipointCurves& curves() const { return mCurves; }
  const MultipointTables& tables() const { return mTables; }
  std::int32_t mode() const { return mMode; }
  bool curveMode() const { return mMode != kTable; }
  float selectPosition() const { return mSelectPosition; }
  bool pointSelected(std::int32_t i) const { return i >= 0 && i < 32 && mSelection[i] != 0; }
  std::int32_t selectedCount() const { return mSelectedCount; }
  AM_View_MultiOrder* client() const { return mClient; }
  // The curve area: the bounds inset by 5.
  AM_Rect curveArea() const;
  // The screen position of point i of the current wave (i = count: the end of the wave).
  AM_Point pointPosition(std::int32_t i) const;
  // The nearest point within 59 squared pixels, or -1.
  std::int32_t hitTestPoint(const AM_Point& pointer) const;

  static bool wavesetClipboardHasData();
  static void resetSharedState();

 private:
  void sendBlock(std::int32_t port, const void* layout, std::size_t bytes);
  void sendCurves();
  void sendTables();
  // edit(waves) on the curves in a curve mode, else on the tables; then the edited block sent.
  template <class Edit>
  void editWaves(Edit&& edit);
  void tellClientAll();
  void tellClientWave(std::int32_t w);
  std::int32_t pointCount() const { return mCurves.count; }
  bool showCurveMenu(const AM_Point& point, std::int32_t hit);
  bool showTableMenu(const AM_Point& point);
  void pressTable(const AM_Point& point, std::uint32_t modifiers);
  bool pressCurve(const AM_Point& point, std::uint32_t modifiers);
  // False when the point lies beside the samples (nothing written).
  bool dragTable(const AM_Point& point);
  void dragCurve(const AM_Point& point);
  void recountSelection();
  float tableValueAt(float y) const;
  // Point i's screen position in any wave (drawing).
  AM_Point screenPoint(std::int32_t wave, std::int32_t i) const;
  // A segment's points in pixels, mixed toward the next wave by the fraction; returns the count.
  std::int32_t segmentPoints(std::int32_t wave, std::int32_t k, float fraction, AM_Point* out,
                             std::int32_t capacity) const;
  void fillCurve(AM_Context* context);
  void drawMorphSegment(AM_Context* context, std::int32_t k, std::int32_t wave, float fraction);
  void drawDots(AM_Context* context);
  void drawTables(AM_Context* context, std::int32_t wave, float fraction);

  MultipointCurves mCurves;
  // What goes to the parameters: the layout, then whatever a larger parameter holds beyond it.
  std::vector<unsigned char> mCurveSend;
  std::vector<unsigned char> mTableSend;
  MultipointTables mTables;
  AM_Rect mArea{0, 0, 0, 0};
  AM_Point mPress{0, 0};
  AM_Point mLast{0, 0};
  std::int32_t mSelection[MultipointCurves::kPoints] = {};
  std::int32_t mLastSample = -1;
  std::int32_t mSelectedCount = 0;
  std::int32_t mCurrentWave = 0;
  float mSelectPosition = 0.0f;
  std::int32_t mDragMode = kMove;
  bool mRubberBand = false;
  AM_Rect mRubber{0, 0, 0, 0};
  // The rectangle the pointer is held in while points move.
  AM_Rect mPointerRange{0, 0, 0, 0};
  // A gesture the press did not start (a menu, a toggle, a refused press): drags do nothing.
  bool mGesture = false;
  std::int32_t mMode = kClosed;
  AM_View_MultiOrder* mClient = nullptr;
  std::int32_t mRemoveIndex = -1;
  AM_Point mInsertPosition{0, 0};
  float mLineWidth = 1.0f;
  float mDotSize = 5.0f;
  std::int32_t mDotShape = 0;
  AM_View_Property mProperties[3];
};
