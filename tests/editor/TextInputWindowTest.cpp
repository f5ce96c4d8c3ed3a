// The editor's edit field in a real window on a server of the test's own: keys typed by xdotool
// (non-ASCII included, through the input method), and text copied to and pasted from the
// CLIPBOARD selection as xclip sees it.
#include <cstring>

#include "AM_AGG_TextForm.h"
#include "AM_AGG_ViewMan.h"
#include "AM_ViewMessages.h"
#include "WindowBench.h"
#include "XTestHost.h"

namespace text_input_window_test_cpp {
namespace {

using namespace trx_test;

namespace {

const std::string kText = "Grüße – 音色 🎹 \"q\"";

class Owner : public AM_ViewControl {
 public:
  using AM_ViewControl::AM_ViewControl;
  const char* getTypeName() const override { return "TextOwner"; }
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override {
    if (code == AM_ViewMessage::kTextInputFinished)
      ends.push_back(argument);
    else
      AM_ViewControl::receive(sender, code, argument, data);
  }
  char buffer[256] = "";
  std::vector<std::int32_t> ends;
};

// The window bench with an owner control of 200 x 24 at (20, 20).
struct TextDesk : WindowBench {
  Owner* owner = nullptr;

  TextDesk() {
    owner = new Owner(viewMan.get(), AM_Rect{20, 20, 200, 24});
    viewMan->getRootView()->addChild(owner, AM_ViewControl::kAllLayers, false);
    openWindow();
  }
  bool waitForEnd() {
    return pumpUntil(*window, [&] {
      viewMan->editorTimerStep();
      return !owner->ends.empty();
    });
  }
  bool waitForFieldText(const std::string& text) {
    return pumpUntil(*window, [&] {
      viewMan->editorTimerStep();
      return viewMan->textForm() && viewMan->textForm()->field(0).text() == text;
    });
  }
};

}  // namespace

TEST(EditorTextInputWindow, TypedKeysReachTheFieldAsUtf8) {
  TRX_REQUIRE_DISPLAY();
  TextDesk desk;
  ASSERT_TRUE(desk.ready());
  std::strcpy(desk.owner->buffer, "old");
  ASSERT_TRUE(desk.viewMan->requestTextInput(desk.owner, desk.owner->buffer, 256, nullptr));
  // Characters the keyboard has no key for are mapped by xdotool for a moment: the window reads
  // the keys while it types.
  ChildProgram typist({"xdotool", "type", "--delay", "50", "Ab é€"});
  ASSERT_TRUE(runWhilePumping(*desk.window, typist));
  ASSERT_TRUE(desk.waitForFieldText("Ab é€")) << desk.viewMan->textForm()->field(0).text();
  runXdotool({"key", "BackSpace", "Home", "Delete", "Return"});
  ASSERT_TRUE(desk.waitForEnd());
  EXPECT_STREQ(desk.owner->buffer, "b é");
  EXPECT_EQ(desk.owner->ends, std::vector<std::int32_t>{1});
}

TEST(EditorTextInputWindow, CopiedTextReadsBackAndOtherProgramsTextPastes) {
  TRX_REQUIRE_DISPLAY();
  TextDesk desk;
  ASSERT_TRUE(desk.ready());
  std::strcpy(desk.owner->buffer, kText.c_str());
  ASSERT_TRUE(desk.viewMan->requestTextInput(desk.owner, desk.owner->buffer, 256, nullptr));
  // All of it is selected at first: Control+C copies it.
  runXdotool({"key", "ctrl+c"});
  ASSERT_TRUE(pumpUntil(*desk.window, [&] {
    return XGetSelectionOwner(desk.host->display(),
                              XInternAtom(desk.host->display(), "CLIPBOARD", False)) != None;
  }));
  ChildProgram reader({"xclip", "-selection", "clipboard", "-o"});
  ASSERT_TRUE(runWhilePumping(*desk.window, reader));
  EXPECT_EQ(reader.output(), kText);

  // Text another program owns pastes over the selection.
  const std::string pasted = "Über ✓ 2";
  const Atom clipboard = XInternAtom(desk.host->display(), "CLIPBOARD", False);
  const Window ours = XGetSelectionOwner(desk.host->display(), clipboard);
  ChildProgram setter({"xclip", "-selection", "clipboard", "-i", "-loops", "1", "-quiet"}, pasted);
  ASSERT_TRUE(pumpUntil(*desk.window, [&] {
    const Window owner = XGetSelectionOwner(desk.host->display(), clipboard);
    return owner != None && owner != ours;
  }));
  runXdotool({"key", "ctrl+a", "ctrl+v"});
  ASSERT_TRUE(desk.waitForFieldText(pasted)) << desk.viewMan->textForm()->field(0).text();
  runXdotool({"key", "Return"});
  ASSERT_TRUE(desk.waitForEnd());
  EXPECT_STREQ(desk.owner->buffer, pasted.c_str());
}

}  // namespace
}  // namespace text_input_window_test_cpp
