// Clipboard text through X selections, judged by xclip on a server of the test's own.
#include <X11/keysym.h>

#include "LogCapture.h"
#include "XTestHost.h"

namespace clipboard_test_cpp {
namespace {

using namespace trx_test;

namespace {

const std::string kText =
    "Preset \xC3\x84\xC3\x96\xC3\x9C \xE2\x80\x93 \xE9\x9F\xB3\xE8\x89\xB2 "
    "\xF0\x9F\x8E\xB9\nsecond line\t\"quoted\"";

struct ClipboardEditor : PrivateEditor {
  ClipboardEditor() : PrivateEditor(400, 300) {}
  Atom clipboard() const { return XInternAtom(host->display(), "CLIPBOARD", False); }
  // xclip serving one request of the text, once it owns the clipboard.
  std::unique_ptr<ChildProgram> offerWithXclip(const std::string& text) {
    const Window before = XGetSelectionOwner(host->display(), clipboard());
    auto xclip = std::make_unique<ChildProgram>(
        std::vector<std::string>{"xclip", "-selection", "clipboard", "-i", "-loops", "1", "-quiet"},
        text);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      const Window owner = XGetSelectionOwner(host->display(), clipboard());
      if (owner != None && owner != before) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return xclip;
  }
  std::string readWithXclip(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments{"xclip", "-selection", "clipboard", "-o"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    ChildProgram xclip(arguments);
    EXPECT_TRUE(runWhilePumping(*window, xclip));
    return xclip.output();
  }
};

}  // namespace

TEST(EditorClipboard, CopiedTextReadsBackByteForByte) {
  TRX_REQUIRE_DISPLAY();
  ClipboardEditor editor;
  ASSERT_TRUE(editor.ready());
  ASSERT_TRUE(editor.window->copyTextToClipboard(kText));
  EXPECT_EQ(editor.readWithXclip(), kText);
  const std::string targets = editor.readWithXclip({"-target", "TARGETS"});
  EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
  EXPECT_NE(targets.find("TARGETS"), std::string::npos) << targets;
  // A form we do not offer is refused, and the next reader still gets the text.
  ChildProgram refused({"xclip", "-selection", "clipboard", "-o", "-target", "image/png"});
  ASSERT_TRUE(runWhilePumping(*editor.window, refused));
  EXPECT_NE(refused.status(), 0);
  // Half a megabyte in one piece.
  std::string large;
  while (large.size() < 500000) large += kText;
  ASSERT_TRUE(editor.window->copyTextToClipboard(large));
  EXPECT_EQ(editor.readWithXclip(), large);
  // Our own copy pastes without asking the server.
  EXPECT_EQ(editor.window->pasteTextFromClipboard(), large);
  // Beyond what the clipboard takes: refused, and the last copy stays.
  trx_test::LogCapture log;
  EXPECT_FALSE(editor.window->copyTextToClipboard(std::string(std::size_t(17) << 20, 'x')));
  EXPECT_TRUE(log.contains("too large"));
  EXPECT_EQ(editor.window->pasteTextFromClipboard(), large);
}

TEST(EditorClipboard, TextOfAnotherProgramPastes) {
  TRX_REQUIRE_DISPLAY();
  ClipboardEditor editor;
  ASSERT_TRUE(editor.ready());
  EXPECT_EQ(editor.window->pasteTextFromClipboard(), "");  // nobody owns it
  // Taking the clipboard from us: our copy is gone, the other program's text comes.
  ASSERT_TRUE(editor.window->copyTextToClipboard("ours"));
  {
    auto xclip = editor.offerWithXclip(kText);
    EXPECT_EQ(editor.window->pasteTextFromClipboard(), kText);
  }
  // Three megabytes arrive in pieces (INCR), whole.
  std::string large;
  for (int i = 0; large.size() < 3'000'000; ++i)
    large += std::to_string(i) + " \xC3\xA9t\xC3\xA9\n";
  {
    auto xclip = editor.offerWithXclip(large);
    const std::string pasted = editor.window->pasteTextFromClipboard();
    EXPECT_EQ(pasted.size(), large.size());
    EXPECT_TRUE(pasted == large);
  }
}

TEST(EditorClipboard, AnOwnerThatNeverAnswersCostsOnlyTheTimeout) {
  TRX_REQUIRE_DISPLAY();
  ClipboardEditor editor;
  ASSERT_TRUE(editor.ready());
  trx_test::LogCapture log;
  // The stand-in host takes the clipboard and never serves it.
  Display* host = editor.host->display();
  XSetSelectionOwner(host, editor.clipboard(), editor.host->parent(), CurrentTime);
  XSync(host, False);
  // A key pressed meanwhile is kept for the window.
  editor.host->sendKey(Window(editor.window->windowId()), XK_p);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(editor.window->pasteTextFromClipboard(), "");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(elapsed, std::chrono::seconds(5));
  EXPECT_TRUE(log.contains("did not answer"));
  EXPECT_TRUE(pumpUntil(*editor.window, [&] { return editor.client.has("key 80 m0"); }));
}

}  // namespace
}  // namespace clipboard_test_cpp
