// Fuzzes the search field: any bytes as the user's input read into a search (text and tag
// filters) and run as the count and the list statement on a library of four presets.
// Nothing of the input may reach the SQL text: apart from the LIKE escape "'\'" the statements
// hold no quote, and every parameter they name has its value. The count and the list agree
// (a statement SQLite refuses finds nothing in both).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_SearchInput.h"
#include "FuzzLibrary.h"

namespace fs = std::filesystem;

namespace {

const char kTagList[] =
    "Favourites: 4\nCategories:\n'Bass: Sub, Acid'\nFeatures:\n'Arp'\nCharacter:\n'Warm, "
    "Bright'\n";

AM_Presets::Database& library() {
  static const std::unique_ptr<AM_Presets::Database> db = [] {
    auto created = makeFuzzLibrary("search", kTagList, false);
    AM_Presets::Database::Impl& impl = created->impl();
    const char* names[] = {"Deep Bass", "caf\xc3\xa9 100%", "It's_Lead", "Arp \"x\""};
    for (int i = 0; i < 4; ++i) {
      const std::int64_t id = impl.insertPresetRow(names[i], 1, AM_Presets::widePath("\\Local"), 1,
                                                   "Ann", "desc", "use", "Bank", std::nullopt);
      impl.addTag(id, i % 2 ? 0 : 1);
    }
    return created;
  }();
  return *db;
}

void checkStatement(const AM_Presets::BoundSql& sql) {
  std::string text = sql.text;
  for (std::size_t at; (at = text.find("'\\'")) != std::string::npos;) text.erase(at, 3);
  if (text.find('\'') != std::string::npos) std::abort();
  for (std::size_t at = 0; (at = text.find('?', at)) != std::string::npos;) {
    const std::size_t number = std::strtoul(text.c_str() + at + 1, nullptr, 10);
    if (number < 1 || number > sql.values.size()) std::abort();
    ++at;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AM_Presets::Database::Impl& impl = library().impl();
  const std::string input(reinterpret_cast<const char*>(data), size);
  AM_Presets::SearchItem item;
  item.setQuery(input, {}, {}, impl.taxonomy());
  (void)item.query.displayString(impl.taxonomy(), 1);
  for (const bool showJunk : {false, true}) {
    checkStatement(item.query.countSql(impl.taxonomy(), std::nullopt, std::nullopt, showJunk));
    checkStatement(item.query.listSql(impl.taxonomy(), std::int64_t(1),
                                      AM_Presets::widePath("\\Local\\'x'"), showJunk));
    const std::int32_t count = impl.countSearch(item.query, std::nullopt, std::nullopt, showJunk);
    std::set<std::int64_t> listed;
    for (const auto& entry : impl.listSearch(item.query, std::nullopt, std::nullopt, showJunk))
      listed.insert(entry->id);
    if (count != std::int32_t(listed.size())) std::abort();
  }
  return 0;
}
