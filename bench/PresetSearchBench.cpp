// Searches of the preset browser on a library of 30,000 presets (TRX_BENCH_PRESETS changes
// that), each with author, description, bank, one category tag and one character tag, a tenth
// of them with a favourite mark and a hundredth junk-marked:
//
//   Count/<terms>      the count statement of a search text of 1, 3 or 6 terms with two tag
//                      filters and the junk presets hidden
//   List/<terms>       the list statement of the same search, with the browser's records
//   ListRows/<terms>   its rows only, without the records
//   CountTextOnly/<terms>, CountTagsOnly   the count of the text alone, of the tag filters alone
//   CountThenList/<terms>  the count statement, then the list statement
//   Keystroke/<terms>  the count and the list from one run of the list statement, as the
//                      browser asks for them after each key (goal: under 20 ms)
//   FirstKeystroke     the same for the first key typed into the search field, a letter that
//                      every one of the presets holds: all 30,000 rows are listed
//   FavouritesImport   a favourites file of 10,000 entries (names in other letter case than the
//                      rows) imported into the library, every entry moving to another mark
//                      (goal: under 1 s)
//
// Statements are built anew in every iteration, as the browser does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "AM_PresetDatabaseImpl.h"
#include "AM_SearchQuery.h"
#include "BenchEnv.h"
#include "PresetBenchLibrary.h"

namespace fs = std::filesystem;

namespace {

// Search texts of 1, 3 and 6 terms.
const char* textOf(int terms) {
  switch (terms) {
    case 1:
      return "bass";
    case 3:
      return "bass author:author name=Deep*";
    default:
      return "bass author:author name=Deep* desc:dark OR bank:\"Bank 1\" NOT warmth";
  }
}

struct Library {
  fs::path root;
  std::unique_ptr<AM_Presets::Database> database;
  std::int64_t subTag = 0, warmTag = 0;

  Library() {
    const std::size_t count = envOr("TRX_BENCH_PRESETS", 30000);
    root = benchLibraryFolder("trx-search-bench");
    database = openBenchLibrary(root);
    AM_Presets::Database::Impl& library = database->impl();
    const AM_Tags::Description& tags = library.taxonomy();
    subTag = tags.findTagIDs("Bass:Sub").at(0);
    warmTag = tags.findTagIDs("Warm").at(0);
    const std::int64_t categoryTags[] = {
        subTag, tags.findTagIDs("Bass:Acid").at(0), tags.findTagIDs("Lead:Mono").at(0),
        tags.findTagIDs("Lead:Sync").at(0), tags.findTagIDs("Pad:Soft").at(0)};
    const AM_Sqlite::Database& connection = library.connection();
    AM_Sqlite::TransactionGuard transaction(connection);
    BenchPresetRows rows(connection);
    for (std::size_t i = 0; i < count; ++i) {
      const std::int64_t id = std::int64_t(i) + 1;
      rows.addPreset(id, (i % 3 ? "Preset " : "Deep Bass ") + std::to_string(i),
                     "\\Local\\Bank " + std::to_string(i % 150), "Author " + std::to_string(i % 37),
                     i % 4 ? "bright and airy" : "dark and low", "Bank " + std::to_string(i % 150));
      rows.addTag(id, categoryTags[i % 5]);
      rows.addTag(id, i % 2 ? warmTag : warmTag + 1);
      if (i % 10 == 0) rows.addTag(id, std::int64_t(1 + i % 8));
      if (i % 100 == 7) rows.addTag(id, 0);
    }
    transaction.end();
  }
  ~Library() {
    database.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  AM_Presets::SearchQuery query(int terms) const {
    AM_Presets::SearchQuery search;
    search.searchString = textOf(terms);
    search.tagsIncluded = {subTag, warmTag};
    return search;
  }
};

Library& library() {
  static Library instance;
  return instance;
}

void Count(benchmark::State& state) {
  Library& lib = library();
  const AM_Presets::SearchQuery query = lib.query(int(state.range(0)));
  std::int32_t found = 0;
  for (auto _ : state) {
    found = lib.database->impl().countSearch(query, std::nullopt, std::nullopt, false);
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = found;
}

void List(benchmark::State& state) {
  Library& lib = library();
  const AM_Presets::SearchQuery query = lib.query(int(state.range(0)));
  std::size_t rows = 0;
  for (auto _ : state) {
    rows = lib.database->impl().listSearch(query, std::nullopt, std::nullopt, false).size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = double(rows);
}

// The count of the search text alone, and of the two tag filters alone: where a search's time
// goes.
void CountTextOnly(benchmark::State& state) {
  Library& lib = library();
  AM_Presets::SearchQuery query = lib.query(int(state.range(0)));
  query.tagsIncluded.clear();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        lib.database->impl().countSearch(query, std::nullopt, std::nullopt, false));
}

void CountTagsOnly(benchmark::State& state) {
  Library& lib = library();
  AM_Presets::SearchQuery query = lib.query(1);
  query.searchString.clear();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        lib.database->impl().countSearch(query, std::nullopt, std::nullopt, false));
}

// The list statement's rows stepped without making the browser's records of them.
void ListRows(benchmark::State& state) {
  Library& lib = library();
  const AM_Presets::SearchQuery query = lib.query(int(state.range(0)));
  std::size_t rows = 0;
  for (auto _ : state) {
    const AM_Presets::BoundSql sql =
        query.listSql(lib.database->impl().taxonomy(), std::nullopt, std::nullopt, false);
    AM_Sqlite::Statement statement(lib.database->impl().connection(), sql.text.c_str());
    for (std::size_t i = 0; i < sql.values.size(); ++i)
      statement.bindText(int(i) + 1, sql.values[i]);
    rows = 0;
    while (statement.step() == SQLITE_ROW) ++rows;
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = double(rows);
}

// The count and the list of a keystroke, from one run of the list statement.
void runKeystrokes(benchmark::State& state, const AM_Presets::SearchQuery& query, bool showJunk) {
  Library& lib = library();
  std::int32_t found = 0;
  for (auto _ : state) {
    const auto result =
        lib.database->impl().countAndListSearch(query, std::nullopt, std::nullopt, showJunk);
    found = result.count;
    benchmark::DoNotOptimize(result.list.size());
  }
  state.counters["found"] = found;
}

void Keystroke(benchmark::State& state) {
  runKeystrokes(state, library().query(int(state.range(0))), false);
}

// The count and the list statement one after the other.
void CountThenList(benchmark::State& state) {
  Library& lib = library();
  const AM_Presets::SearchQuery query = lib.query(int(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        lib.database->impl().countSearch(query, std::nullopt, std::nullopt, false));
    benchmark::DoNotOptimize(
        lib.database->impl().listSearch(query, std::nullopt, std::nullopt, false).size());
  }
}

void FirstKeystroke(benchmark::State& state) {
  AM_Presets::SearchQuery query;
  query.searchString = "e";  // "Preset ..." and "Deep Bass ...": every row
  runKeystrokes(state, query, true);
}

void FavouritesImport(benchmark::State& state) {
  Library& lib = library();
  const std::size_t count = envOr("TRX_BENCH_PRESETS", 30000);
  const fs::path file = lib.root / "Bench.qorv-fav";
  {
    std::ofstream out(file, std::ios::binary);
    out << "{\"file_type\": \"favourites\", \"main_product\": \"Bench\", \"manufacturer\": "
           "\"Qorv\", \"sub_product\": \"Bench\", \"tag-category-fav\": {\"Favourite 1\": [";
    for (std::size_t i = 0, written = 0; i < count && written < 10000; i += 3, ++written) {
      std::string name = (i % 3 ? "Preset " : "Deep Bass ") + std::to_string(i);
      for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
      out << (written ? ", " : "") << "{\"db_path\": \"/Local/Bank " << i % 150
          << "\", \"extension\": \".qvp\", \"name\": \"" << name << "\"}";
    }
    out << "]}}\n";
  }
  int mark = 0;
  FavouritesImportResult result;
  for (auto _ : state) {
    mark = 1 + mark % 8;  // every entry moves to another mark
    result = lib.database->impl().importFavourites(file, "Qorv", "Bench", "Bench", 1, mark);
  }
  state.counters["changed"] = result.changed;
  state.counters["not_found"] = result.notFound;
}

BENCHMARK(Count)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(List)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(CountTextOnly)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(CountTagsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(ListRows)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(CountThenList)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(Keystroke)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(FavouritesImport)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
