#pragma once
// AM_View_FaderBox ("FaderBox16"): a row of 16 small faders in one control, each bound to its own
// parameter (step sequences and similar banks of values). A display-only "Hilite Step"
// parameter (a sequencer's running step) picks the fader drawn in the highlight colour; a
// negative step highlights none. The faders stand side by side (vertical faders, the default)
// or stacked (horizontal faders); a press, a drag and the release set the fader under the
// pointer. The cells use the slider's graphic names.
//
// Thread: [editor].
#include <cstdint>
#include <string>

#include "AM_ViewControl.h"

class AM_View_FaderBox : public AM_ViewControl {
 public:
  static constexpr std::int32_t kFaders = 16;

  AM_View_FaderBox(AM_ViewMan* viewMan, const AM_Rect& bounds);
  static const AM_ControlTraits kTraits;

  void* getCurrentValuePtr(std::int32_t port) override;
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void setParameterValue(std::int32_t port, void* value) override;
  void timer() override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  void draw(AM_Context* context) override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void writeSetupLines(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;

  // The cell of fader i (inside the bounds inset by 1, a one-pixel gap after each).
  AM_Rect cellRect(std::int32_t fader) const;
  // The fader whose cell contains the point along the row (start included, end excluded); -1
  // in a gap or outside.
  std::int32_t faderAt(const AM_Point& point) const;
  float faderValue(std::int32_t fader) const;
  std::int32_t hiliteStep() const { return mHiliteStep; }
  bool isVertical() const { return mVertical; }

 private:
  std::int32_t mFaderCount = kFaders;
  float mFaderMin[kFaders] = {};
  float mFaderMax[kFaders] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  float mFaderDefault[kFaders] = {};
  float mFaderValue[kFaders] = {};
  float mDragValue = 0.0f;
  bool mVertical = true;
  std::int32_t mHiliteStep = -1;
};
