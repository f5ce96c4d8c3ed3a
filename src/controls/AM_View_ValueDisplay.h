#pragma once
// AM_View_ValueDisplay ("ValueDisplay"): the current value of one parameter or meter as a number
// ("0.25", "120ms"), as the text of its port's value-to-string object with the parameter's unit
// (text format "Parameter": "2.50s", "440Hz"), or, with a "DisplayValue" graphic, as the frame of
// that graphic the value selects. A parameter's value reaches it through its port (every change:
// the editor's own, the host's, the engine's), so it shows the exact value while another control
// drags it, and an editor at rest does nothing for it; a meter, whose value the engine writes
// without telling the editor, is polled on the editor's timer and redrawn only when it changed.
// The unit of a "Parameter" text that a mode parameter chooses follows that parameter's changes.
//
// In the "Parameter" format it is also where a value is typed: a double click (or "Enter
// Value..." in the parameter menu of any control on the same continuous parameter) opens the
// text entry over it with the shown text; Enter reads the text through the port's formatter
// ("2.5 s", "2.5", "160ms") and sets the value, limited to the range, as one change (one host
// edit); Escape, a text the formatter does not read, or the editor closing changes nothing.
//
//   CONTROL type='ValueDisplay' name='Delay Time' bounds='10 10 64 12' parent='Main'
//   PARAMETER control='Delay Time' port='meter / parameter' module='Delay' parameter='Time'
//   PROPERTY control='Delay Time' name='Decimal Places' id='0' value='1'
//   PROPERTY control='Delay Time' name='Text Format' id='0' value='Seconds'
//
// Thread: [editor].
#include <cstdint>
#include <optional>
#include <string>

#include "AM_View_FontControl.h"
#include "AM_View_IValueText.h"

class AM_ValueToStringObject;

class AM_View_ValueDisplay : public AM_View_FontControl, public AM_View_IValueText {
 public:
  static constexpr std::int32_t kFormatNone = 0;
  static constexpr std::int32_t kFormatSeconds = 1;
  static constexpr std::int32_t kFormatParameter = 2;
  // The typed text's room (NUL included).
  static constexpr std::int32_t kEntryRoom = 64;
  static constexpr std::int32_t kMaxDecimalPlaces = 10;

  static const AM_ControlTraits kTraits;

  AM_View_ValueDisplay(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_ValueDisplay() override;

  // Port 0 bound: the parameter's range and default are taken, the shown value becomes the
  // parameter's current value (the default when the editor holds none), so that the first frame
  // is right; a display whose value no port brings (a meter) joins the timer chain, and one whose
  // formatter follows a mode parameter watches that parameter.
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  // A value for port 0: the held value (else the one given) is shown; a port that now reads
  // another parameter watches that parameter's mode.
  void setParameterValue(std::int32_t port, void* value) override;
  // While visible and bound: a value that differs from the shown one (NaN counts as equal to
  // NaN) is stored and redrawn; so is a text that a mode parameter changed (the text is formatted
  // again only when the mode's value moved).
  void timer() override;
  // The followed mode parameter changed: the text is redrawn when it reads otherwise now.
  void watchedParameterChanged(std::int32_t index) override;
  void draw(AM_Context* context) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  // Message 67 of its own entry: the typed value read and set (see above).
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;

  // AM_View_IValueText: a bound continuous parameter in the "Parameter" format.
  bool takesTypedValue(const ParameterInfo* parameter) override;
  bool beginTypedValue() override;
  std::string shownValueText() const override { return valueText(); }

  // The shown value's text: empty while unbound; "%.<places>f", or in seconds format "s" and
  // below 1 "ms" with the value times 1000, or in parameter format the port's formatter's text
  // ("generic" without one).
  std::string valueText() const;
  // The frame position of the "DisplayValue" graphic: (value - minimum) / range, 0 for an empty
  // range.
  float graphicPosition() const;
  float shownValue() const { return mValue; }
  void setDecimalPlaces(std::int32_t places) { mDecimalPlaces = places; }
  void setTextFormat(std::int32_t format) { mTextFormat = format; }

 protected:
  std::int32_t ownPropertyCount() const override { return 2; }
  AM_View_Property* ownPropertyAt(std::int32_t index) override;
  void readTextProperty(const char* name, std::int32_t id, const char* value) override;

 private:
  // The value to send for a typed one (see the .cpp).
  float nearestWithSameText(AM_ValueToStringObject& formatter, const ParameterInfo& parameter,
                            float typed);
  // Finds the parameter the port's formatter follows when formatter or record changed since.
  void findFollowedParameter(AM_ValueToStringObject& formatter, const ParameterInfo& parameter);
  // Redraws when the followed parameter's value moved since the last look and the text reads
  // otherwise.
  void compareModeText();

  float mMinimum = 0.0f;
  float mMaximum = 1.0f;
  float mDefault = 0.0f;
  float mValue = 0.0f;
  std::int32_t mDecimalPlaces = 0;
  std::int32_t mTextFormat = kFormatNone;
  AM_View_Property mProperties[2];
  // The text entry's buffer while it is open (the view manager writes into it).
  char mEntry[kEntryRoom] = {};
  bool mClosing = false;
  // The text of the last drawing.
  std::string mDrawnText;
  // The parameter the port's formatter follows (a mode; -1: none), as found for that formatter
  // and record, and its value when a step last compared the text.
  const AM_ValueToStringObject* mFollowedBy = nullptr;
  const ParameterInfo* mFollowedFor = nullptr;
  std::int32_t mFollowedIndex = -1;
  std::optional<float> mFollowedSeen;
};
