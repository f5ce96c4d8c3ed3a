#pragma once
// The archive receiver's bench: a product data folder in a temporary home, the "Presets" library
// on its preset folders (an SQLite file, the scan thread), a main preset list in a real editor
// whose view interface finds it, the receiver's factory registered, scripted dialogs and a
// recording file manager.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../archive/ArchiveTestSupport.h"
#include "../presets/LibraryTestSupport.h"
#include "AM_ArchiveReceiver.h"
#include "AM_DialogProvider.h"
#include "AM_FileManager.h"
#include "AM_FolderService.h"
#include "AM_RootView.h"
#include "BoxRecordingViewMan.h"
#include "EditorBench.h"
#include "LibraryList.h"
#include "LogCapture.h"
#include "ModulePresetList.h"
#include "TempDataFolder.h"

namespace trx_test {

// The view interface of the bench: it finds the test's "Presets" list.
struct PresetsInterface : view_test::TestInterface {
  using TestInterface::TestInterface;
  AM_ViewPresetList* findPresetList(const char* name) const override {
    return list && name && std::string(name) == "Presets" ? list : nullptr;
  }
  ModulePresetList* list = nullptr;
};

// The messages broadcast through the editor, as "code argument text" (text: the data of 73).
class HeardMessages : public AM_Object {
 public:
  void receive(AM_Object*, std::int32_t code, std::int32_t argument, void* data) override {
    std::string line = std::to_string(code) + " " + std::to_string(argument);
    if (code == 73 && data) line += std::string(" ") + static_cast<const char*>(data);
    lines.push_back(line);
  }
  std::size_t count(const std::string& line) const {
    return std::size_t(std::count(lines.begin(), lines.end(), line));
  }
  std::vector<std::string> lines;
};

class ArchiveReceiverBench : public LibraryTest {
 protected:
  ArchiveReceiverBench() {
    local = *SFindDirectory(AM_STD::kFolderPresets, 1, "Qorv", "Trommelux", "Trommelux", 0);
    user = *SFindDirectory(AM_STD::kFolderPresets, 0, "Qorv", "Trommelux", "Trommelux", 0);
    mLibrary = std::make_shared<AM_Presets::Database>(databasePath());
    mLibrary->addRoot("\\Local", local);
    mLibrary->addRoot("\\User", user);
    library().setUp(tagList(), nksMap(), false, false, false);
    waitForScan();
    auto made = trx_test::makeLibraryList(*bench.viewMan, mLibrary, [&](PresetFolder& root) {
      root.addChild(std::make_unique<PresetDBFolder>("Local", local));
      root.addChild(std::make_unique<PresetDBFolder>("User", user));
    });
    list = std::move(made);
    bench.viewInterface.list = list.get();
    heard.setMessageMask(2048);  // as the module views that follow installed modules
    heard.setHost(bench.rootView()->host());
    registerArchiveReceiver();
    AM_Platform::installDialogProvider(&dialogs);
    AM_Platform::installFileManager(&files);
  }
  ~ArchiveReceiverBench() override {
    bench.viewMan->setDropReceiver(nullptr);
    tickUntil([] { return AM_FileArchive::JobService::reapAbandoned() == 0; });
    AM_Platform::installFileManager(nullptr);
    AM_Platform::installDialogProvider(nullptr);
    registerArchiveReceiver(false);
    heard.setHost(nullptr);
    mLibrary->removeListener(list.get());
    bench.viewInterface.list = nullptr;
    list.reset();
  }

  // A sound set for this product as a folder: its description with the extra keys, and files.
  std::filesystem::path soundSetFolder(
      const std::string& title, const std::vector<std::pair<std::string, std::string>>& files,
      const std::string& extra = "") {
    const std::filesystem::path folder = temp / title;
    writeFile(folder / "config.json",
              R"({"type": "qorv-soundset", "main_product": "Trommelux", "title": ")" + title +
                  R"(", "sub_product": ["Trommelux"])" + extra + "}");
    for (const auto& [name, content] : files) writeFile(folder / name, content);
    return folder;
  }
  // The same set as a ".qorv-soundset" zip (python3 zipfile).
  std::filesystem::path soundSetArchive(
      const std::string& title, const std::vector<std::pair<std::string, std::string>>& files,
      const std::string& extra = "") {
    std::vector<std::pair<std::string, std::string>> entries{
        {"config.json", R"({"type": "qorv-soundset", "main_product": "Trommelux", "title": ")" +
                            title + R"(", "sub_product": ["Trommelux"])" + extra + "}"}};
    entries.insert(entries.end(), files.begin(), files.end());
    const std::filesystem::path archive = temp / (title + ".qorv-soundset");
    makeZip(archive, entries);
    return archive;
  }
  // A drag of one files item per kind (kind 1: folders, 10: sound-set archives).
  static AM_DragDrop::Session session(
      const std::vector<std::pair<std::int32_t, std::vector<std::filesystem::path>>>& items,
      bool paste = false) {
    AM_DragDrop::Session drag;
    for (const auto& [kind, paths] : items) {
      drag.items.push_back(std::make_unique<AM_Clipboard::Item>(AM_Clipboard::Item::kFiles, kind));
      drag.items.back()->files = paths;
    }
    drag.sourceEffects = 7;
    if (paste) drag.flags |= AM_DragDrop::Session::kFromClipboard;
    return drag;
  }
  AM_ArchiveReceiver* receiver() const {
    return dynamic_cast<AM_ArchiveReceiver*>(bench.viewMan->dropReceiver());
  }
  // Editor timer steps until the condition holds (the library's scans settle too).
  template <class Condition>
  void tickUntil(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the editor's work never ended";
      bench.viewMan->onTimer();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Ticks until the current receiver is gone and the library is ready again.
  void tickUntilInstalled() {
    tickUntil([&] {
      return !bench.viewMan->dropReceiver() && !library().scanRunning() &&
             !library().hasScanThread() && library().publishedStatus() == AM_Presets::kStatusReady;
    });
  }
  bool logged(const std::string& text) const { return mLog.text().find(text) != std::string::npos; }

  LogCapture mLog;
  TempDataFolder data;
  TempFolder temp{"archive-receiver"};
  std::filesystem::path local, user;
  EditorBench<BoxRecordingViewMan, PresetsInterface> bench{
      {.width = 400, .height = 300, .product = "Trommelux", .module = "PCore"}};
  std::unique_ptr<ModulePresetList> list;
  HeardMessages heard;
  AM_Platform::ScriptedDialogProvider dialogs;
  AM_Platform::FakeFileManager files;
};

}  // namespace trx_test
