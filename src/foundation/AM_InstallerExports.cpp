#include "AM_InstallerExports.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "AM_CodePage.h"
#include "AM_DebugLog.h"
#include "AM_EntryGuard.h"
#include "AM_FileAccess.h"
#include "AM_String.h"

namespace {

// The answer buffers of resolveShortcut, as long as the system's path limit.
constexpr std::size_t kShortcutBufferSize = 260;
char16_t gShortcutWide[kShortcutBufferSize];
char gShortcutAnsi[kShortcutBufferSize];

// Reads the shortcut into the answer buffers; false (buffers untouched) when there is no
// target that fits.
bool readShortcutInto(const char16_t* path) {
  std::filesystem::path link;
  try {
    link = AM_STD::utf8ToPath(AM_STD::wideToUtf8(path));
  } catch (const AM_STD::TextConversionError&) {
    return false;  // no valid UTF-16: names no file
  }
  const auto shortcut = AM_Platform::readShortcut(link);
  if (!shortcut.target) return false;
  std::u16string wide;
  try {
    wide = AM_STD::utf8ToWide(AM_STD::pathToUtf8(*shortcut.target));
  } catch (const AM_STD::TextConversionError&) {
    return false;  // a target whose bytes are not UTF-8 cannot be handed over
  }
  const std::string ansi = AM_Platform::wideToCodePage(wide, AM_Platform::kAnsiCodePage);
  if (wide.size() >= kShortcutBufferSize || ansi.size() >= kShortcutBufferSize) return false;
  std::copy(wide.begin(), wide.end(), gShortcutWide);
  gShortcutWide[wide.size()] = u'\0';
  std::copy(ansi.begin(), ansi.end(), gShortcutAnsi);
  gShortcutAnsi[ansi.size()] = '\0';
  return true;
}

}  // namespace

extern "C" {

void Function1() {
  AM_STD::guardedRun("Function1", [] { AM_STD::debugPrintf("HELLO WORLD!"); });
}

void Function2(const char16_t* text) {
  AM_STD::guardedRun("Function2", [&] {
    const AM_String message(text);  // null: the "parameter error" assertion
    AM_STD::debugPrintf("Log: %S", &message);
  });
}

bool checkWritePermissions(const char16_t* path) {
  return AM_STD::guardedCall(
      "checkWritePermissions",
      [&] {
        if (!path) return false;
        try {
          return AM_Platform::canWriteNearestFolder(AM_STD::utf8ToPath(AM_STD::wideToUtf8(path)));
        } catch (const AM_STD::TextConversionError&) {
          return false;
        }
      },
      false);
}

const char* resolveShortcut(const char16_t* path) {
  // Cleared first, so that every way out answers an empty text unless a target was read.
  gShortcutWide[0] = u'\0';
  gShortcutAnsi[0] = '\0';
  AM_STD::guardedRun("resolveShortcut", [&] {
    const AM_String name(path);  // null: the "parameter error" assertion
    AM_STD::debugPrintf("Trying to resolve link called %S", &name);
    if (!readShortcutInto(path)) {
      gShortcutWide[0] = u'\0';
      gShortcutAnsi[0] = '\0';
    }
    const AM_String found(gShortcutWide);
    AM_STD::debugPrintf("What we found was: %S", &found);
    AM_STD::debugPrintf("(equally): %s", static_cast<const char*>(gShortcutAnsi));
  });
  return gShortcutAnsi;
}

void postInstall() {}
}
