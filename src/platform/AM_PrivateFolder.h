#pragma once
// A scratch folder of this process alone: made with mode 0700 under the user's runtime folder
// ($XDG_RUNTIME_DIR when it is an absolute path to a folder), else under the temporary folder,
// with a unique name, and removed with everything in it when the object goes. Files written for
// a drop or a paste (promised presets, exported favourites) live there until the transfer
// ended, so another user or another instance can neither read nor delete them.
//
//   std::error_code error;
//   auto folder = AM_Platform::PrivateFolder::make("trommelux-drag", error);
//   if (!folder) ... (error says why; nothing was made)
//   write(folder->path() / "Pad.qvp");
//
// Thread: [any]; one object is used by one thread.
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

namespace AM_Platform {

class PrivateFolder {
 public:
  // A new folder named `prefix` and six random characters; null (and the reason in error) when
  // it cannot be made.
  static std::unique_ptr<PrivateFolder> make(std::string_view prefix, std::error_code& error);
  // The folder where make puts its folders.
  static std::filesystem::path baseFolder();
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::filesystem::path& path() const { return mPath; }

 private:
  explicit PrivateFolder(std::filesystem::path path) : mPath(std::move(path)) {}
  std::filesystem::path mPath;
};

}  // namespace AM_Platform
