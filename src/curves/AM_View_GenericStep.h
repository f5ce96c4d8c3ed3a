#pragma once
// AM_View_GenericStep ("GenericStep"): the step editor. Shows and edits a row of up to 128 step
// values (-1 bottom .. +1 top) held in one data block of kind 0x904: step i is the little-endian
// float at byte 4 x i; the block has no header. When its "WaveMode" port reads 0 it shows instead
// the live output of the modulation source that plays the steps (the wave view).
//
//   CONTROL type='GenericStep' name='Steps' bounds='10 10 132 68' parent='root'
//   PARAMETER control='Steps' port='Steps' module='MMap1' parameter='Stps'
//   PARAMETER control='Steps' port='NumSteps' module='MMap1' parameter='Num'
//   PARAMETER control='Steps' port='Meter' module='MMap1' parameter='Run'
//
// Ports: 0 "Steps" (the block), 1 "Meter" (the playing step, or the wave's phase), 2 "NumSteps"
// (a direct count, or an index into the 18-entry step-count table when the parameter's maximum
// lies strictly between 16 and 32), 3 "StepMode" (0 stairs, 1 lines, 2 bars), 4 "WaveMode",
// 5 "WaveVal" (the wave view's value).
//
// Blocks come from presets and host state and are taken as outside input: at most 512 bytes
// (128 floats) are read, a value outside -1 .. +1 is clamped and a NaN read as 0; the step count
// is held to 1 .. 128 and a table index to 0 .. 17. A parameter larger than 512 bytes keeps its
// bytes beyond the steps: they are sent back as they came.
//
// Editing: a press copies the steps into the backup; a drag draws (plain), draws a line (Ctrl),
// runs the "Alt-Draw" tool (Alt), or selects / deselects (Shift). Every drag event sends the
// whole block; the framework makes one undo step of the gesture. The context menu's commands
// each send the block once in an undo step of their own. Presses left of the first step or in
// the margin past the last are held to the nearest active step.
//
// The clipboard, the "Alt-Draw" tool and the random generator are shared by every step editor
// of the process.
//
// Thread: [editor].
#include <cstdint>
#include <vector>

#include "AM_CommandEditor.h"
#include "AM_CurveParts.h"
#include "AM_StepEdits.h"
#include "iView_PropertyInterface.h"

class AM_View_GenericStep : public AM_CommandEditor {
 public:
  static constexpr std::int32_t kMaxSteps = AM_StepEdits::kMaxSteps;
  static constexpr std::int32_t kBlockBytes = kMaxSteps * 4;
  enum Port : std::int32_t { kSteps, kMeter, kNumSteps, kStepMode, kWaveMode, kWaveVal };
  using Colour = AM_CurveParts::Colour;
  // kMenu: the press opened the context menu; its drags and release change nothing.
  enum DragMode : std::int32_t { kMenu = -1, kDraw, kLineDraw, kTool, kSelect, kDeselect };
  enum Tool : std::int32_t { kErase, kScale, kShift, kWarp, kFine };
  // The context menu's command numbers (the item's argument).
  enum Command : std::int32_t {
    kCopy = 1,
    kPaste = 2,
    kRandomize = 10,
    kSoften = 11,
    kNormalize = 12,
    kStraighten = 13,
    kReset = 14,
    kReverse = 15,
    kInvert = 16,
    kMakeUnipolar = 17,
    kQuantiseFirst = 20,  // .. 25: 4, 6, 8, 12, 16, 24 levels a side
    kShapeFirst = 50,     // .. 55: ramp, triangle, sine, cosine, root, quadric
    kSpectralize = 56,
    kToolFirst = 60,  // .. 64
    kDeselectAll = 70,
    kInvertSelection = 71,
    kShiftSelectionLeft = 72,
    kShiftSelectionRight = 73,
    kSelectEveryFirst = 74,  // .. 76: every 2nd, 3rd, 4th
    kCountFirst = 100,       // .. 117: the table's step counts
  };

  static const AM_ControlTraits kTraits;

  // Pseudo-random steps from the shared generator, 16 steps, bars, no selection.
  AM_View_GenericStep(AM_ViewMan* viewMan, const AM_Rect& bounds);

  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void setParameterValue(std::int32_t port, void* value) override;
  void sendParameterValue(std::int32_t port, void* value) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseEntered(const AM_Point& point) override;
  void mouseHover(const AM_Point& point) override;
  void mouseExited() override;
  void timer() override;
  void draw(AM_Context* context) override;
  // "line width", "dot size", "dot shape".

  // The pixel position of a step's value; stores the step width (whole pixels, or the area's
  // width shared out when the steps are more than its pixels).
  virtual AM_Point getStepPosition(std::int32_t index);
  // The step under a point (not held to the steps) and the value there (not clamped).
  virtual void stepAtPoint(const AM_Point& point, std::int32_t& step, float& value);
  // The selected steps' backup values (all active ones without a selection) into the workbench
  // and its copy.
  virtual void prepareWorkbench();
  // The workbench back into the selected steps (the active ones without a selection).
  virtual void commitWorkbench();
  // With a selection, every unselected step takes its backup value back.
  virtual void restoreUnselectedSteps();

  // Runs a context-menu command as the menu would.
  void performCommand(std::int32_t command) override;

  const float* steps() const { return mSteps; }
  float step(std::int32_t i) const { return mSteps[i]; }
  std::int32_t stepCount() const { return mStepCount; }
  bool countFromTable() const { return mCountFromTable; }
  std::int32_t stepMode() const { return mStepMode; }
  bool hasSelection() const { return mHasSelection; }
  bool stepSelected(std::int32_t i) const { return mHasSelection && mSelection[i] != 0; }
  std::int32_t playingStep() const { return mPlayingStep; }
  std::int32_t hoverStep() const { return mHoverStep; }
  float stepWidth() const { return mStepWidth; }
  std::int32_t workbenchCount() const { return mWorkbenchCount; }
  const float* workbench() const { return mWorkbench; }
  bool showsSteps() const;
  // The step area: the bounds inset by 5 on every side.
  AM_Rect stepArea() const;
  // What a step's colour reaches: its width in the step area with its dot and stroke round it,
  // the control's height.
  AM_Rect stepColumn(std::int32_t step) const;

  // Process-wide state.
  static std::int32_t currentTool();
  static bool clipboardHasData();
  // Empties the clipboard and sets the tool to "Erase" (their state at load).
  static void resetSharedState();

 protected:
  // For a subclass whose steps come from other ports than the block: the row shown as given
  // (at most kMaxSteps values, clamped, a NaN as 0) and the playing step (-1: none).
  void showSteps(const float* values, std::int32_t count);
  void showPlayingStep(std::int32_t step);
  // The port's value as the engine holds it now (the port's own without a provider).
  float liveValue(std::int32_t port) const;
  // Set by such a subclass: the steps show although the block's port is unbound.
  bool mStepsElsewhere = false;

 private:
  void sendSteps();
  void publishStep(std::int32_t step);
  // The playing step becomes `step`: only its column and the last one's are drawn again.
  void movePlayingStep(std::int32_t step);
  std::int32_t heldStep(std::int32_t step) const {
    return step < 0 ? 0 : step >= mStepCount ? mStepCount - 1 : step;
  }
  bool showContextMenu(const AM_Point& point);
  void dragStep(const AM_Point& point);
  void drawLineTo(std::int32_t target, float value);
  void runTool(std::int32_t step, float value);
  void shiftTool(std::int32_t step, float value);
  void warpTool(std::int32_t step, float value);
  // A command's end: the undo record, the block, the commit (without commit the undo step stays
  // open: a command that changes the steps and their count is one step).
  void commitCommand(bool restoreUnselected, bool commit = true);
  void setStepCountIndex(std::int32_t index, bool commit = true);

  // Drawing (AM_View_GenericStepDraw.cpp).
  AM_Colour* stepColour(std::int32_t step, AM_Colour* normal, bool hovered);
  void drawStairs(AM_Context* context);
  void drawLines(AM_Context* context);
  void drawBars(AM_Context* context);
  void drawDot(AM_Context* context, std::int32_t step);
  void drawWave(AM_Context* context);

  float mSteps[kMaxSteps];
  float mBackup[kMaxSteps] = {};
  std::int32_t mSelection[kMaxSteps] = {};
  float mWorkbench[kMaxSteps] = {};
  float mWorkbenchCopy[kMaxSteps] = {};
  std::int32_t mWorkbenchCount = 0;
  // What goes to the parameter: the steps, then whatever a larger parameter holds beyond them.
  std::vector<unsigned char> mSendBuffer;
  bool mHasSelection = false;
  bool mClearSelectionArmed = false;
  bool mSelectionAtEvent = false;
  std::int32_t mDragLow = 0, mDragHigh = 0;
  std::int32_t mStepCount = 16;
  bool mCountFromTable = false;
  float mMeterValue = 0.0f;
  std::int32_t mPlayingStep = -1;
  std::int32_t mLockedStep = -1;
  AM_Point mPointer{0.0f, 0.0f};
  std::int32_t mPressStep = 0;
  std::int32_t mAnchorStep = 0;
  float mAnchorValue = 0.0f;
  std::int32_t mStepMode = 2;
  std::int32_t mDragMode = kDraw;
  std::int32_t mHoverStep = -1;
  float mStepWidth = 1.0f;
  std::int32_t mShowSteps = 1;
  float mWavePhase = 0.0f;
  float mWaveValue = 0.0f;
  float mTrailY[8] = {};
  float mTrailX[8] = {};
  float mLineWidth = 1.0f;
  float mDotSize = 5.0f;
  std::int32_t mDotShape = 0;
  AM_View_Property mProperties[3];
};
