#pragma once
// Fills the sound information of an NKS file from a preset: name, vendor, device type and bank
// chain from the caller, author and comment from the preset's meta block, and NKS types and
// modes from the preset's categories, features and characters through an NKS mapping, kept only
// when the NKS lists of the taxonomy's kind and version know them (NKS_Taxonomy.h).
//
//   NKS_PresetInfo info{"Warm Pad", "Qorv", "INST", {"Trommelux"}};
//   if (!NKS_PresetConverter::convert(&data, info, mapping, state, length, tags, kind, version))
//     log(...);
//
// The meta block is part of the preset text: after "@meta" (or "@Meta"), lines of a key, blanks
// and a value in single quotes ("Bank:", "Author:", "Description:", "Usage:", "Categories:",
// "Features:", "Character:"); a backslash escapes a quote or a backslash. The text is read up
// to its length or its first zero byte, whichever comes first.
//
// Thread: [any]; works on its arguments only and logs.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "NKS_Data.h"
#include "NKS_Mapping.h"

struct NKS_PresetInfo {
  std::string name;
  std::string vendor;
  std::string deviceType;  // "INST" or "FX"
  std::vector<std::string> bankChain;
};

class NKS_PresetConverter {
 public:
  // Fills data (see the header comment); false, with data untouched, when there is no data,
  // the name or vendor is empty, the device type is not exactly "INST" or "FX", the bank chain
  // (with the preset's "Bank:") does not hold 1 to 3 entries or its first is empty, or the text
  // is longer than 32 bits can count. Types start with the mapping's default types and modes
  // with its default modes; without any type the preset gets ("Synth Misc", "").
  static bool convert(NKS_Data* data, NKS_PresetInfo info, const NKS_Mapping& mapping,
                      const char* text, std::size_t length, const NKS_TagNames& tags, int nksKind,
                      int nksVersion);

  // The value of a meta key ("Bank:"), backslashes kept; empty when absent, unquoted or not
  // closed.
  static std::string metaValue(std::string_view key, std::string_view text);
  // "\r" pairs become line feeds; then a backslash before "t", "r" or "n" stays, any other
  // backslash is dropped and the character after it kept as it is.
  static void unescapeMetaText(std::string& text);
  // "Bass:Synth, Pads" gives (Bass, Synth) and (Pads, ""): pieces at commas, parts at colons
  // (neither after an odd number of backslashes), trimmed, empty ones dropped.
  static std::vector<NKS_NamePair> splitCategories(std::string_view value);
};
