#pragma once
// Test support: a product data folder ("<product>.data" with its "Data" entry) beside a stand-in
// plug-in file in a temporary HOME, found by the folder service for the life of the object.
// The MIDI-assign files then live in supportFolder(); the user's preference file in
// userFolder() ($HOME/.config/<product>), the data folder's Support copy being its defaults.
#include <filesystem>
#include <fstream>
#include <string>

#include "AM_PluginLocation.h"
#include "TempHome.h"

namespace trx_test {

class TempDataFolder {
 public:
  explicit TempDataFolder(const std::string& product = "Trommelux") : mProduct(product) {
    const std::filesystem::path plugins = mHome.root() / "plugins";
    mDataFolder = plugins / (product + ".data");
    std::filesystem::create_directories(mDataFolder / "Data");
    const std::filesystem::path pluginFile = plugins / (product + ".so");
    std::ofstream(pluginFile) << "ELF";
    mLocation.set(pluginFile);
    AM_Platform::installPluginLocation(&mLocation);
  }
  ~TempDataFolder() { AM_Platform::installPluginLocation(nullptr); }
  TempDataFolder(const TempDataFolder&) = delete;
  TempDataFolder& operator=(const TempDataFolder&) = delete;

  const std::filesystem::path& dataFolder() const { return mDataFolder; }
  std::filesystem::path supportFolder() const { return mDataFolder / "Support"; }
  std::filesystem::path userFolder() const { return mHome.root() / ".config" / mProduct; }
  const std::filesystem::path& home() const { return mHome.root(); }

  // The whole content of a file of the Support folder ("" when missing), and a new content.
  std::string read(const std::string& name) const { return readIn(supportFolder(), name); }
  void write(const std::string& name, const std::string& content) const {
    writeIn(supportFolder(), name, content);
  }
  // The same for a file of the user's settings folder.
  std::string readUser(const std::string& name) const { return readIn(userFolder(), name); }
  void writeUser(const std::string& name, const std::string& content) const {
    writeIn(userFolder(), name, content);
  }

 private:
  static std::string readIn(const std::filesystem::path& folder, const std::string& name) {
    std::ifstream in(folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void writeIn(const std::filesystem::path& folder, const std::string& name,
                      const std::string& content) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << content;
  }

  std::string mProduct;
  TempHome mHome;
  std::filesystem::path mDataFolder;
  AM_Platform::FakePluginLocation mLocation;
};

}  // namespace trx_test
