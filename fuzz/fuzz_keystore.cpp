// Fuzzes the key store's file reader and writer: the input (up to its first byte 0x01) is the
// store file as a user may have edited it, the rest a value. Every lookup in the file must come
// back without harm, and after writing the value into that file, reading it gives the value
// back exactly, whatever bytes it holds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "AM_KeyStore.h"

namespace fs = std::filesystem;

namespace {

// A folder of this process for the store files, on a memory file system where there is one.
fs::path storeFolder() {
  const fs::path shm = "/dev/shm";
  const fs::path base = fs::is_directory(shm) ? shm : fs::temp_directory_path();
  return base / ("trx-fuzz-keystore-" + std::to_string(::getpid()));
}

void removeStoreFolder() {
  std::error_code ec;
  fs::remove_all(storeFolder(), ec);
}

const fs::path& storeRoot() {
  static const fs::path root = [] {
    fs::path folder = storeFolder();
    fs::create_directories(folder / "QORV");
    std::atexit(removeStoreFolder);
    return folder;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\x01');
  const std::string file = input.substr(0, split);
  const std::string value = split == std::string::npos ? std::string() : input.substr(split + 1);

  const fs::path root = storeRoot();
  std::ofstream(root / "QORV" / "registry.ini", std::ios::binary | std::ios::trunc) << file;
  AM_Platform::FileKeyStore store(root, root / "machine");
  using AM_Platform::KeyScope;
  store.readString(KeyScope::CurrentUser, "K", "V");
  store.readString(KeyScope::CurrentUser, "Software\\QORV\\Trommelux", "DataPath");

  if (!store.writeString(KeyScope::CurrentUser, "K", "V", value)) std::abort();
  if (store.readString(KeyScope::CurrentUser, "K", "V") != value) std::abort();
  return 0;
}
