#pragma once
// Test support: a product data folder "Trommelux.data" with its "Data" and "Support" folders
// beside a stand-in plug-in file in a temporary folder, found by the folder service for the life
// of the object (with a key store of its own, so that no user setting is read).
#include <filesystem>
#include <fstream>

#include "AM_KeyStore.h"
#include "AM_PluginLocation.h"
#include "TempHome.h"

namespace trx_test {

class DataFolder {
 public:
  explicit DataFolder(bool withSupport = true) {
    std::filesystem::create_directories(mData / "Data");
    if (withSupport) std::filesystem::create_directories(support());
    std::ofstream(mPluginFile) << "ELF";
    AM_Platform::installPluginLocation(&mPlugin);
    AM_Platform::installKeyStore(&mStore);
  }
  ~DataFolder() {
    AM_Platform::installKeyStore(nullptr);
    AM_Platform::installPluginLocation(nullptr);
  }
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  std::filesystem::path support() const { return mData / "Support"; }

 private:
  TempHome mHome;
  std::filesystem::path mPluginFile = mHome.root() / "Trommelux.so";
  std::filesystem::path mData = mHome.root() / "Trommelux.data";
  AM_Platform::FakePluginLocation mPlugin{mPluginFile};
  AM_Platform::FileKeyStore mStore{mHome.root() / "user", mHome.root() / "machine"};
};

}  // namespace trx_test
