#pragma once
// Install receipts: one JSON file per installed sound set, in the "Receipts" folder of the sound
// set's (manufacturer, main product), named after its title plus ".json". The install job writes
// one at the end of each install; the next install of the same sound set reads it to know which
// files it wrote last time (the install window, AM_InstallPlan.h).
//
//   {
//       "LastInstallDateFinished": 1700000100,
//       "LastInstallDateStarted": 1700000000,
//       "main_product": "Trommelux",
//       "manufacturer": "Qorv",
//       "min_product_version": 65536,
//       "revision": 3,
//       "sub_product": "Trommelux",
//       "title": "Bass Set"
//   }
//
// Keys come in byte order, indented by 4 spaces; times are whole seconds since 1970 (UTC).
// A receipt is replaced whole (written beside it and renamed), never left half-written.
//
// Thread: [any]; file I/O, never on the audio thread.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace AM_FileArchive {

inline constexpr const char* kReceiptStarted = "LastInstallDateStarted";
inline constexpr const char* kReceiptFinished = "LastInstallDateFinished";

// [any] Receipts/<title>.json for (manufacturer, main product), the folder created when missing
// (or, with AM_STD::kMustExist, required); nothing when the folder service gives no folder or the
// title is not one safe name.
std::optional<std::filesystem::path> receiptPath(const std::string& manufacturer,
                                                 const std::string& mainProduct,
                                                 const std::string& title,
                                                 std::int32_t folderMode = 0);

// [any] The parsed receipt, or nothing when there is no such regular file. Reading creates no
// folder. A receipt that does not parse throws nlohmann::json::parse_error.
std::optional<nlohmann::json> readInstallReceipt(const std::string& manufacturer,
                                                 const std::string& mainProduct,
                                                 const std::string& title);

// [any] Writes the receipt of one install. False (logged) when it cannot be written.
bool writeInstallReceipt(const std::string& manufacturer, const std::string& mainProduct,
                         const std::string& subProduct, int minProductVersion,
                         const std::string& title, int revision, std::int64_t started,
                         std::int64_t finished);

// [any] Writes any JSON value as the receipt file of (manufacturer, main product, title).
bool writeReceiptFile(const std::string& manufacturer, const std::string& mainProduct,
                      const std::string& title, const nlohmann::json& value);

}  // namespace AM_FileArchive
