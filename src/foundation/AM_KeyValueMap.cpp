/*
 * Keeps text pairs in a sorted map and turns them into one line of text and back. Writing escapes
 * each key and value before the separators are added; reading splits at unescaped separators first
 * and unescapes the pieces afterwards, so separators inside the data stay data. Parsed entries go
 * through the same insertion as direct calls, so both obey the same checks.
 */
#include "AM_KeyValueMap.h"

#include <algorithm>

#include "AM_DebugLog.h"

namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  // Continuing behind the inserted text is what ends the loop: in "\:" the ":" would otherwise be
  // found and escaped again forever.
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

std::string escape(std::string_view text) {
  std::string out(text);
  replaceAll(out, ">", "\\>");
  replaceAll(out, ":", "\\:");
  return out;
}

std::string unescape(std::string_view text) {
  std::string out(text);
  replaceAll(out, "\\>", ">");
  replaceAll(out, "\\:", ":");
  return out;
}

// The first separator that is not preceded by a backslash, searched from index 1 on.
std::size_t findUnescaped(std::string_view text, char separator) {
  // Index 0 has no predecessor to test, so an entry such as ">x" counts as having no arrow.
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == separator && text[i - 1] != '\\') return i;
  }
  return std::string_view::npos;
}

}  // namespace

AM_KeyValueMap::AM_KeyValueMap(std::int32_t maxEntries) : mMaxEntries(maxEntries) {}

void AM_KeyValueMap::set(std::string_view key, std::string_view value) {
  if (key.empty()) {
    AM_STD::debugPrintf("error: key or value is empty!");
    return;
  }
  // Looked up before the limit check, so a full map still accepts new values for its existing
  // keys.
  const auto found = mEntries.find(key);
  if (found != mEntries.end()) {
    found->second.assign(value);
    return;
  }
  if (std::int64_t(mEntries.size()) + 1 > mMaxEntries) {
    AM_STD::debugPrintf("can't add new entry. max size of %d entries reached.", mMaxEntries);
    return;
  }
  mEntries.emplace(std::string(key), std::string(value));
}

std::string AM_KeyValueMap::get(std::string_view key) const {
  const auto found = mEntries.find(key);
  return found == mEntries.end() ? std::string() : found->second;
}

bool AM_KeyValueMap::contains(std::string_view key) const {
  return mEntries.find(key) != mEntries.end();
}

void AM_KeyValueMap::remove(std::string_view key) {
  const auto found = mEntries.find(key);
  if (found != mEntries.end()) mEntries.erase(found);
}

bool AM_KeyValueMap::hasValue(std::string_view value) const {
  return std::any_of(mEntries.begin(), mEntries.end(),
                     [&](const auto& entry) { return entry.second == value; });
}

std::vector<std::string> AM_KeyValueMap::getKeys() const {
  std::vector<std::string> keys;
  keys.reserve(mEntries.size());
  for (const auto& entry : mEntries) keys.push_back(entry.first);
  return keys;
}

std::string AM_KeyValueMap::toString() const {
  std::string out;
  bool first = true;
  for (const auto& [key, value] : mEntries) {
    if (!first) out.push_back(':');
    first = false;
    out += escape(key);
    out.push_back('>');
    out += escape(value);
  }
  return out;
}

// For "a>1:b>2" the colon at 3 yields "a>1", and the remaining "b>2" is read after the loop. A
// final ":" adds no entry, and of duplicate keys the last one wins.
void AM_KeyValueMap::fromString(std::string_view text) {
  mEntries.clear();
  std::string_view rest = text;
  for (std::size_t colon = findUnescaped(rest, ':'); colon != std::string_view::npos;
       colon = findUnescaped(rest, ':')) {
    readEntry(rest.substr(0, colon));
    rest.remove_prefix(colon + 1);
    if (rest.empty()) return;
  }
  if (!rest.empty()) readEntry(rest);
}

void AM_KeyValueMap::readEntry(std::string_view entry) {
  // In "a\>b>c" the arrow is at 4, giving key "a>b" and value "c".
  const std::size_t arrow = findUnescaped(entry, '>');
  if (arrow == std::string_view::npos) {
    AM_STD::debugPrintf("parser error: can't find '>' in string %s", entry);
    return;
  }
  set(unescape(entry.substr(0, arrow)), unescape(entry.substr(arrow + 1)));
}
