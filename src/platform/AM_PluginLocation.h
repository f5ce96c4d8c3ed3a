#pragma once
// Where the loaded plug-in library lives: the file of our own shared object, found with dladdr
// on an address inside it, and its folder with a trailing separator. In a test executable the
// libraries are linked in statically, so the answer is the executable; tests install a fake
// that names a stand-in file instead.
#include <filesystem>
#include <optional>

namespace AM_Platform {

class PluginLocation {
 public:
  virtual ~PluginLocation() = default;
  // [any] The library file as the loader knows it (maybe relative or not normalised), or
  // nothing when the system cannot tell.
  virtual std::optional<std::filesystem::path> moduleFile() = 0;
  // [any] The folder of moduleFile(), absolute, with a trailing "/"; nothing when there is no
  // module file.
  std::optional<std::filesystem::path> moduleFolder();
};

// Asks the dynamic loader (dladdr) which object holds this code.
class DlPluginLocation final : public PluginLocation {
 public:
  std::optional<std::filesystem::path> moduleFile() override;
};

// Test fake: answers the file it was given.
class FakePluginLocation final : public PluginLocation {
 public:
  explicit FakePluginLocation(std::optional<std::filesystem::path> file = std::nullopt)
      : mFile(std::move(file)) {}
  std::optional<std::filesystem::path> moduleFile() override { return mFile; }
  void set(std::optional<std::filesystem::path> file) { mFile = std::move(file); }

 private:
  std::optional<std::filesystem::path> mFile;
};

// [any] The provider in use.
PluginLocation& pluginLocation();
// [any] Installs a provider (not owned); null restores the dladdr one.
void installPluginLocation(PluginLocation* provider);

// [any] The executable of the process that loaded us (the host), from /proc/self/exe; nothing
// when the system cannot tell.
std::optional<std::filesystem::path> processExecutableFile();

}  // namespace AM_Platform
