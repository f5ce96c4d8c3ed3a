#pragma once
// AM_View_IValueText: what the view framework asks of a control that shows its parameter's
// value as a text (a knob's readout, a choice's display): the tree dump writes that text, and a
// control that also takes a typed value for its parameter (the value display of a knob's
// readout) is offered as "Enter Value..." in the parameter menu of every control bound to the
// same parameter.
//
//   if (auto* typed = dynamic_cast<AM_View_IValueText*>(port->control))
//     if (typed->takesTypedValue(parameter)) typed->beginTypedValue();
//
// The typed text is read through the port's own value-to-string object (parseValue) and set as
// one change of the parameter, so the host hears one edit; Escape leaves the value as it was.
//
// Thread: [editor].
#include <string>

struct ParameterInfo;

class AM_View_IValueText {
 public:
  virtual ~AM_View_IValueText() = default;
  // Whether the control takes a typed value of this parameter now (none by default).
  virtual bool takesTypedValue(const ParameterInfo* /*parameter*/) { return false; }
  // Opens the text entry over the control with the shown value's text; false when no entry
  // opened (another one is open, or the control takes no typed value).
  virtual bool beginTypedValue() { return false; }
  // The text the control shows for its value.
  virtual std::string shownValueText() const = 0;
};
