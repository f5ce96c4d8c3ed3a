// Fuzzes the sound-set verify job over what a user may drop: the first byte chooses a zip (the
// rest of the bytes) or a folder tree (the rest read as lines "path=content", with "\n" inside
// content written as "\x01"). The job must end with one report whose answer matches its errors,
// write its log beside the source and nothing else, and never pack.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "AM_ArchiveProgress.h"
#include "AM_FileArchive.h"
#include "AM_PluginDefinition.h"
#include "AM_VerifyJob.h"
#include "ArchiveVerifyBridge.h"
#include "FuzzFolder.h"

namespace fs = std::filesystem;

namespace {

// The product table the checks look products up in: an instrument and an effect.
void installProducts() {
  static const PluginDefinition table[AM_PluginDefinitions::kRows] = {
      {0, fourCharCode("KqTx"), 2, "Trommelux", fourCharCode("KqMf"), "Qorv", 0, 2, 1, 1200, 600},
      {1, fourCharCode("KqVd"), 2, "Vendrak", fourCharCode("KqMf"), "Qorv", 0, 2, 1, 1200, 600}};
  AM_PluginDefinitions::install(table);
}

void writeBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), std::streamsize(bytes.size()));
}

// Lines "path=content" into files below folder; unsafe or odd names are left out, as no user
// could make them.
void makeTree(const fs::path& folder, std::string_view text) {
  fs::create_directories(folder);
  int files = 0;
  while (!text.empty() && files < 200) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const auto equals = line.find('=');
    const std::string_view name = line.substr(0, equals);
    std::string content(equals == std::string_view::npos ? std::string_view()
                                                         : line.substr(equals + 1));
    for (char& c : content)
      if (c == '\x01') c = '\n';
    if (!AM_FileArchive::isSafeEntryName(name) || name.back() == '/' || name.back() == '\\')
      continue;
    const auto target = AM_FileArchive::confinedTarget(folder, name);
    if (!target) continue;
    std::error_code ec;
    fs::create_directories(target->parent_path(), ec);
    if (ec || fs::exists(*target, ec)) continue;
    writeBytes(*target, content);
    ++files;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const bool installed = (installProducts(), true);
  (void)installed;
  const fs::path root = fuzzFolder() / "sets";
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool zip = (data[0] & 1) != 0;
  const fs::path source = root / (zip ? "Set.qorv-soundset" : "Set");
  if (zip)
    writeBytes(source, rest);
  else
    makeTree(source, rest);

  auto context = std::make_shared<AM_FileArchive::VerifyThreadContext>();
  context->pluginName = "Trommelux";
  context->presets = std::make_shared<ArchiveVerifyBridge>();
  context->openLog = [](const fs::path&) {};
  AM_FileArchive::SharedProgress progress;
  const bool passed = AM_FileArchive::verify({source}, true, progress, *context);
  if (context->reports.size() != 1) std::abort();
  if (passed != context->reports[0].errors.empty()) std::abort();
  context->finish();
  // The log beside the source, and nothing else new beside it.
  for (const auto& entry : fs::directory_iterator(root)) {
    const fs::path& path = entry.path();
    if (path != source && path != AM_FileArchive::verifyLogPath(source)) std::abort();
  }
  if (!fs::is_regular_file(AM_FileArchive::verifyLogPath(source))) std::abort();
  return 0;
}
