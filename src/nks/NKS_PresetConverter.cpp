/*
 * Reads quoted values from the meta block of a preset text and turns them into the sound
 * information of an NKS_Data object. The conversion pulls each value out by its key, unescapes the
 * longer texts, splits the lists and lets the mapping translate categories, features and
 * characters into types and modes. Both lists are then sorted, freed of duplicates and filtered by
 * the taxonomy. Results gather in local variables, and data is written only after the last check
 * has passed.
 */
#include "NKS_PresetConverter.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "AM_DebugLog.h"
#include "AM_TextUtils.h"
#include "NKS_Taxonomy.h"

namespace {

std::vector<std::string> splitList(std::string_view value) {
  return AM_STD::trimAll(AM_STD::splitString(value, ','), true);
}

// Lone carriage returns become line feeds; CR LF and LF CR pairs stay as they are.
std::string normaliseLineBreaks(const std::string& text) {
  // Neighbours are looked up in the untouched text, not in result: in two returns in a row, the
  // first would already read as a line feed and the second would wrongly count as part of a pair.
  std::string result = text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') continue;
    const bool beforeLineFeed = i + 1 < text.size() && text[i + 1] == '\n';
    const bool afterLineFeed = i > 0 && text[i - 1] == '\n';
    if (!beforeLineFeed && !afterLineFeed) result[i] = '\n';
  }
  return result;
}

template <class T>
void sortUnique(std::vector<T>& list) {
  // std::unique drops only adjacent duplicates, so the sort must come first.
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

}  // namespace

std::string NKS_PresetConverter::metaValue(std::string_view key, std::string_view text) {
  // The capitalised marker is tried only when the lower-case one occurs nowhere in the text. The
  // key search starts at the marker, so a key before it is not found.
  std::size_t marker = text.find("@meta");
  if (marker == std::string_view::npos) marker = text.find("@Meta");
  if (marker == std::string_view::npos || key.empty()) return {};
  const std::size_t at = text.find(key, marker);
  if (at == std::string_view::npos) return {};
  // Between key and quote, blanks, control characters and bytes of 0x80 and above are skipped,
  // which covers a UTF-8 no-break space. The casts keep the test the same whether char is signed
  // or not.
  std::size_t p = at + key.size();
  while (p < text.size() && (std::uint8_t(text[p]) <= 0x20 || std::uint8_t(text[p]) >= 0x80)) ++p;
  if (p >= text.size() || text[p] != '\'') return {};
  const std::size_t start = p + 1;
  // At q == start the character before is the opening quote, so '' closes at once and gives an
  // empty value.
  for (std::size_t q = start; q < text.size(); ++q)
    if (text[q] == '\'' && text[q - 1] != '\\') return std::string(text.substr(start, q - start));
  return {};
}

// Works in two passes, line breaks first and then the remaining backslashes. For example a\'b\tc
// becomes a'b\tc, with the \t still two characters.
void NKS_PresetConverter::unescapeMetaText(std::string& text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'r') {
      lines += '\n';
      ++i;
    } else {
      lines += text[i];
    }
  }
  text.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != '\\') {
      text += lines[i];
      continue;
    }
    const char next = i + 1 < lines.size() ? lines[i + 1] : '\0';
    // Only the backslash is written here; the letter follows as an ordinary character in the next
    // round.
    if (next == 't' || next == 'r' || next == 'n') {
      text += '\\';
    } else if (i + 1 < lines.size()) {
      text += next;  // the escaped character, taken as it is
      ++i;
    }
  }
}

std::vector<NKS_NamePair> NKS_PresetConverter::splitCategories(std::string_view value) {
  std::vector<NKS_NamePair> pairs;
  for (const std::string& piece : splitList(value)) {
    // Parts after the second are ignored, so "A:B:C" gives (A, B).
    const std::vector<std::string> parts = AM_STD::trimAll(AM_STD::splitString(piece, ':'), false);
    if (parts.empty()) continue;
    pairs.emplace_back(parts[0], parts.size() > 1 ? parts[1] : std::string());
  }
  return pairs;
}

bool NKS_PresetConverter::convert(NKS_Data* data, NKS_PresetInfo info, const NKS_Mapping& mapping,
                                  const char* text, std::size_t length, const NKS_TagNames& tags,
                                  int nksKind, int nksVersion) {
  if (!data) {
    AM_STD::debugPrintf("NKS_PresetConverter error, NKS_DATA pointer is NULL)");
    return false;
  }
  // This view ends at the first zero byte and serves the meta lookups only; the plugin state below
  // gets the full length.
  const std::string_view state(text ? text : "", text ? ::strnlen(text, length) : 0);
  std::vector<NKS_NamePair> types = mapping.defaultTypes();
  std::vector<std::string> modes = mapping.defaultModes();

  const std::string bank = metaValue("Bank:", state);
  // info is a copy, so the caller's chain does not change. The preset's bank goes last and counts
  // towards the length limit checked below.
  if (!bank.empty()) info.bankChain.push_back(bank);
  const std::string author = metaValue("Author:", state);

  std::string description = metaValue("Description:", state);
  AM_STD::debugPrintf("description %s", description);
  // Unescaping has to wait until the value is cut out, because metaValue needs the backslashes to
  // tell an escaped quote from the closing one.
  unescapeMetaText(description);
  std::string comment = description;
  std::string usage = metaValue("Usage:", state);
  AM_STD::debugPrintf("usage %s", usage);
  unescapeMetaText(usage);
  if (!comment.empty()) comment += "\n\n";
  comment += usage;
  comment = normaliseLineBreaks(comment);

  std::vector<NKS_NamePair> categories;
  const std::string categoryValue = metaValue("Categories:", state);
  if (categoryValue.empty())
    AM_STD::debugPrintf("ALERT! NKS Preset Without Categories");
  else
    categories = splitCategories(categoryValue);
  const std::vector<std::string> features = splitList(metaValue("Features:", state));
  const std::vector<std::string> characters = splitList(metaValue("Character:", state));

  for (const NKS_NamePair& category : categories) {
    const std::vector<NKS_NamePair> mapped =
        mapping.typesForCategory(category, features, characters, tags);
    types.insert(types.end(), mapped.begin(), mapped.end());
  }
  sortUnique(types);
  // The mapping's default types pass through this filter too, so a default the chosen taxonomy
  // lacks is dropped as well.
  std::erase_if(types, [&](const NKS_NamePair& type) {
    return !nksIsKnownSubType(type.first, type.second, nksKind, nksVersion);
  });

  const auto append = [&modes](const std::vector<std::string>& mapped) {
    modes.insert(modes.end(), mapped.begin(), mapped.end());
  };
  for (const std::string& feature : features)
    append(mapping.modesForFeature(feature, categories, characters, tags));
  for (const NKS_NamePair& category : categories)
    append(mapping.modesForCategory(category, features, characters, tags));
  for (const std::string& character : characters)
    append(mapping.modesForCharacter(character, categories, characters, tags));
  sortUnique(modes);
  std::erase_if(
      modes, [&](const std::string& mode) { return !nksIsKnownMode(mode, nksKind, nksVersion); });

  // Added after the filter, so the fallback itself is not checked against the taxonomy. It also
  // applies when types were mapped but none survived.
  if (types.empty()) types.emplace_back("Synth Misc", "");

  if (info.name.empty() || info.vendor.empty()) return false;
  if (info.deviceType != "INST" && info.deviceType != "FX") return false;
  if (info.bankChain.empty() || info.bankChain.size() > NKS_Data::kMaxBankChain ||
      info.bankChain.front().empty())
    return false;
  // A null text is accepted only with length 0. The upper bound keeps the cast to 32 bits below
  // exact.
  if (length > std::numeric_limits<std::uint32_t>::max() || (!text && length > 0)) return false;

  using Key = SoundInfoChunkProperty;
  data->setSoundInfoString(&Key::name, info.name);
  data->setSoundInfoString(&Key::vendor, info.vendor);
  data->setSoundInfoString(&Key::deviceType, info.deviceType);
  for (const std::string& entry : info.bankChain) {
    // The chain ends at its first empty entry: {"A", "", "B"} adds only "A". The check above
    // guarantees that at least one entry is added.
    if (entry.empty()) break;
    data->addBankChain(entry);
  }
  if (!author.empty()) data->setSoundInfoString(&Key::author, author);
  if (!comment.empty()) data->setSoundInfoString(&Key::comment, comment);
  for (NKS_NamePair& type : types) {
    if (type.second.empty())
      data->addType(std::move(type.first));
    else
      data->addType(std::move(type.first), std::move(type.second));
  }
  for (std::string& mode : modes) data->addMode(std::move(mode));
  data->setPluginState(text, std::uint32_t(length));
  return true;
}
