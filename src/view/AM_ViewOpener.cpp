/*
 * Splits each opening into a check and a launch: the public open calls test the text or path, log
 * a refusal and return false, and only what passes reaches the matching virtual launch call. An
 * installed replacement therefore overrides the launches alone, and the checks still run ahead of
 * it. Addresses and documents go to xdg-open as a separate argument, folders to the platform's
 * file manager, and a launch error is logged and turned into false.
 */
#include "AM_ViewOpener.h"

#include <system_error>

#include "AM_DebugLog.h"
#include "AM_DetachedProcess.h"
#include "AM_FileManager.h"

namespace {

AM_ViewOpener* gInstalled = nullptr;

// compare clamps the length to the text, so a text shorter than the prefix is unequal, not out of
// range.
bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

bool AM_ViewOpener::openAddress(const std::string& address) {
  // Only the two web schemes, with something after them: a file, program or other scheme that a
  // description names is never handed to the desktop.
  const bool web = (startsWith(address, "https://") && address.size() > 8) ||
                   (startsWith(address, "http://") && address.size() > 7);
  if (!web || address.find_first_of("\r\n") != std::string::npos) {
    AM_STD::debugPrintf("not opening '%s': only http and https addresses are opened",
                        address.c_str());
    return false;
  }
  return launchAddress(address);
}

bool AM_ViewOpener::openFolder(const std::filesystem::path& folder) {
  std::error_code error;
  // The error_code overload keeps a failing lookup from throwing; it counts as no folder.
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
    AM_STD::debugPrintf("not opening '%s': no such folder", folder.string().c_str());
    return false;
  }
  return launchFolder(folder);
}

bool AM_ViewOpener::openDocument(const std::filesystem::path& file) {
  std::error_code error;
  const std::string name = file.filename().string();
  // The name must be longer than the ending: ".pdf" alone has 4 characters and fails, "a.pdf" has
  // 5 and passes. The compare is case-sensitive, so "a.PDF" is refused.
  const bool pdf = name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0;
  if (!pdf || !std::filesystem::is_regular_file(file, error)) {
    AM_STD::debugPrintf("not opening '%s': only existing .pdf files are opened",
                        file.string().c_str());
    return false;
  }
  return launchDocument(file);
}

bool AM_ViewOpener::launchDocument(const std::filesystem::path& file) {
  if (const std::error_code error = AM_Platform::spawnDetached({"xdg-open", file.string()})) {
    AM_STD::debugPrintf("could not open '%s': %s", file.string().c_str(), error.message().c_str());
    return false;
  }
  return true;
}

bool AM_ViewOpener::launchAddress(const std::string& address) {
  if (const std::error_code error = AM_Platform::spawnDetached({"xdg-open", address})) {
    AM_STD::debugPrintf("could not open '%s': %s", address.c_str(), error.message().c_str());
    return false;
  }
  return true;
}

bool AM_ViewOpener::launchFolder(const std::filesystem::path& folder) {
  if (const std::error_code error = AM_Platform::fileManager().showFolder(folder)) {
    AM_STD::debugPrintf("could not open '%s': %s", folder.string().c_str(),
                        error.message().c_str());
    return false;
  }
  return true;
}

AM_ViewOpener& AM_ViewOpener::instance() {
  static AM_ViewOpener desktop;
  // The pointer is read at each call, so an installed opener must outlive its use or be replaced
  // with null first.
  return gInstalled ? *gInstalled : desktop;
}

void AM_ViewOpener::install(AM_ViewOpener* opener) { gInstalled = opener; }
