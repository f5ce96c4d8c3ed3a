#pragma once
// Test support of the buttons: the editor bench whose controls are the real ones (the creator
// table's, as the driver registers them), with the recording view manager of the input tests (menus
// shown are kept, choices queued), a provider with a module "Btn", and a desktop opener that
// records instead of launching.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AM_MemoryContext.h"
#include "AM_StandardControls.h"
#include "AM_View_Button.h"
#include "AM_View_ControlsRegistrar.h"
#include "InputTestSupport.h"
#include "RecordingOpener.h"

namespace button_test {

// Records what the desktop was asked to open.
using RecordingOpener = trx_test::RecordingOpener;

class ButtonDesk : public trx_test::EditorBench<input_test::RecordingViewMan> {
 public:
  explicit ButtonDesk(float width = 400, float height = 300)
      : EditorBench({.width = width,
                     .height = height,
                     .product = "ButtonDesk",
                     .module = "Btn",
                     .registerTypes = &registerStandardControlTypes,
                     .standIns = false}) {}
  // Parameters are added before the first parse (the view interface copies the table then).
  std::int32_t addParameter(const char* shortName, std::uint32_t type, float minimum, float maximum,
                            float value, std::uint32_t flags = 0) {
    const std::int32_t index =
        provider.addParameter(module, shortName, shortName, type, minimum, maximum, value, flags);
    viewInterface.attachViewMan(viewMan.get());
    return index;
  }
  AM_View_Button* button(const char* name) { return dynamic_cast<AM_View_Button*>(find(name)); }
  // A press and release at the control's centre, then the timer step the window runs.
  bool click(const char* name, std::uint32_t modifiers = 0) {
    const AM_Point at = centre(name);
    const bool taken = viewMan->handleMouseDown(at, modifiers);
    viewMan->handleMouseUp(at);
    viewMan->onTimer();
    return taken;
  }
  AM_Point centre(const char* name) {
    const AM_Rect& r = find(name)->bounds();
    return AM_Point{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  }
  void ticks(std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) viewMan->onTimer();
  }
};

}  // namespace button_test
