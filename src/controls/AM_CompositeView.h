#pragma once
// AM_CompositeView ("CompositeView"): a design tool that shows one of the editor's graphics fitted
// into its bounds over a grey background and edits that graphic's six image adjustments
// (Exposure, Offset, Gamma, Hue, Saturation, Brightness). It has no parameter ports: other
// controls, usually sliders, drive it through LISTENER lines on its ten listener ports, and it
// gives linked sliders the adjustment ranges and the current graphic's effective values.
//
//   CONTROL type='CompositeView' name='Look' bounds='0 0 128 128' parent='DesignPane'
//   LISTENER control='Look' port='Exposure' listento='ExposureSlider' extport='Slider Value'
//
// Gestures: a click or a double click shows the next graphic, the arrow keys (codes 28 and 29)
// step back and forth; a context click opens the menu "Copy Graphic", "Edit Copied", "Copy
// Adjustments", "Paste Adjustments", "Reset Adjustments" and the list of graphics. The copied
// adjustments are process-wide (every composite view pastes them); the copied graphic is the view
// manager's. The graphic's name goes into the first child when that is a "Label".
//
// The view keeps the current graphic as a pointer but uses it only while the view manager still
// lists it (a skin switch frees graphics).
//
// Thread: [editor].
#include <array>
#include <cstdint>

#include "AM_ViewControl.h"

class AM_Graphic;

class AM_CompositeView : public AM_ViewControl {
 public:
  // Listener ports.
  static constexpr std::int32_t kPrevGraphic = 0;
  static constexpr std::int32_t kNextGraphic = 1;
  static constexpr std::int32_t kBackground = 2;
  static constexpr std::int32_t kValue = 3;
  static constexpr std::int32_t kFirstAdjustment = 4;  // ports 4..9: adjustments 0..5
  static constexpr std::int32_t kListenPortCount = 10;
  // The range a linked slider of an adjustment is given.
  struct AdjustmentRange {
    float minimum, maximum, defaultValue, step;
  };
  static const std::array<AdjustmentRange, 6> kAdjustmentRanges;

  static const AM_ControlTraits kTraits;

  AM_CompositeView(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_CompositeView() override;

  void listenerValueChanged(std::int32_t listenerPort, void* value) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  bool handleKey(std::int32_t key, std::uint32_t modifiers) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;

  // The shown graphic: null when none, or when the view manager no longer lists it.
  AM_Graphic* currentGraphic() const;
  void setCurrentGraphic(AM_Graphic* graphic);
  void stepGraphic(bool forward);
  // Where draw puts a graphic of that size inside the bounds.
  AM_Rect fittedRect(float graphicWidth, float graphicHeight) const;
  float backgroundGrey() const { return mBackground; }
  float paintValue() const { return mPaintValue; }

  // The process-wide adjustment clipboard (tests start from an empty one).
  static bool hasCopiedAdjustments();
  static float copiedAdjustment(std::int32_t k);
  static void clearCopiedAdjustments();

 private:
  // The linked sliders take the ranges and the current values; the name goes to the label.
  void currentChanged();
  void updateLinkedControls();
  void showGraphicName();
  // The adjustments changed: the graphic (and those nested in it) recompute their pixels.
  void adjustmentsChanged(AM_Graphic* graphic);
  void copyAdjustments();
  void pasteAdjustments();
  void resetAdjustments();

  AM_Graphic* mCurrent = nullptr;
  float mPaintValue = 0.0f;
  float mBackground = 0.0f;
  // Set while the linked controls are given values (their echo is not an edit).
  bool mUpdatingLinks = false;
};
