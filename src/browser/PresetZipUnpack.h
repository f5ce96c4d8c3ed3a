#pragma once
// Unpacking a dropped zip file of presets into a folder of the browser. Before anything is
// written every preset in it is checked to fit the product and module; only the folders that
// lead to a fitting preset are made, a taken top folder or top file name gets the next number
// ("Pads 2", "Pad 2.qvp"), files that are no presets are left out, and nothing is written
// outside the target: the reader lists no unsafe names, and every destination is checked
// again to lie inside the target. A file listed before its folder (or without one) still lands
// in its folder.
//
//   std::vector<fs::path> written;   // the new top folders and top files
//   unpackZipInto(zip, directory, written, ZipUnpackCheck{"Trommelux", "main"});
//
// Thread: [editor]; misfits are told in system message boxes ("Import Error"), failures of
// single entries are logged and passed over.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The product and module the presets must fit.
struct ZipUnpackCheck {
  std::string product;
  std::string module;
};

// False when the zip cannot be read, a preset does not fit or nothing in it can be installed
// (no check given counts as nothing); the paths of new top folders and top files are appended
// to written. Time and memory grow linearly with the entries.
bool unpackZipInto(const std::filesystem::path& zip, const std::filesystem::path& target,
                   std::vector<std::filesystem::path>& written,
                   const std::optional<ZipUnpackCheck>& check);
