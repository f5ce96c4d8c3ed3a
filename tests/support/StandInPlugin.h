#pragma once
// Test support: a stand-in plug-in file "<root>/plugins/Trommelux.so" that the folder service
// takes for the plug-in, a key store of its own (files below <root>) and a scripted dialog
// provider that records what would have been asked, all installed for the life of the object.
#include <filesystem>
#include <fstream>

#include "AM_DialogProvider.h"
#include "AM_KeyStore.h"
#include "AM_PluginLocation.h"

namespace trx_test {

class StandInPlugin {
 public:
  explicit StandInPlugin(const std::filesystem::path& root)
      : plugins(root / "plugins"), store(root / "user-config", root / "machine-config") {
    std::filesystem::create_directories(plugins);
    std::ofstream(plugins / "Trommelux.so") << "ELF";
    plugin.set(plugins / "Trommelux.so");
    AM_Platform::installPluginLocation(&plugin);
    AM_Platform::installKeyStore(&store);
    AM_Platform::installDialogProvider(&dialogs);
  }
  ~StandInPlugin() {
    AM_Platform::installDialogProvider(nullptr);
    AM_Platform::installKeyStore(nullptr);
    AM_Platform::installPluginLocation(nullptr);
  }
  StandInPlugin(const StandInPlugin&) = delete;
  StandInPlugin& operator=(const StandInPlugin&) = delete;

  std::filesystem::path plugins;
  AM_Platform::FakePluginLocation plugin;
  AM_Platform::FileKeyStore store;
  AM_Platform::ScriptedDialogProvider dialogs;
};

}  // namespace trx_test
