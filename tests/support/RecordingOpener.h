#pragma once
// Test support: a desktop opener that records what the editor asked it to open instead of opening
// it, installed while it lives. A web address is recorded as it is, a folder as
// "folder <path>", a document as "document <path>".
//
// Thread: [editor].
#include <filesystem>
#include <string>
#include <vector>

#include "AM_ViewOpener.h"

namespace trx_test {

class RecordingOpener : public AM_ViewOpener {
 public:
  RecordingOpener() { AM_ViewOpener::install(this); }
  ~RecordingOpener() override { AM_ViewOpener::install(nullptr); }
  std::vector<std::string> opened;

 protected:
  bool launchAddress(const std::string& address) override {
    opened.push_back(address);
    return true;
  }
  bool launchFolder(const std::filesystem::path& folder) override {
    opened.push_back("folder " + folder.string());
    return true;
  }
  bool launchDocument(const std::filesystem::path& file) override {
    opened.push_back("document " + file.string());
    return true;
  }
};

}  // namespace trx_test
