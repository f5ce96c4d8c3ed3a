// Files through the CLIPBOARD as file managers pass them ("text/uri-list" and
// "x-special/gnome-copied-files"), judged and fed by xclip on a server of the test's own.
#include "AM_UriList.h"
#include "XTestHost.h"

namespace clipboard_files_test_cpp {
namespace {

using namespace trx_test;
namespace fs = std::filesystem;

// An editor window on a private server with xclip as the other program: read() lets xclip fetch
// what the window put on the clipboard, and offer() makes xclip the owner so that the window can
// paste from it.
struct FilesEditor : PrivateEditor {
  FilesEditor() : PrivateEditor(400, 300) {}
  // The window can answer xclip's request only while its events are handled, so it is pumped until
  // xclip exits. The exit status goes to `status` when the caller passes one.
  std::string read(const char* target, int* status = nullptr) {
    ChildProgram xclip({"xclip", "-selection", "clipboard", "-o", "-target", target});
    EXPECT_TRUE(runWhilePumping(*window, xclip));
    if (status) *status = xclip.status();
    return xclip.output();
  }
  // xclip owning the clipboard with the bytes as the target (in the foreground, till the end).
  std::unique_ptr<ChildProgram> offer(const char* target, const std::string& bytes) {
    const Atom clipboard = XInternAtom(host->display(), "CLIPBOARD", False);
    // The previous owner, if there is one, is noted before xclip starts, so that the wait below
    // ends on a new owner and not on the old one.
    const Window before = XGetSelectionOwner(host->display(), clipboard);
    auto xclip =
        std::make_unique<ChildProgram>(std::vector<std::string>{"xclip", "-selection", "clipboard",
                                                                "-i", "-target", target, "-quiet"},
                                       bytes);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Pasting before xclip owns the clipboard would miss its bytes. After 20 seconds the wait ends
    // without an error of its own, and the caller's comparison has to show the failure.
    while (std::chrono::steady_clock::now() < deadline) {
      const Window owner = XGetSelectionOwner(host->display(), clipboard);
      if (owner != None && owner != before) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return xclip;
  }
};

TEST(EditorClipboardFiles, CopiedPresetsReadAsFileManagersExpect) {
  FilesEditor editor;
  ASSERT_TRUE(editor.ready());
  // The space, '#', '%' and the two-byte UTF-8 letter all need percent-escapes in a URI.
  const std::vector<fs::path> presets{"/home/me/Presets/Fat Bass #1 \xC3\xA4.qvp",
                                      "/home/me/Presets/100%.qvp"};
  ASSERT_TRUE(editor.window->copyFilesToClipboard(presets));
  EXPECT_EQ(editor.read("text/uri-list"), AM_Platform::uriListFromPaths(presets));
  // The verb comes first, then one URI per line, with no line break after the last.
  EXPECT_EQ(editor.read("x-special/gnome-copied-files"),
            "copy\n" + AM_Platform::fileUri(presets[0]) + "\n" + AM_Platform::fileUri(presets[1]));
  // As plain text the paths go out unescaped, one per line.
  EXPECT_EQ(editor.read("UTF8_STRING"), presets[0].string() + "\n" + presets[1].string());
  const std::string targets = editor.read("TARGETS");
  EXPECT_NE(targets.find("text/uri-list"), std::string::npos) << targets;
  EXPECT_NE(targets.find("x-special/gnome-copied-files"), std::string::npos) << targets;
  // Our own clipboard pastes without asking the server.
  EXPECT_EQ(editor.window->pasteFilesFromClipboard(), presets);
  // A text copied later replaces the files.
  ASSERT_TRUE(editor.window->copyTextToClipboard("just text"));
  // Starts at 0, so the check below passes only if xclip itself reports a failure.
  int status = 0;
  editor.read("text/uri-list", &status);
  EXPECT_NE(status, 0);
  EXPECT_TRUE(editor.window->pasteFilesFromClipboard().empty());
  EXPECT_FALSE(editor.window->copyFilesToClipboard({}));
}

TEST(EditorClipboardFiles, FilesOnTheClipboardOfOthersPasteAsLocalPaths) {
  // An empty `paths` means that nothing may be pasted. In the first case the comment and the http
  // line drop out, %20 becomes a space, and the last line may end in a bare line feed.
  const struct {
    const char* name;
    const char* target;
    std::string bytes;
    std::vector<fs::path> paths;
  } cases[] = {
      {"uri-list with comment and a foreign scheme",
       "text/uri-list",
       "# from a file manager\r\nfile:///p/Fat%20Bass.qvp\r\nhttp://example.org/x.qvp\r\n"
       "file:///p/Pad.qvp\n",
       {"/p/Fat Bass.qvp", "/p/Pad.qvp"}},
      {"copied files, cut",
       "x-special/gnome-copied-files",
       "cut\nfile:///p/A.qvp\nfile:///p/B%23.qvp",
       {"/p/A.qvp", "/p/B#.qvp"}},
      {"a text is no file", "UTF8_STRING", "/p/A.qvp", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each case has no copy of its own, which a paste would return without asking
    // the server.
    FilesEditor editor;
    ASSERT_TRUE(editor.ready());
    // Held in a variable because xclip has to keep running to serve the paste.
    auto xclip = editor.offer(c.target, c.bytes);
    EXPECT_EQ(editor.window->pasteFilesFromClipboard(), c.paths);
  }
}

}  // namespace
}  // namespace clipboard_files_test_cpp
