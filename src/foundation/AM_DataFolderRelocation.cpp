/*
 * Runs the modal conversation that relocates the data folder: ask, choose, check, store, report.
 * askForDataFolder repeats the chooser until a pick is stored, storing fails or the user gives up,
 * while checkedPick decides which folder a pick stands for.
 */
#include "AM_DataFolderRelocation.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "AM_DebugLog.h"
#include "AM_Dialog.h"
#include "AM_FolderService.h"
#include "AM_String.h"

namespace fs = std::filesystem;

namespace AM_STD {

namespace {

// The error_code overload keeps a missing or unreadable path from throwing; it counts as no
// folder.
bool isFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// The folder to store for a pick, or nothing when the pick holds no valid data folder.
std::optional<fs::path> checkedPick(const fs::path& picked, const std::string& dataFolderName,
                                    std::string_view productName) {
  if (!isFolder(picked)) return std::nullopt;
  fs::path checked = picked;
  // For the product "Trommelux", picking /a/Trommelux.data checks that folder itself, while
  // picking /a checks /a/Trommelux.data.
  if (picked.filename().string() != dataFolderName) {
    checked /= dataFolderName;
    if (!isFolder(checked)) return std::nullopt;
  }
  if (!isValidDataFolder(checked, utf8ToWide(productName))) return std::nullopt;
  return checked;
}

}  // namespace

bool askForDataFolder(std::string_view productName) {
  const std::string product(productName);
  const std::string dataFolderName = product + ".data";

  const int search = messageBox(
      dataFolderName + " missing",
      "Couldn't find " + dataFolderName + ". Do you want to manually search for the folder?",
      MessageButtons::YesNo);

  std::optional<fs::path> startFolder;
  if (const auto plugin = SFindDirectory(kFolderPluginFile, 0, "", "", "", kCreateMissing);
      plugin && !plugin->parent_path().empty())
    startFolder = plugin->parent_path();

  // A box that was closed or couldn't be shown gives kBoxNone, so it ends the search just as a No
  // does.
  if (search != kBoxYes) return false;

  for (;;) {
    const auto picked = pickFolderDialog("Select " + dataFolderName, startFolder);
    if (!picked) return false;
    // The next chooser opens at the folder just rejected rather than at the plug-in's.
    startFolder = picked;

    if (const auto checked = checkedPick(*picked, dataFolderName, productName)) {
      // Stores the checked folder, which may be a subfolder of the pick rather than the pick
      // itself.
      if (storeDataPath(*checked, productName)) {
        messageBox("Success",
                   "Successfully updated the path of " + dataFolderName + " to " +
                       checked->string() + ". You might need to reload " + product +
                       " or reopen the DAW project in order for the change to take effect.",
                   MessageButtons::Ok);
        return true;
      }
      debugPrintf(
          "Could not update registry to change .data Path on Windows. This should be "
          "possible");
      messageBox(product + " Error",
                 "Path " + picked->string() +
                     " seems to be valid but could not be set. Reinstall or check out the FAQ "
                     "section on " +
                     kSupportWebPage + " to solve this issue.",
                 MessageButtons::Ok, AM_Platform::DialogIcon::Error);
      // A valid folder that can't be stored ends the loop; picking again is offered only after a
      // failed check.
      return false;
    }

    const int again =
        messageBox(product + " Error",
                   "Path " + picked->string() + " isn't a valid path. It doesn't contain " +
                       dataFolderName + ". Do you want to select a different path?",
                   MessageButtons::YesNo);
    if (again != kBoxYes) return false;
  }
}

}  // namespace AM_STD
