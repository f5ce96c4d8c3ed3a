#include "AM_ShortNames.h"

#include <map>

#include "AM_FieldText.h"

namespace AM_Formats {

namespace {

std::string cut(std::string_view text, std::size_t maxBytes) {
  return std::string(text.substr(0, AM_STD::utf8CutLength(text, maxBytes)));
}

bool isLowerVowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// Without blanks, and without the lower-case vowels that follow a word's first letter.
std::string squeezed(std::string_view name) {
  std::string out;
  bool wordStart = true;
  for (const char c : name) {
    if (c == ' ' || c == '\t') {
      wordStart = true;
      continue;
    }
    if (wordStart || !isLowerVowel(c)) out += c;
    wordStart = false;
  }
  return out;
}

// The positions of texts that another text equals.
std::vector<bool> alike(const std::vector<std::string>& texts) {
  std::map<std::string, int> counts;
  for (const auto& t : texts) ++counts[t];
  std::vector<bool> out;
  for (const auto& t : texts) out.push_back(counts[t] > 1);
  return out;
}

bool anyAlike(const std::vector<bool>& flags) {
  for (const bool f : flags)
    if (f) return true;
  return false;
}

}  // namespace

std::vector<std::string> distinctShortNames(const std::vector<std::string_view>& names,
                                            std::size_t maxBytes) {
  std::vector<std::string> texts;
  for (const auto name : names) texts.push_back(cut(name, maxBytes));
  std::vector<bool> clash = alike(texts);
  if (!anyAlike(clash)) return texts;
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (clash[i]) texts[i] = cut(squeezed(names[i]), maxBytes);
  // The position in the list tells the rest apart; a text that still equals another (one made
  // so equalling a name kept as it is) takes the next free number.
  for (int round = 0; anyAlike(clash = alike(texts)) && round < 4; ++round) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (!clash[i]) continue;
      const std::string number = std::to_string(i + std::size_t(round) * texts.size());
      const std::size_t room = maxBytes > number.size() ? maxBytes - number.size() : 0;
      texts[i] = cut(squeezed(names[i]), room) + number;
    }
  }
  return texts;
}

}  // namespace AM_Formats
