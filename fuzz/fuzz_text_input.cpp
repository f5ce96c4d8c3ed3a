// Fuzzes the editor's own text input: random bytes typed as keys (with their UTF-8 text) and
// pasted from the clipboard (also repeated to a megabyte) into the edit field over a control
// and into the "Enter Text" box (one line or several), with cuts, copies, selections, clicks and
// the ends of the inputs (Return, Escape, OK, Cancel, a press elsewhere). After every end the
// owner's buffer must hold valid UTF-8 within its limit, with the bytes behind it untouched.
#include <utf8cpp/utf8.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AM_AGG_TextField.h"
#include "AM_AGG_TextForm.h"
#include "AM_AGG_ViewMan.h"
#include "ViewTestSupport.h"

namespace {

constexpr std::size_t kGuard = 64;
constexpr char kGuardByte = '\x5a';

class ClipViewMan : public AM_AGG_ViewMan {
 public:
  using AM_AGG_ViewMan::AM_AGG_ViewMan;
  bool copyToClipboard(const char* text) override {
    clipboard = text;
    return true;
  }
  bool pasteFromClipboard(std::string& out) override {
    out = clipboard;
    return !out.empty();
  }
  std::string clipboard;
};

class Owner : public AM_ViewControl {
 public:
  using AM_ViewControl::AM_ViewControl;
  const char* getTypeName() const override { return "TextOwner"; }
};

const std::uint32_t kKeys[] = {AM_AGG_TextField::kKeyBackSpace,
                               AM_AGG_TextField::kKeyDelete,
                               AM_AGG_TextField::kKeyLeft,
                               AM_AGG_TextField::kKeyRight,
                               AM_AGG_TextField::kKeyUp,
                               AM_AGG_TextField::kKeyDown,
                               AM_AGG_TextField::kKeyHome,
                               AM_AGG_TextField::kKeyEnd,
                               AM_AGG_TextField::kKeyTab,
                               AM_AGG_TextField::kKeyLeftTab,
                               AM_AGG_TextField::kKeyReturn,
                               AM_AGG_TextField::kKeyEscape,
                               'a',
                               'c',
                               'x',
                               'v'};

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool more() const { return at < size; }
  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  std::string chunk() {
    const std::size_t length = std::min<std::size_t>(byte(), size - at);
    std::string out(reinterpret_cast<const char*>(data + at), length);
    at += length;
    return out;
  }
};

void checkBuffer(const char* buffer, std::int32_t limit) {
  const std::size_t length = strnlen(buffer, std::size_t(limit));
  if (length >= std::size_t(limit)) std::abort();  // no terminator within the limit
  if (!utf8::is_valid(buffer, buffer + length)) std::abort();
  for (std::size_t i = std::size_t(limit); i < std::size_t(limit) + kGuard; ++i)
    if (buffer[i] != kGuardByte) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  Input in{data, size};
  const std::int32_t limit = 1 + in.byte() % 64 + ((in.byte() & 1) ? 960 : 0);
  view_test::StandInTypes types;
  view_test::TestProvider provider;
  provider.addModule("PCore");
  view_test::TestInterface viewInterface{&provider};
  auto viewMan = std::make_unique<ClipViewMan>(&viewInterface, 0);
  viewMan->registerVocabulary();
  viewMan->createEditRoot(AM_Rect{0, 0, 400, 300})
      ->setVisible(true, AM_ViewControl::kAllLayers, false);
  viewInterface.attachViewMan(viewMan.get());
  auto* owner = new Owner(viewMan.get(), AM_Rect{50, 50, 120, 24});
  viewMan->getRootView()->addChild(owner, AM_ViewControl::kAllLayers, false);
  std::string storage(std::size_t(limit) + kGuard, kGuardByte);
  char* buffer = storage.data();
  buffer[0] = 0;
  bool multiLine = false;
  for (std::int32_t step = 0; step < 2000 && in.more(); ++step) {
    const std::uint8_t op = in.byte();
    if (!viewMan->textForm()) {
      checkBuffer(buffer, limit);
      multiLine = (op & 0x40) != 0;
      if (op & 0x80)
        viewMan->beginTextInput(owner, buffer, limit, nullptr, multiLine);
      else
        viewMan->requestTextInput(owner, buffer, limit, nullptr);
      continue;
    }
    switch (op % 8) {
      case 0:  // typed text
        viewMan->editorTextKey(0, in.chunk().c_str(), 0);
        break;
      case 1:  // an editing key
        viewMan->editorTextKey(kKeys[in.byte() % 16], "", in.byte() & 0xD);
        break;
      case 2:  // a paste
        viewMan->clipboard = in.chunk();
        viewMan->editorTextKey('v', "", AM_AGG_TextField::kControl);
        break;
      case 3: {  // a megabyte paste of a repeated piece (line breaks and broken UTF-8 likely)
        const std::string piece = in.chunk() + "\r\n\xe2\x82";
        std::string big;
        big.reserve(1u << 20);
        while (big.size() < (1u << 20)) big += piece;
        viewMan->clipboard = big;
        viewMan->editorTextKey('v', "", AM_AGG_TextField::kControl);
        break;
      }
      case 4: {  // a press, drag and release somewhere
        const float x = float(in.byte()) * 1.6f, y = float(in.byte()) * 1.2f;
        viewMan->editorMouseDown(x, y, in.byte() & 1);
        viewMan->editorMouseDrag(x + float(in.byte() % 40) - 20.0f, y);
        viewMan->editorMouseUp(x, y);
        break;
      }
      case 5:  // endless line breaks typed
        for (int i = 0; i < 2000 && viewMan->textForm(); ++i)
          viewMan->editorTextKey(AM_AGG_TextField::kKeyReturn, "", 0);
        break;
      case 6:  // a host's key code
        viewMan->editorKeyEvent(in.byte(), in.byte() & 0xD);
        break;
      default:  // the timer step draws what changed
        viewMan->onTimer();
        break;
    }
    if (AM_AGG_TextForm* form = viewMan->textForm()) {
      const std::string& text = form->field(0).text();
      if (text.size() > std::size_t(limit - 1) || !utf8::is_valid(text.begin(), text.end()))
        std::abort();
    }
  }
  if (viewMan->textForm())
    viewMan->editorTextKey(AM_AGG_TextField::kKeyReturn, "", AM_AGG_TextField::kControl);
  checkBuffer(buffer, limit);
  viewMan->beforeDelete();
  return 0;
}
