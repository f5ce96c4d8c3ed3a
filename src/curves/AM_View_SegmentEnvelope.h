#pragma once
// AM_View_SegmentEnvelope ("SegmentEnvelope"): the segment envelope editor. A 32-step envelope in
// one 904-byte data block whose steps are grouped into segments; each segment draws one wave shape
// (saw, square, triangle) from its start to its end level, bent by its amount and repeated by its
// ratchet (WaveShapeSegments.h builds the curve). The same type is an overview of all segments
// or, linked to an overview (its "magnifier" PROPERTY), a magnifier that shows one group of four
// steps enlarged and edits the overview's record.
//
//   CONTROL type='SegmentEnvelope' name='Env' bounds='10 10 256 64' parent='root'
//   PARAMETER control='Env' port='Envelope' module='Seg' parameter='Env'
//   LISTENER control='Env' port='Saw Shape' listento='SawButton' extport='Button Value'
//
// The block (little-endian): 8 header bytes, then 32 entries each of shape (int: 0 saw, 1 square,
// 2 triangle, others draw as saw), segment start (int, >= 1 where a segment starts), amount
// (-1 .. 1), end level, start level (0 .. 1), ratchet (1 .. 4), then a 128-byte tail. A segment
// covers its start step and the steps up to the next start, never crossing a group of four.
// The control never changes the start flags, the header or the tail; a new block has them zero.
//
// Blocks come from presets and host state: at most 904 bytes are read (a longer parameter's
// further bytes are sent back as they came, a shorter one fills only its bytes), a shape other
// than 0, 1 or 2 reads as 0 (saw), amounts, levels and ratchets are held to their ranges and a
// NaN reads as 0 (a ratchet as 1). A step that no
// start flag of its group precedes belongs to no segment: it is neither hit nor edited.
//
// Editing depends on the "usage profile": level handles, tool squares (shape, amount, ratchet),
// plain or right-button drags, the wheel, a right-click shape menu. Every drag event and every
// other edit sends the whole block; a gesture is one undo step (the framework's), the shape menu,
// a double click and a shape button make one of their own. Three listener ports ("Saw Shape",
// "Square Shape", "Triangle Shape") light the selected segment's shape button and take a pressed
// button's shape.
//
// Thread: [editor].
#include <cstdint>
#include <vector>

#include "AM_ViewControl.h"
#include "WaveShapeSegments.h"
#include "iView_PropertyInterface.h"

struct AM_SegmentEnvelopeBlock {
  static constexpr std::int32_t kSteps = WaveShapeSteps::kSteps;
  WaveShapeSteps steps;
  std::uint8_t tail[128];

  // The values of a new control: every fourth step starts a saw falling from 1 to 0, amount
  // step x 0.0625 - 1, ratchet 1; header and tail zero.
  static AM_SegmentEnvelopeBlock makeNew();
  // Copies at most the record's bytes of a received block over the record, then holds the
  // amounts, levels and ratchets to their ranges.
  void readFrom(const void* bytes, std::size_t size);
  bool startsSegment(std::int32_t step) const {
    return step >= 0 && step < kSteps && steps.segmentStart[step] >= 1;
  }
  // The segment start that a step belongs to (the last start at or before it within its group
  // of four), or -1.
  std::int32_t segmentOf(std::int32_t step) const;
  // The steps of the segment starting at a step (1 .. 4); 0 for a step that starts none.
  std::int32_t stepCount(std::int32_t start) const;
};
static_assert(sizeof(AM_SegmentEnvelopeBlock) == 904, "the segment envelope block is 904 bytes");

class AM_View_SegmentEnvelope : public AM_ViewControl {
 public:
  enum Tool : std::int32_t {
    kNoTool = 0,
    kStartLevel = 1,
    kEndLevel = 2,
    kShapeTool = 4,
    kAmountTool = 5,
    kRatchetTool = 6,
    kPickTool = 7,
  };
  enum Profile : std::int32_t { kSelectOnly, kLevelSelect, kHoverTools, kMouseAll, kMouseMenu };
  enum Colour : std::int32_t {
    kBackground,
    kBorder,
    kSeglineLeft,
    kSeglineRight,
    kLine,
    kLineSelected,
    kFill,
    kTool,
    kToolSelected
  };
  // The shape menu's commands (own commands 1 .. 3: saw, square, triangle).
  static constexpr std::int32_t kShapeCommandFirst = 1;

  static const AM_ControlTraits kTraits;

  AM_View_SegmentEnvelope(AM_ViewMan* viewMan, const AM_Rect& bounds);
  // Unlinks the overview or magnifier; a magnifier left behind keeps a copy of the record.
  ~AM_View_SegmentEnvelope() override;

  void setParameterValue(std::int32_t port, void* value) override;
  void listenerValueChanged(std::int32_t listenerPort, void* value) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  // Answers true so that the view manager keeps sending hover moves.
  bool mouseEntered(const AM_Point& point) override;
  void mouseHover(const AM_Point& point) override;
  void mouseExited() override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;
  void outputProperties(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;

  // Links a magnifier to its overview (the magnifier edits the overview's record) and chooses
  // the magnified step (-1: none yet).
  static void setMagnifyStep(AM_View_SegmentEnvelope* magnifier, AM_View_SegmentEnvelope* overview,
                             std::int32_t step);
  // The rectangle of the segment starting at a step; false (logged) for a step that starts none.
  bool segmentRect(std::int32_t start, AM_Rect& out) const;
  // The segment under the point (with xOnly, under its x), or -1.
  std::int32_t hitTestStep(const AM_Point& point, bool xOnly) const;
  // The tool of the segment under the point (kNoTool when none).
  std::int32_t hitTestTool(const AM_Point& point, std::int32_t segment) const;
  // Lights the listener port of the selected segment's shape, darkens the others.
  void updateShapePorts();

  const AM_SegmentEnvelopeBlock& block() const { return *mBlock; }
  bool isMagnifier() const { return mOverview != nullptr; }
  AM_View_SegmentEnvelope* magnifier() const { return mMagnifier; }
  AM_View_SegmentEnvelope* overview() const { return mOverview; }
  std::int32_t magnifiedStep() const { return mMagnifiedStep; }
  std::int32_t selectedSegment() const { return mSelected; }
  std::int32_t hoveredSegment() const { return mHovered; }
  std::int32_t hoveredTool() const { return mHoveredTool; }
  std::int32_t dragTool() const { return mDragTool; }
  std::int32_t profile() const { return mProfile; }

  // The background outline with "hexagonClip" above 0 (always eight points, on the rectangle
  // itself): top-left cut, top-right cut, the right side's upper and lower points, bottom-right
  // and bottom-left cuts, the left side's lower and upper points.
  static void backgroundOutline(const AM_Rect& rect, float percent, AM_Point out[8]);
  // The segment's curve in screen pixels: its wave shape mapped into the rectangle, gaps bridged,
  // clipped to the hexagon when "hexagonClip" is above 0.
  void segmentCurve(std::int32_t start, const AM_Rect& rect, std::vector<AM_CubicSegment>& out);

 private:
  struct Switches {
    bool hoverHighlight, levelHandles, toolSquares, levelSweep, bodyDragAmount, rightClickMenu,
        wheelRatchet, rightDragRatchet, wheelShape;
  };
  Switches switches() const;
  float stepWidth() const;
  float stepBegin(std::int32_t step) const;
  void commit();
  void redrawLinked();
  void setShape(std::int32_t segment, std::int32_t shape);
  bool showShapeMenu(const AM_Point& point, std::int32_t segment);
  // Shape or level edits of a menu, a button or a double click: their own undo step.
  void beginOwnStep();
  void endOwnStep();
  void moveMagnifierTo(std::int32_t segment);
  void linkMagnifier(AM_View_SegmentEnvelope* magnifier);
  void drawSegment(AM_Context* context, std::int32_t start, const Switches& on);
  void drawTools(AM_Context* context, const AM_Rect& rect, std::int32_t start, const Switches& on);

  AM_SegmentEnvelopeBlock mRecord;
  AM_SegmentEnvelopeBlock* mBlock = &mRecord;
  // What goes to the parameter: the record, then whatever a larger parameter holds beyond it.
  std::vector<unsigned char> mSendBuffer;
  std::int32_t mHovered = -1;
  std::int32_t mSelected = -1;
  std::int32_t mHoveredTool = kNoTool;
  std::int32_t mDragTool = kNoTool;
  std::int32_t mPressed = -1;
  bool mSweep = false;
  bool mInverted = false;
  bool mBusy = false;
  float mDragStart = 0.0f;
  std::int32_t mMagnifiedStep = -1;
  AM_Point mDownPoint{0.0f, 0.0f};
  AM_View_SegmentEnvelope* mMagnifier = nullptr;
  AM_View_SegmentEnvelope* mOverview = nullptr;
  std::int32_t mProfile = kHoverTools;
  float mHandleWidth = 20.0f;
  float mHandleHeight = 10.0f;
  float mToolSize = 10.0f;
  float mMagnifyInset = 40.0f;
  float mHexagonClip = 0.0f;
  // Drawing's scratch lists, kept between paints.
  std::vector<AM_CubicSegment> mPieces;
  std::vector<AM_Point> mHexagon;
  AM_View_Property mProperties[6];
};
