#pragma once
// A view manager that keeps the message boxes it is asked to queue, as "title: text", and holds
// the desktop's clipboard of files.
#include <filesystem>
#include <string>
#include <vector>

#include "AM_OffscreenViewMan.h"

namespace trx_test {

class BoxRecordingViewMan : public AM_OffscreenViewMan {
 public:
  using AM_OffscreenViewMan::AM_OffscreenViewMan;
  void queueMessageBox(const std::string& title, const std::string& text) override {
    boxes.push_back(title + ": " + text);
  }
  std::vector<std::string> boxes;
  // The desktop's clipboard, as a list of files.
  bool copyFilesToClipboard(const std::vector<std::filesystem::path>& paths) override {
    clipboard = paths;
    return true;
  }
  std::vector<std::filesystem::path> pasteFilesFromClipboard() override { return clipboard; }
  std::vector<std::filesystem::path> clipboard;
};

}  // namespace trx_test
