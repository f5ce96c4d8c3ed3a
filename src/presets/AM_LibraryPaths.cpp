/*
 * Splits both kinds of folder path into lists of UTF-8 elements and answers equality and
 * containment by comparing those lists. Database paths are cut by hand at either separator, while
 * file-system paths go through the standard library's normalisation and iteration. The remainder
 * returned by a "below" function can be handed to the matching append function to rebase a folder
 * onto another root. The SQL helpers work on text instead: folderPathClause writes the condition
 * and bindFolderPath must fill its two parameters with the same first number.
 */
#include "AM_LibraryPaths.h"

#include <fmt/format.h>

#include "AM_String.h"

namespace fs = std::filesystem;

namespace AM_Presets {

namespace {

// Normalisation works on the text alone and resolves no links: "/a/./b/../c/" gives "/", "a", "c".
std::vector<std::string> fileSystemElements(const fs::path& path) {
  std::vector<std::string> elements;
  for (const fs::path& element : path.lexically_normal()) {
    std::string text = narrowPath(element);
    if (!text.empty()) elements.push_back(std::move(text));  // a trailing separator
  }
  return elements;
}

// Equal lists count as a prefix, so a root lies below itself with an empty remainder.
template <class Elements>
bool isPrefix(const Elements& root, const Elements& path) {
  if (root.size() > path.size()) return false;
  for (std::size_t i = 0; i < root.size(); ++i)
    if (root[i] != path[i]) return false;
  return true;
}

}  // namespace

std::string narrowPath(const fs::path& path) { return AM_STD::pathToUtf8(path); }

fs::path widePath(std::string_view utf8) { return AM_STD::utf8ToPath(utf8); }

DatabasePathElements databasePathElements(const fs::path& databasePath) {
  const std::string text = narrowPath(databasePath);
  DatabasePathElements result;
  result.rooted = !text.empty() && (text.front() == '\\' || text.front() == '/');
  std::size_t start = 0;
  // Runs one step past the end so that the last element is flushed without a separator after it.
  // "\Local\\Bass" gives "Local" and "Bass"; the empty stretch between the doubled separators
  // fails i > start.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\\' && text[i] != '/') continue;
    if (i > start) result.elements.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return result;
}

bool sameDatabasePath(const fs::path& a, const fs::path& b) {
  const DatabasePathElements first = databasePathElements(a);
  const DatabasePathElements second = databasePathElements(b);
  return first.rooted == second.rooted && first.elements == second.elements;
}

std::optional<std::vector<std::string>> databasePathBelow(const fs::path& root,
                                                          const fs::path& path) {
  const DatabasePathElements rootElements = databasePathElements(root);
  DatabasePathElements pathElements = databasePathElements(path);
  // "\Local" and "Local" have equal elements, so only the rooted flag keeps them apart.
  if (rootElements.rooted != pathElements.rooted ||
      !isPrefix(rootElements.elements, pathElements.elements))
    return std::nullopt;
  pathElements.elements.erase(pathElements.elements.begin(),
                              pathElements.elements.begin() + long(rootElements.elements.size()));
  return std::move(pathElements.elements);
}

fs::path appendToDatabasePath(const fs::path& base, const std::vector<std::string>& elements) {
  std::string text = narrowPath(base);
  for (const std::string& element : elements) {
    // An empty base gets no separator, since a leading one would make the result rooted.
    if (!text.empty() && text.back() != '\\' && text.back() != '/') text += '\\';
    text += element;
  }
  return widePath(text);
}

bool sameFileSystemPath(const fs::path& a, const fs::path& b) {
  return a.is_absolute() == b.is_absolute() && fileSystemElements(a) == fileSystemElements(b);
}

std::optional<std::vector<std::string>> fileSystemPathBelow(const fs::path& root,
                                                            const fs::path& path) {
  // An empty root has no elements and would otherwise be a prefix of every relative path.
  if (root.empty() || root.is_absolute() != path.is_absolute()) return std::nullopt;
  const std::vector<std::string> rootElements = fileSystemElements(root);
  std::vector<std::string> pathElements = fileSystemElements(path);
  if (!isPrefix(rootElements, pathElements)) return std::nullopt;
  pathElements.erase(pathElements.begin(), pathElements.begin() + long(rootElements.size()));
  return pathElements;
}

fs::path appendToFileSystemPath(const fs::path& base, const std::vector<std::string>& elements) {
  fs::path result = base;
  for (const std::string& element : elements) result /= widePath(element);
  return result;
}

bool isAppleDoubleName(const fs::path& path) {
  return narrowPath(path.filename()).starts_with("._");
}

}  // namespace AM_Presets

std::string escapeGlobPattern(std::string_view text) {
  std::string escaped;
  // Each escaped character grows by two, so the spare room covers four of them before the string
  // must grow.
  escaped.reserve(text.size() + 8);
  for (const char c : text) {
    switch (c) {
      case '[':
        escaped += "[[]";
        break;
      case ']':
        escaped += "[]]";
        break;
      // Left as they are, a folder named "a*" would also select the presets of "ab".
      case '*':
        escaped += "[*]";
        break;
      case '?':
        escaped += "[?]";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// The column goes into the SQL as it stands, so it must be a column expression and not outside
// data. Column "path" with 3 gives "(path GLOB ?3 OR path = ?4)".
std::string folderPathClause(std::string_view column, int firstParameter) {
  return fmt::format("({0} GLOB ?{1} OR {0} = ?{2})", column, firstParameter, firstParameter + 1);
}

void bindFolderPath(AM_Sqlite::Statement& statement, int firstParameter, const fs::path& folder) {
  const std::string text = AM_Presets::narrowPath(folder);
  // The backslash before the wildcard keeps "\Local\Bass2" out of "\Local\Bass"; it also excludes
  // the folder itself, which the second parameter matches with unescaped text.
  statement.bindText(firstParameter, escapeGlobPattern(text) + "\\*");
  statement.bindText(firstParameter + 1, text);
}
