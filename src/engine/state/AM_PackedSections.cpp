/*
 * Walks the markers of a text range, test-decodes the section after each and reports the last one
 * that decodes. Each marker ends either as a refusal, of which only the first reason is kept, or
 * as the new result. The scan hands back offsets into the text, not decoded data, so the caller
 * decodes the chosen section itself.
 */
#include "AM_PackedSections.h"

#include <string_view>

#include "AM_BinaryText.h"
#include "AM_Format.h"

namespace {

constexpr std::string_view kMarker = "$$$$";
constexpr std::size_t kTailWithoutMarkers = 50;

}  // namespace

AM_PackedSectionScan scanPackedSections(const char* text, std::size_t start, std::size_t end) {
  AM_PackedSectionScan scan;
  if (!text || start >= end) return scan;
  const std::string_view whole(text, end);
  // With start 0 and end 200 this is 150: a marker at 149 is read, one at 150 refused. In a range
  // of 50 characters or fewer every marker is refused.
  const std::size_t scanEnd = end - start > kTailWithoutMarkers ? end - kTailWithoutMarkers : start;
  std::string failure;
  std::size_t marker = whole.find(kMarker, start);
  while (marker != std::string_view::npos) {
    ++scan.markers;
    const std::size_t at = marker;
    const std::size_t p = marker + kMarker.size();
    marker = whole.find(kMarker, p);
    const std::size_t sectionEnd = marker != std::string_view::npos ? marker : end;
    failure.clear();
    if (at >= scanEnd) {
      // Too close to the end to hold a whole section: the reader does not look there.
      failure = "the packed section is cut short";
      if (scan.refused++ == 0) scan.firstRefusal = failure;
      continue;
    }
    // The number is scanned from a bounded copy: the text need not end within its length.
    char number[16] = {};
    // Stopping at 15 characters leaves the last byte of the copy zero, so the scanner gets a
    // terminated string.
    for (std::size_t i = 0; i < 15 && p + i < sectionEnd; ++i) number[i] = text[p + i];
    std::int32_t size = 0;
    AM_STD::sscanfArgs(number, "%d", &size);
    if (size <= 0) {
      failure = "couldn't determine max size of compressed binary chunk.../n";
    } else if (size > AM_PackedSectionScan::kMaxSectionSize) {
      char line[64];
      AM_STD::sprintf(line, "Horribly big number for binary chunk: %d/n", size);
      failure = line;
    } else if (decodeBinaryText(nullptr, text + p, sectionEnd - p, std::size_t(size), &failure)) {
      scan.found = true;
      scan.begin = p;
      scan.end = sectionEnd;
      scan.size = size;
      continue;
    } else if (failure.empty()) {
      failure = "the packed section is incomplete";
    }
    if (scan.refused++ == 0) scan.firstRefusal = failure;
  }
  return scan;
}
