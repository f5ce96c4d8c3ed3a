#pragma once
// The preset file formats a library stores (column presets.format) and the tests of a file's
// name against them. Extensions are compared with their letter case.
//
//   1 ".qvp"  2 ".nksf"  3 ".aupreset"  4 ".fxp"  5 ".vstpreset"  6 ".nksfx"  7 ".tfx"
//
// Thread: [any]; pure functions.
#include <filesystem>
#include <string_view>

namespace AM_Presets {

enum PresetFormat : int {
  kFormatNone = 0,  // not stored in the database
  kFormatQvp = 1,
  kFormatNksf = 2,
  kFormatAuPreset = 3,
  kFormatFxp = 4,
  kFormatVstPreset = 5,
  kFormatNksfx = 6,
  kFormatTfx = 7,
};

// True when the path's extension is one of the seven (without regard to what formatOfFile
// gives: ".nksf" and ".nksfx" files are preset files too).
bool isPresetFile(const std::filesystem::path& path);

// The format of the path's extension, or of the whole argument when it has no extension (so
// "qvp" and ".qvp" give 1). The NKS extensions and anything unknown give 0.
int formatOfFile(const std::filesystem::path& path);

// The extension with its dot for the codes 1 to 7; empty for any other value.
std::string_view extensionOfFormat(int format);

}  // namespace AM_Presets
