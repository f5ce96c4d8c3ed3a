/*
 * Text becomes filled squares here: each character is looked up in a table of cell patterns, and
 * the lit cells of the whole line go to fillPolygon as one path. Measuring and drawing share the
 * same advance and unit, so a fitted or aligned line lands where measureText says it ends.
 * Measuring answers in pixels, while the drawing works in context units and converts between the
 * two with mScale.
 */
#include "DemoTextContext.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Glyph {
  char character;
  const char* rows[5];
};

// Rows top to bottom, three cells each: 'X' is lit.
const Glyph kGlyphs[] = {
    {'A', {".X.", "X.X", "XXX", "X.X", "X.X"}},  {'B', {"XX.", "X.X", "XX.", "X.X", "XX."}},
    {'C', {".XX", "X..", "X..", "X..", ".XX"}},  {'D', {"XX.", "X.X", "X.X", "X.X", "XX."}},
    {'E', {"XXX", "X..", "XX.", "X..", "XXX"}},  {'F', {"XXX", "X..", "XX.", "X..", "X.."}},
    {'G', {".XX", "X..", "X.X", "X.X", ".XX"}},  {'H', {"X.X", "X.X", "XXX", "X.X", "X.X"}},
    {'I', {"XXX", ".X.", ".X.", ".X.", "XXX"}},  {'J', {"..X", "..X", "..X", "X.X", ".X."}},
    {'K', {"X.X", "X.X", "XX.", "X.X", "X.X"}},  {'L', {"X..", "X..", "X..", "X..", "XXX"}},
    {'M', {"X.X", "XXX", "XXX", "X.X", "X.X"}},  {'N', {"XX.", "X.X", "X.X", "X.X", "X.X"}},
    {'O', {".X.", "X.X", "X.X", "X.X", ".X."}},  {'P', {"XX.", "X.X", "XX.", "X..", "X.."}},
    {'Q', {".X.", "X.X", "X.X", "XX.", ".XX"}},  {'R', {"XX.", "X.X", "XX.", "X.X", "X.X"}},
    {'S', {".XX", "X..", ".X.", "..X", "XX."}},  {'T', {"XXX", ".X.", ".X.", ".X.", ".X."}},
    {'U', {"X.X", "X.X", "X.X", "X.X", "XXX"}},  {'V', {"X.X", "X.X", "X.X", "X.X", ".X."}},
    {'W', {"X.X", "X.X", "XXX", "XXX", "X.X"}},  {'X', {"X.X", "X.X", ".X.", "X.X", "X.X"}},
    {'Y', {"X.X", "X.X", ".X.", ".X.", ".X."}},  {'Z', {"XXX", "..X", ".X.", "X..", "XXX"}},
    {'0', {"XXX", "X.X", "X.X", "X.X", "XXX"}},  {'1', {".X.", "XX.", ".X.", ".X.", "XXX"}},
    {'2', {"XX.", "..X", ".X.", "X..", "XXX"}},  {'3', {"XX.", "..X", ".X.", "..X", "XX."}},
    {'4', {"X.X", "X.X", "XXX", "..X", "..X"}},  {'5', {"XXX", "X..", "XX.", "..X", "XX."}},
    {'6', {".XX", "X..", "XXX", "X.X", "XXX"}},  {'7', {"XXX", "..X", ".X.", ".X.", ".X."}},
    {'8', {"XXX", "X.X", "XXX", "X.X", "XXX"}},  {'9', {"XXX", "X.X", "XXX", "..X", "XX."}},
    {'.', {"...", "...", "...", "...", ".X."}},  {',', {"...", "...", "...", ".X.", "X.."}},
    {':', {"...", ".X.", "...", ".X.", "..."}},  {'-', {"...", "...", "XXX", "...", "..."}},
    {'+', {"...", ".X.", "XXX", ".X.", "..."}},  {'!', {".X.", ".X.", ".X.", "...", ".X."}},
    {'?', {"XX.", "..X", ".X.", "...", ".X."}},  {'/', {"..X", "..X", ".X.", "X..", "X.."}},
    {'(', {"..X", ".X.", ".X.", ".X.", "..X"}},  {')', {"X..", ".X.", ".X.", ".X.", "X.."}},
    {'\'', {".X.", ".X.", "...", "...", "..."}}, {'"', {"X.X", "X.X", "...", "...", "..."}},
    {'=', {"...", "XXX", "...", "XXX", "..."}},  {'%', {"X.X", "..X", ".X.", "X..", "X.X"}},
    {'*', {"X.X", ".X.", "X.X", "...", "..."}},  {'_', {"...", "...", "...", "...", "XXX"}},
    {'#', {"X.X", "XXX", "X.X", "XXX", "X.X"}},
};
// Stands outside the table, so its character is not searched for; a real '?' finds its own pattern
// in kGlyphs.
const Glyph kBlock = {'?', {"XXX", "XXX", "XXX", "XXX", "XXX"}};

// Null means a space, which moves the pen but lights nothing. Lower case is folded to capitals
// before the search, and anything not found gets the block. The lookup works on single bytes, so a
// character of two bytes in UTF-8 shows as two blocks.
const Glyph* glyphFor(char c) {
  if (c == ' ') return nullptr;
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  for (const Glyph& g : kGlyphs)
    if (g.character == c) return &g;
  return &kBlock;
}

constexpr float kAdvance = 4.0f;  // units per character
constexpr float kHeight = 5.0f;   // units above the baseline

}  // namespace

// Four characters at font size 12 give a unit of 2, so 4 x 4 x 2 = 32 context units, or 64 pixels
// at scale 2. The blank fourth column of the last character is counted too. Null text measures 0.
float DemoTextContext::measureText(const char* text) {
  if (!text) return 0.0f;
  return float(std::strlen(text)) * kAdvance * unit() * mScale;
}

void DemoTextContext::drawText(const char* text, const AM_Rect& rect, std::int32_t alignment,
                               bool verticalCentre) {
  if (!text || !mBuffer) return;
  // The limit is handed over in pixels, the unit measureText answers in, because rect is in
  // context units. The width below is divided by the scale to come back to context units.
  const std::string fitted = fitTextMiddle(text, rect.width * mScale);
  const float u = unit();
  const float width = measureText(fitted.c_str()) / mScale;
  float x = rect.x;
  // With a width of 32 in a rect of 100, centring moves the start by 34 and right alignment by 68.
  if (alignment == kAlignCentre) x += (rect.width - width) * 0.5f;
  if (alignment == kAlignRight) x += rect.width - width;
  const float baseline =
      verticalCentre ? rect.y + (rect.height + mFontSize) * 0.5f : rect.y + mFontSize;
  const float top = baseline - kHeight * u;
  // Every lit cell of the line is one square sub-path of a single fill: touching cells join
  // without seams, since the winding rule covers the union once.
  std::vector<AM_Point> cells;
  // Each lit cell adds four corners in the same turning order and a separator, five points in all.
  for (char c : fitted) {
    if (const Glyph* g = glyphFor(c)) {
      for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 3; ++column) {
          if (g->rows[row][column] != 'X') continue;
          const float left = x + float(column) * u, upper = top + float(row) * u;
          cells.insert(cells.end(), {{left, upper},
                                     {left, upper + u},
                                     {left + u, upper + u},
                                     {left + u, upper},
                                     kPathSeparator});
        }
    }
    // Outside the glyph test, so that spaces advance as well.
    x += kAdvance * u;
  }
  fillPolygon(cells.data(), std::int32_t(cells.size()));
}
