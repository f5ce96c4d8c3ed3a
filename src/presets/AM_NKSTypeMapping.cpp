/*
 * Turns the text of an NKS map file into rows of the tags database. MapReader walks the lines in
 * order: kind and version lines change its state and the global settings, and each map line is
 * looked up in the keyword table, checked for its number of values and passed to the row writer
 * for its keyword. A writer drops the quotes, checks types or modes against the kind and version
 * in force and inserts through insertRow. Because that state applies from its line onward, kind
 * and version have to stand before the rules that depend on them. Refused rules are logged and
 * counted, and reading goes on.
 */
#include "AM_NKSTypeMapping.h"

#include <fmt/format.h>

#include <optional>
#include <string_view>

#include "AM_DebugLog.h"
#include "AM_FileView.h"
#include "AM_PresetUtilities.h"
#include "NKS_Taxonomy.h"

namespace {

// A value without its quotes: the first and last character go, whatever they are.
std::string unquoted(const std::string& field) {
  // The six characters 'Bass' with their quotes give substr(1, 4), so Bass; a bare pair of quotes
  // gives an empty value, and so does a field too short to hold two quotes.
  return field.size() < 2 ? std::string() : field.substr(1, field.size() - 2);
}

std::vector<std::string> unquotedAll(const std::vector<std::string>& fields) {
  std::vector<std::string> values;
  // The order is kept, because insertRow binds values to the placeholders by position.
  for (const std::string& field : fields) values.push_back(unquoted(field));
  return values;
}

// How a writer reports a refused insert: its name in the "query returned" line and its own
// text for SQLite exceptions (with or without the line number).
struct WriterTexts {
  // A format string that takes the line number and then the SQLite result code.
  const char* queryReturned;
  const char* sqliteError;
  // Has to agree with the placeholders in sqliteError: true when it takes the line number before
  // the message, false when it takes the message alone.
  bool errorHasLine;
};

// Binds the values in order (after the map type when there is one) and inserts the row.
int insertRow(int line, const char* sql, std::optional<int> mapType,
              const std::vector<std::string>& values, const AM_Sqlite::Database& connection,
              const WriterTexts& texts) {
  // Preparing, binding and stepping all lie inside the try block, so a row that SQLite refuses
  // costs one error and the reader carries on with the next line.
  try {
    AM_Sqlite::Statement insert(connection, sql);
    // SQLite numbers its parameters from 1. With a map type that one takes 1 and the values start
    // at 2; without it the values start at 1.
    int index = 1;
    if (mapType) insert.bindInt64(index++, *mapType);
    for (const std::string& value : values) insert.bindText(index++, value);
    const int result = insert.step();
    // An INSERT returns no rows, so a finished one answers SQLITE_DONE at the first step; other
    // results are logged as errors.
    if (result == SQLITE_DONE) return 0;
    AM_STD::debugPrintf(texts.queryReturned, line, result);
  } catch (const std::exception& e) {
    if (texts.errorHasLine)
      AM_STD::debugPrintf(texts.sqliteError, line, e.what());
    else
      AM_STD::debugPrintf(texts.sqliteError, e.what());
  }
  return 1;
}

// The values of a rule, or nothing (one error logged) when there are not as many as wanted.
std::optional<std::vector<std::string>> valuesOf(int line, const std::vector<std::string>& fields,
                                                 std::size_t least, std::size_t most,
                                                 const char* writer) {
  // The count is checked before the callers index into the values, so an index below least is
  // valid once this has passed. The message names the upper count only.
  if (fields.size() < least || fields.size() > most) {
    AM_STD::debugPrintf("ERROR(line %d): %s expects %d arguments.", line, writer, int(most));
    return std::nullopt;
  }
  return unquotedAll(fields);
}

// Writers of rules that map one tag name (feature or character) to a mode.
int createModeMap(int line, const std::vector<std::string>& fields,
                  const AM_Sqlite::Database& connection, int kind, int version, const char* sql,
                  const char* name, const char* invalidFormat, const WriterTexts& texts) {
  const auto values = valuesOf(line, fields, 2, 2, name);
  if (!values) return 1;
  // The second value is the mode and the first the tag name it is mapped from. The mode is checked
  // before the insert, so an unknown one leaves no row behind.
  if (!nksIsKnownMode((*values)[1], kind, version)) {
    AM_STD::debugPrintf(invalidFormat, line, (*values)[1], (*values)[0]);
    return 1;
  }
  return insertRow(line, sql, std::nullopt, *values, connection, texts);
}

void setGlobal(const char* column, int value, const AM_Sqlite::Database& connection) {
  // A column name cannot be a bound parameter in SQLite, so it is pasted into the statement;
  // callers have to pass a fixed name, not text from a file. There is no WHERE clause, so the
  // value goes into each row of tagGlobals, and with an empty table nothing is stored and no error
  // is raised.
  AM_Sqlite::exec(connection, fmt::format("UPDATE tagGlobals SET {}={};", column, value).c_str());
}

enum class Keyword {
  Category,
  MonoCategory,
  PolyCategory,
  Feature,
  Application,
  Character,
  CategoryMode,
  Type,
  Mode,
};

// One line of the keyword table. Both counts leave out the keyword itself.
struct MapKeyword {
  std::string_view name;
  Keyword keyword;
  std::size_t leastValues;
  std::size_t values;  // the count the error message names
};

// Category alone has a range, because its sub-type may be left out. A new keyword needs an entry
// here, an enumerator and a case in MapReader::writeRow.
const MapKeyword kMapKeywords[] = {
    {"Category", Keyword::Category, 3, 4},
    {"MonoCategory", Keyword::MonoCategory, 4, 4},
    {"PolyCategory", Keyword::PolyCategory, 4, 4},
    {"Feature", Keyword::Feature, 2, 2},
    {"Application", Keyword::Application, 2, 2},
    {"Character", Keyword::Character, 2, 2},
    {"CategoryMode", Keyword::CategoryMode, 3, 3},
    {"Type", Keyword::Type, 2, 2},
    {"Mode", Keyword::Mode, 1, 1},
};

// The match is exact and case-sensitive. The pointer leads into the constant table, so it stays
// valid; null means the keyword is unknown.
const MapKeyword* findMapKeyword(std::string_view name) {
  for (const MapKeyword& k : kMapKeywords)
    if (k.name == name) return &k;
  return nullptr;
}

// The state of one reading of a map file.
class MapReader {
 public:
  // Keeps a reference, so the connection has to outlive the reader.
  explicit MapReader(const AM_Sqlite::Database& connection) : mConnection(connection) {}

  int read(const std::string& text) {
    // Stores the default version first, so the database agrees with the version used for checking
    // even when the file has no version line. The kind has no such default write; it is stored
    // when a Synth or FX line is met.
    setNKSVersion(mVersion, mConnection);
    int line = 1;
    for (const std::string& piece : splitByRegex(text, "[\n\r]")) {
      // Counted before the skip below, so empty lines and comment lines keep their numbers in the
      // messages.
      const int number = line++;
      if (piece.empty() || piece[0] == '/') continue;
      // The split happens at each comma, also between quotes, so a value cannot contain one:
      // 'Bass, Sub' would arrive as two fields.
      readLine(number, splitByRegex(piece, "[,]"));
    }
    return mErrors;
  }

 private:
  void readLine(int line, std::vector<std::string> fields) {
    // A copy, since the erase below removes the element it comes from. What remains in fields is
    // the values alone, as the counts in the keyword table expect.
    const std::string keyword = fields.front();
    fields.erase(fields.begin());
    if (keyword == "Synth" || keyword == "FX") {
      AM_STD::debugPrintf("NKSMapping: %s", keyword);
      // Applies to the lines that follow. Rows already written are not checked again, and a later
      // Synth or FX line replaces the kind.
      mKind = keyword == "Synth" ? 0 : 1;
      setNKSKind(*mKind, mConnection);
      return;
    }
    if (keyword == "NKSVersion=1.0" || keyword == "NKSVersion=1.5") {
      // "NKSVersion=" has 11 characters, so substr(11) leaves "1.0" or "1.5" for the log.
      AM_STD::debugPrintf("NKSMapping: NKS Version %s", keyword.substr(11));
      mVersion = keyword == "NKSVersion=1.0" ? 0 : 1;
      mVersionGiven = true;
      setNKSVersion(mVersion, mConnection);
      return;
    }
    const MapKeyword* map = findMapKeyword(keyword);
    if (!map) {
      AM_STD::debugPrintf("ERROR(line %d): keyword %s not recognized.", line, keyword);
      ++mErrors;
      return;
    }
    // Missing kind and version lines are reported once, at the first recognized map keyword, and
    // add up to two errors. The rule itself is still processed, with kind 0 and version 1 standing
    // in for what was not given.
    if (!mMapKeywordSeen) {
      mMapKeywordSeen = true;
      if (!mKind) {
        AM_STD::debugPrintf("ERROR: NKSMap needs 'Synth' or 'FX' before map keywords.");
        ++mErrors;
      }
      if (!mVersionGiven) {
        AM_STD::debugPrintf(
            "ERROR: NKSMap needs 'NKSVersion=1.0' or 'NKSVersion=1.5' before map keywords.");
        ++mErrors;
      }
    }
    // Checked here so that the message can name the keyword as the file spells it; the writers
    // check again because they can be called directly. Three values pass for Category but not for
    // MonoCategory, which needs four.
    if (fields.size() < map->leastValues || fields.size() > map->values) {
      AM_STD::debugPrintf("ERROR(line %d): keyword %s expects %d arguments.", line, keyword,
                          int(map->values));
      ++mErrors;
      return;
    }
    // The writer answers 1 for a refused rule and 0 for a stored one, so adding the answer keeps
    // the count.
    mErrors += writeRow(line, *map, fields);
  }

  int writeRow(int line, const MapKeyword& map, const std::vector<std::string>& fields) {
    const int kind = mKind.value_or(0);  // no kind line: an instrument
    switch (map.keyword) {
      case Keyword::Category:
        // The last argument is the map type stored with the row: 0 for Category, 1 for
        // MonoCategory and 2 for PolyCategory.
        return createTypeMap(line, fields, mConnection, kind, mVersion, 0);
      case Keyword::MonoCategory:
        return createTypeMap(line, fields, mConnection, kind, mVersion, 1);
      case Keyword::PolyCategory:
        return createTypeMap(line, fields, mConnection, kind, mVersion, 2);
      case Keyword::Feature:
      case Keyword::Application:
        // Passes only when keyword and kind belong together: Feature with kind 0, or Application
        // with a kind other than 0. Both sides are then equal, and other pairs are refused before
        // a row is written.
        if ((map.keyword == Keyword::Application) != (kind != 0)) {
          AM_STD::debugPrintf(map.keyword == Keyword::Application
                                  ? "ERROR(line %d): used keyword %s in an effect! use 'Feature' "
                                    "instead."
                                  : "ERROR(line %d): used keyword %s in an effect! use "
                                    "'Application' instead.",
                              line, map.name);
          return 1;
        }
        return createFeatureOrApplicationMap(line, fields, mConnection, kind, mVersion);
      case Keyword::Character:
        return createCharacterMap(line, fields, mConnection, kind, mVersion);
      case Keyword::CategoryMode:
        return createCategoryModeMap(line, fields, mConnection, kind, mVersion);
      case Keyword::Type:
        return addPreDefinedType(line, fields, mConnection, kind, mVersion);
      case Keyword::Mode:
        return addPreDefinedMode(line, fields, mConnection, kind, mVersion);
    }
    // Each enumerator returns inside the switch; this line gives the function a result on the
    // remaining path.
    return 0;
  }

  const AM_Sqlite::Database& mConnection;
  // Empty until a Synth or FX line is read, which keeps "not given" apart from 0, the value for
  // Synth.
  std::optional<int> mKind;
  // 0 stands for NKS 1.0 and 1 for NKS 1.5, so 1.5 is the default.
  int mVersion = 1;
  bool mVersionGiven = false;
  bool mMapKeywordSeen = false;
  int mErrors = 0;
};

}  // namespace

int NKSMapping(const std::filesystem::path& nksMapPath, const AM_Sqlite::Database& connection) {
  const AM_FileView file = AM_FileView::open(nksMapPath);
  // A file that cannot be opened is read as empty text, so the call does not throw here. The bytes
  // are copied into a string and do not depend on the view afterwards.
  const std::string text = file ? std::string(file.data(), file.size()) : std::string();
  // A new reader for each call, so kind, version and error count never carry over from one map
  // file to the next.
  const int errors = MapReader(connection).read(text);
  AM_STD::debugPrintf("nksmap file '%s' parsed with %d errors.", nksMapPath.string(), errors);
  return errors;
}

void setNKSKind(int kind, const AM_Sqlite::Database& connection) {
  setGlobal("NKSKind", kind, connection);
}

void setNKSVersion(int version, const AM_Sqlite::Database& connection) {
  setGlobal("NKSVersion", version, connection);
}

int createTypeMap(int line, const std::vector<std::string>& fields,
                  const AM_Sqlite::Database& connection, int kind, int version, int mapType) {
  auto values = valuesOf(line, fields, 3, 4, "createTypeMap");
  if (!values) return 1;
  // Resizing adds an empty string for the missing fourth value. The check below reads v[3] and the
  // statement has five placeholders, so both need four values here.
  values->resize(4);  // a "Category" rule without sub-type stores an empty one
  const std::vector<std::string>& v = *values;
  if (!nksIsKnownSubType(v[2], v[3], kind, version)) {
    AM_STD::debugPrintf("ERROR(%d): '%s':'%s' is not a correct NKS type! (mapped from '%s':'%s')",
                        line, v[2], v[3], v[0], v[1]);
    return 1;
  }
  // For Category, 'Bass', 'Sub', 'Bass', 'Synth' the map type 0 goes to the first placeholder and
  // the four values to the second to fifth, in the order of the columns.
  return insertRow(
      line, "INSERT INTO NKSTypes(maptype,category,subcategory,type,subtype) VALUES(?,?,?,?,?);",
      mapType, v, connection,
      {"ERROR(line %d): createTypeMap - query returned %d",
       "ERROR(line %d): createTypeMap - sqlite error:%s\n", true});
}

int createFeatureOrApplicationMap(int line, const std::vector<std::string>& fields,
                                  const AM_Sqlite::Database& connection, int kind, int version) {
  // Both keywords share this table, and the row does not record which one was used. That the
  // keyword fits the kind is checked in MapReader::writeRow, not here.
  return createModeMap(line, fields, connection, kind, version,
                       "INSERT INTO NKSFeatureApplicationModes(feature,mode) VALUES(?,?);",
                       "createFeatureOrApplicationMap",
                       "ERROR(line %d): '%s' is not a correct NKS mode! (mapped from feature:'%s')",
                       {"ERROR(line %d): createFeatureOrApplicationMap - query returned %d",
                        "ERROR(line %d): createFeatureApplicationMap - sqlite error:%s\n", true});
}

int createCharacterMap(int line, const std::vector<std::string>& fields,
                       const AM_Sqlite::Database& connection, int kind, int version) {
  // Character, 'Warm', 'Analog' stores the row (Warm, Analog) if Analog is a known mode; the
  // character name itself is not checked.
  return createModeMap(
      line, fields, connection, kind, version,
      "INSERT INTO NKSCharacterModes(character,mode) VALUES(?,?);", "createCharacterMap",
      "ERROR(line %d): '%s' is not a correct NKS mode! (mapped from character:'%s')",
      {"ERROR(line %d): createCharacterMap - query returned %d",
       "ERROR(line %d): createCharacterMap - sqlite error:%s\n", true});
}

int createCategoryModeMap(int line, const std::vector<std::string>& fields,
                          const AM_Sqlite::Database& connection, int kind, int version) {
  const auto values = valuesOf(line, fields, 3, 3, "createCategoryModeMap");
  if (!values) return 1;
  const std::vector<std::string>& v = *values;
  // Only the mode is looked up. Category and sub-category are the product's own names and are
  // stored as they come.
  if (!nksIsKnownMode(v[2], kind, version)) {
    AM_STD::debugPrintf("ERROR(line %d): '%s' is not a correct NKS mode! (mapped from '%s':'%s')",
                        line, v[2], v[0], v[1]);
    return 1;
  }
  return insertRow(line, "INSERT INTO NKSCategoryModes(category,subcategory,mode) VALUES(?,?,?);",
                   std::nullopt, v, connection,
                   {"ERROR(line %d): createCategoryModeMap - query returned %d",
                    "ERROR(line %d): createCategoryModeMap - sqlite error:%s\n", true});
}

int addPreDefinedType(int line, const std::vector<std::string>& fields,
                      const AM_Sqlite::Database& connection, int kind, int version) {
  const auto values = valuesOf(line, fields, 2, 2, "addPreDefinedType");
  if (!values) return 1;
  const std::vector<std::string>& v = *values;
  // Both values must be present, but the sub-type may be an empty pair of quotes: Type, 'Bass', ''
  // is looked up as "Bass" with an empty sub-type.
  if (!nksIsKnownSubType(v[0], v[1], kind, version)) {
    AM_STD::debugPrintf("ERROR(line %d):  '%s':'%s' is not a correct predefined NKS type!", line,
                        v[0], v[1]);
    return 1;
  }
  return insertRow(line, "INSERT INTO NKSPreDefinedTypes(type,subtype) VALUES(?,?);", std::nullopt,
                   v, connection,
                   {"ERROR(line %d): addPreDefinedType - query returned %d",
                    "ERROR(line %d): addPreDefinedType - sqlite error:%s\n", true});
}

int addPreDefinedMode(int line, const std::vector<std::string>& fields,
                      const AM_Sqlite::Database& connection, int kind, int version) {
  const auto values = valuesOf(line, fields, 1, 1, "addPreDefinedMode");
  if (!values) return 1;
  if (!nksIsKnownMode((*values)[0], kind, version)) {
    AM_STD::debugPrintf("ERROR(line %d): '%s' is not a correct predefinded NKS mode!", line,
                        (*values)[0]);
    return 1;
  }
  // The SQLite message of this writer has no place for a line number, hence the false at the end;
  // with true the number would be passed where the text is expected.
  return insertRow(line, "INSERT INTO NKSPreDefinedModes(mode) VALUES(?);", std::nullopt, *values,
                   connection,
                   {"ERROR(line %d): addPreDefinedMode - query returned %d\n",
                    "Tags::addPreDefinedMode - sqlite error:%s\n", false});
}
