#pragma once
// Presets leaving the preset selector as one zip file: the export of a list of preset files
// into a new archive, and the promised "Presets.zip" a drag of the selection with Shift+Alt
// writes where it is dropped.
//
//   if (!exportPresetsToZip(folder / "Bank.zip", paths)) ...   // a file missing: false
//   std::vector<fs::path> written = writePromisedPresetsZip(dropDirectory, paths);
//
// A promised archive is written first into a private folder made for that drop (mode 0700,
// under $XDG_RUNTIME_DIR/tmp) and then moved into the drop's directory under the first free name
// of "Presets.zip", "Presets 1.zip", "Presets 2.zip" ...; a name taken meanwhile is never
// replaced. Nothing half-written appears in the directory.
//
// Thread: [editor] (the drag session asks for promised paths on the editor's thread).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Packs the files, each under its own file name, into a new zip file at zipPath. False (logged)
// when the archive cannot be made or a file could not be added; the files that could are in it
// then.
bool exportPresetsToZip(const std::filesystem::path& zipPath,
                        const std::vector<std::filesystem::path>& files);

// A new private folder for one promised file (removed by the caller): a directory of mode 0700
// made by mkdtemp under $XDG_RUNTIME_DIR/tmp (the system's temporary folder when there is no
// runtime directory). Nothing (logged) when it cannot be made.
std::optional<std::filesystem::path> makePromiseFolder();

// The first free "Presets.zip", "Presets 1.zip", ... in the directory.
std::optional<std::filesystem::path> promisedPresetsZipPath(const std::filesystem::path& directory);

// Writes the files as "Presets.zip" (or the first free numbered name) into the directory: the
// path written, or none when nothing was.
std::vector<std::filesystem::path> writePromisedPresetsZip(
    const std::filesystem::path& directory, const std::vector<std::filesystem::path>& files);

// One line in the debug log: the format with the two texts for its "{}" placeholders, taken as
// text (a format the texts do not fit is logged as it stands, with the texts after it).
void logFormatTwoStrings(const std::string& format, const std::string& a, const std::string& b);
