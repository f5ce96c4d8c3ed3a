#pragma once
// The packed binary sections of a state text: each "$$$$" marker, the size written after it and
// the packed text up to the next marker. The state reader takes the last section that decodes,
// and the check of a text before it is loaded asks whether there is one: both walk the sections
// here, so that they agree on which sections count.
//
//   const AM_PackedSectionScan scan = scanPackedSections(text, start, end);
//   if (scan.found) decodeBinaryText(block, text + scan.begin, scan.end - scan.begin, scan.size);
//
// A section ends where the next marker begins (no valid section holds one: a "$" is no token),
// so every character is looked at for one marker only, however many markers a text holds.
// A marker within the last 50 characters of the part walked is refused unread: the section after
// it is too short to be whole.
//
// Thread: [any]; works on its arguments only. Nothing is logged: the caller logs what it
// found, once per text.
#include <cstddef>
#include <cstdint>
#include <string>

struct AM_PackedSectionScan {
  // Sections declaring more are refused (no module's data comes near it).
  static constexpr std::int32_t kMaxSectionSize = 1000000;

  bool found = false;     // a section decodes
  std::size_t begin = 0;  // the last one that does: its text after the marker,
  std::size_t end = 0;    // up to the next marker or the end,
  std::int32_t size = 0;  // and the size it declares
  std::int32_t markers = 0;
  std::int32_t refused = 0;  // markers whose section does not decode
  std::string firstRefusal;  // what was wrong with the first of them, as the log says it
};

// The sections of text[start, end), a text that ends at its first NUL or at end.
AM_PackedSectionScan scanPackedSections(const char* text, std::size_t start, std::size_t end);
