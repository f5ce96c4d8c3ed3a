#include "AM_Font.h"

#include <cstring>
#include <set>
#include <string>
#include <system_error>

namespace {

AM_Font* gFirst = nullptr;  // owns the list
AM_Font* gLast = nullptr;

std::string stemName(const std::filesystem::path& path) {
  std::string name = path.stem().string();
  if (name.size() > 31) name.resize(31);
  return name;
}

// The real folders (links resolved) scanned so far: a folder reached again through a link, a
// link to a folder above it or a second link to it, is not scanned again.
using Visited = std::set<std::filesystem::path>;

void scan(const std::filesystem::path& folder, std::int32_t depth, Visited& visited) {
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(folder, error);
  if (error || !visited.insert(real).second) return;
  std::filesystem::directory_iterator it(folder, error), end;
  for (; !error && it != end; it.increment(error)) {
    const std::filesystem::directory_entry& entry = *it;
    std::error_code ignored;
    if (entry.is_directory(ignored)) {
      if (depth < AM_FontList::kMaxDepth) scan(entry.path(), depth + 1, visited);
    } else if (entry.is_regular_file(ignored) && entry.path().extension() == ".ttf") {
      auto* font = new AM_Font(entry.path());
      if (gLast)
        gLast->appendSibling(font);
      else
        gFirst = font;
      gLast = font;
    }
  }
}

}  // namespace

AM_Font::AM_Font(const std::filesystem::path& path)
    : AM_GuiObject(nullptr, 0, stemName(path).c_str()), mPath(path) {
  for (std::int32_t c = 0; c < kTableSize; ++c) mTable[c] = std::uint16_t(c >= 29 ? c - 29 : 0);
}

AM_Font* AM_FontList::first() { return gFirst; }

std::int32_t AM_FontList::build(const std::filesystem::path& folder) {
  clear();
  Visited visited;
  scan(folder, 0, visited);
  return count();
}

void AM_FontList::clear() {
  delete gFirst;  // a node owns its later siblings
  gFirst = nullptr;
  gLast = nullptr;
}

AM_Font* AM_FontList::find(const char* name) {
  if (!name) return nullptr;
  for (AM_Font* font = gFirst; font; font = font->nextFont())
    if (std::strcmp(font->getName(), name) == 0) return font;
  return nullptr;
}

std::int32_t AM_FontList::count() {
  std::int32_t n = 0;
  for (AM_Font* font = gFirst; font; font = font->nextFont()) ++n;
  return n;
}
