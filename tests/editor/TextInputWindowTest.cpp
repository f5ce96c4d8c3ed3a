// The editor's edit field in a real window on a server of the test's own: keys typed by xdotool
// (non-ASCII included, through the input method), and text copied to and pasted from the
// CLIPBOARD selection as xclip sees it.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "AM_AGG_TextForm.h"
#include "AM_AGG_ViewMan.h"
#include "AM_ViewMessages.h"
#include "WindowBench.h"
#include "XTestHost.h"

// After our headers: Xlib's macros would rename their enumerators.
#include <X11/Xlib.h>
#include <X11/keysym.h>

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

// Gives each keysym an empty keycode of its own on the test's server, so that xdotool types it
// with that key: otherwise it maps a key for each character and puts the map back at once, and a
// window slowed by a loaded machine reads the keys after the map went back.
bool mapToSpareKeys(std::initializer_list<KeySym> symbols) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  int low = 0, high = 0;
  XDisplayKeycodes(display, &low, &high);
  int perCode = 0;
  KeySym* map = XGetKeyboardMapping(display, KeyCode(low), high - low + 1, &perCode);
  auto next = symbols.begin();
  for (int code = high; code >= low && next != symbols.end(); --code) {
    const KeySym* row = map + std::size_t(code - low) * std::size_t(perCode);
    bool empty = true;
    for (int i = 0; i < perCode; ++i) empty = empty && row[i] == NoSymbol;
    if (!empty) continue;
    std::vector<KeySym> mapped(std::size_t(perCode), NoSymbol);
    for (KeySym& symbol : mapped) symbol = *next;
    XChangeKeyboardMapping(display, code, perCode, mapped.data(), 1);
    ++next;
  }
  XFree(map);
  XSync(display, False);
  XCloseDisplay(display);
  return next == symbols.end();
}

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
  // Characters the keyboard has no key for get keys of their own first.
  ASSERT_TRUE(mapToSpareKeys({XK_eacute, XK_EuroSign}));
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
