#include "AM_FavouritesFile.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "AM_FileView.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetVocabulary.h"

namespace {

constexpr int kHighestMark = 99;

std::string textMember(const nlohmann::json& document, const char* key) {
  const auto found = document.find(key);
  if (found == document.end()) throw std::runtime_error(std::string("no member ") + key);
  if (!found->is_string()) throw std::runtime_error(std::string("member ") + key + " is no text");
  return found->get<std::string>();
}

}  // namespace

std::string favouritesReadError(const std::filesystem::path& path, std::string_view reason) {
  return fmt::format("Error reading favourites file {} - {}", AM_Presets::narrowPath(path),
                     reason);
}

int favouriteMarkOfName(std::string_view name) {
  if (name == "Junk") return 0;
  if (!name.starts_with("Favourite") || name.size() < 11) return -1;
  std::string_view rest = name.substr(10);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  int number = 0;
  for (const char c : rest) {
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
    if (number > kHighestMark) return -1;  // also keeps long digit runs from overflowing
  }
  return number >= 1 ? number : -1;
}

FavouritesFileInfo readFavouritesFileInfo(const std::filesystem::path& path) {
  FavouritesFileInfo info;
  try {
    const AM_FileView view = AM_FileView::open(path);
    if (!view) throw std::runtime_error("the file cannot be read");
    nlohmann::json document = nlohmann::json::parse(view.data(), view.data() + view.size());
    if (document.is_null()) document = nlohmann::json::object();
    if (!document.is_object()) throw std::runtime_error("the document is no object");
    info.manufacturer = textMember(document, "manufacturer");
    info.mainProduct = textMember(document, "main_product");
    info.subProduct = textMember(document, "sub_product");
    const auto marks = document.find(std::string(AM_PresetVocabulary::kTagCategoryFavKey));
    if (marks != document.end()) {
      if (marks->is_object()) {
        for (const auto& member : marks->items())
          info.marks.push_back(favouriteMarkOfName(member.key()));
      } else if (marks->is_array()) {
        for (std::size_t i = 0; i < marks->size(); ++i)
          info.marks.push_back(favouriteMarkOfName(std::to_string(i)));
      }
    }
  } catch (const std::exception& e) {
    info.error = fmt::format("Error scanning favourites file {} - {}", AM_Presets::narrowPath(path),
                             e.what());
  }
  return info;
}
