/*
 * Finds, reads and writes the JSON receipt of an installed sound set. Reading and writing both
 * take their file path from receiptPath, so a title that is not one safe name stops there before
 * any file is touched. writeInstallReceipt just fills the object; writeReceiptFile turns it into
 * text first and replaces the file afterwards.
 */
#include "AM_SoundSetReceipt.h"

#include <fmt/format.h>

#include "AM_AtomicFile.h"
#include "AM_FileArchive.h"
#include "AM_FileView.h"
#include "AM_FolderService.h"
#include "AM_SoundSetConfig.h"
#include "AM_String.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace AM_FileArchive {

namespace {
constexpr std::int32_t kFolderReceipts = 20;
}

std::optional<fs::path> receiptPath(const std::string& manufacturer, const std::string& mainProduct,
                                    const std::string& title, std::int32_t folderMode) {
  // Checked before the folder lookup, so a refused title creates no folder.
  if (!isSingleSafeName(title)) {
    logLine(
        fmt::format("ERROR: no receipt for the title '{}': it is not a single safe name.", title));
    return std::nullopt;
  }
  auto folder = SFindDirectory(kFolderReceipts, 1, manufacturer, mainProduct, "", folderMode);
  if (!folder) return std::nullopt;
  // The ending is appended, not swapped in, so a dot in the title survives: "Vol. 2" gives "Vol.
  // 2.json".
  return *folder / AM_STD::utf8ToPath(title + ".json");
}

std::optional<json> readInstallReceipt(const std::string& manufacturer,
                                       const std::string& mainProduct, const std::string& title) {
  const auto path = receiptPath(manufacturer, mainProduct, title, AM_STD::kMustExist);
  if (!path || !fs::is_regular_file(*path)) return std::nullopt;
  const AM_FileView view = AM_FileView::open(*path);
  // A null data pointer is replaced by an empty literal to give the parser a valid range; an empty
  // text is not JSON, so it throws parse_error.
  const char* begin = view.data() ? view.data() : "";
  return json::parse(begin, begin + view.size());
}

bool writeInstallReceipt(const std::string& manufacturer, const std::string& mainProduct,
                         const std::string& subProduct, int minProductVersion,
                         const std::string& title, int revision, std::int64_t started,
                         std::int64_t finished) {
  json receipt = json::object();
  receipt[kReceiptStarted] = started;
  receipt[kReceiptFinished] = finished;
  receipt[ConfigKey::kManufacturer] = manufacturer;
  receipt[ConfigKey::kMainProduct] = mainProduct;
  receipt[ConfigKey::kSubProduct] = subProduct;
  receipt[ConfigKey::kMinProductVersion] = minProductVersion;
  receipt[ConfigKey::kTitle] = title;
  receipt[ConfigKey::kRevision] = revision;
  return writeReceiptFile(manufacturer, mainProduct, title, receipt);
}

bool writeReceiptFile(const std::string& manufacturer, const std::string& mainProduct,
                      const std::string& title, const json& value) {
  const auto path = receiptPath(manufacturer, mainProduct, title);
  if (!path) return false;
  std::string text;
  // The text is complete before the file is touched, so a failed dump leaves the previous receipt
  // as it was.
  try {
    text = value.dump(4);
  } catch (const std::exception& e) {  // a text that is not UTF-8
    logLine(fmt::format("ERROR: Could not write receipt {} - {}", path->string(), e.what()));
    return false;
  }
  std::string error;
  if (!AM_STD::replaceFileContents(*path, text, error)) {
    logLine(fmt::format("ERROR: Could not write receipt {} - {}", path->string(), error));
    return false;
  }
  return true;
}

}  // namespace AM_FileArchive
