#pragma once
// AM_Font: one TrueType font file of the editor's fonts folder, as the text controls choose it
// and the drawing back end loads it (setFont). The process-wide font list holds one per ".ttf"
// file found below the fonts folder; AM_FontControl builds it when the first text control of the
// process is made and deletes it with the last one.
//
//   AM_FontList::build("/path/Trommelux.data/Fonts");
//   AM_Font* font = AM_FontList::find("Vera");      // named by its file name without ".ttf"
//   context.setFont(font);
//
// Folder scan: entries in the order the file system gives them (nothing sorts the list); folders
// are entered down to kMaxDepth levels below the fonts folder, each real folder once however many
// links lead to it; a regular file counts when its extension is exactly ".ttf" (".TTF" and
// ".otf" are not fonts here).
//
// Thread: [editor]. The list is process-wide and unguarded: the editors of a process create and
// destroy it on the host's user-interface thread.
#include <cstdint>
#include <filesystem>

#include "AM_GuiObject.h"

class AM_Font : public AM_GuiObject {
 public:
  static constexpr std::int32_t kTableSize = 256;

  // Named by the file name without its extension (at most 31 characters).
  explicit AM_Font(const std::filesystem::path& path);

  const std::filesystem::path& path() const { return mPath; }
  // Character c to glyph: c - 29 for c from 29 to 255, 0 below.
  std::uint16_t glyphForCharacter(std::uint8_t c) const { return mTable[c]; }
  AM_Font* nextFont() const { return static_cast<AM_Font*>(nextSibling()); }

 private:
  std::filesystem::path mPath;
  std::uint16_t mTable[kTableSize];
};

class AM_FontList {
 public:
  // Folder levels below the fonts folder that are searched.
  static constexpr std::int32_t kMaxDepth = 8;

  // The first font of the list (the rest follow as its next siblings); null when empty.
  static AM_Font* first();
  // Empties the list and fills it from the folder; answers the number of fonts found.
  static std::int32_t build(const std::filesystem::path& folder);
  // Deletes every font.
  static void clear();
  // The first font of that name; null when none (or the name is null).
  static AM_Font* find(const char* name);
  static std::int32_t count();
};
