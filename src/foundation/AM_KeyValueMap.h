#pragma once
// AM_KeyValueMap: an ordered map from text keys to text values with a fixed maximum number of
// entries and a one-line text form, so that the whole map can travel as the value of a single
// text parameter or property (the editor's shared wire-colour map, 128 entries, is one).
//
// Text form: the entries in byte-wise key order as key ">" value, joined by ":"; inside keys and
// values every ">" is written "\>" and every ":" "\:" (backslashes themselves are not escaped,
// so a key or value ending in a backslash does not survive the round trip). An empty map is the
// empty text.
//
//   AM_KeyValueMap colours(128);
//   colours.set("osc1.out", "3");
//   param.setText(colours.toString());  ...  colours.fromString(param.text());
//
// Thread: not synchronised; a map belongs to one thread at a time.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class AM_KeyValueMap {
 public:
  explicit AM_KeyValueMap(std::int32_t maxEntries);

  // Replaces the value of an existing key; adds a new key only while the map has room, else
  // logs "can't add new entry. max size of %d entries reached." and changes nothing. An empty
  // key is refused with "error: key or value is empty!": its text form could not be read back.
  void set(std::string_view key, std::string_view value);
  // The value under the key, or an empty text.
  std::string get(std::string_view key) const;
  bool contains(std::string_view key) const;
  // Removes the key's entry; nothing when it is absent.
  void remove(std::string_view key);
  // True when any entry's value equals the text exactly.
  bool hasValue(std::string_view value) const;
  // All keys in key order.
  std::vector<std::string> getKeys() const;
  void clear() { mEntries.clear(); }

  std::int32_t size() const { return std::int32_t(mEntries.size()); }
  std::int32_t maxEntries() const { return mMaxEntries; }

  std::string toString() const;
  // Replaces the whole content with the entries read from the text. An entry without an
  // unescaped ">" is logged ("parser error: can't find '>' in string %s") and skipped; the
  // others are still read, each through set (so the entry limit applies).
  void fromString(std::string_view text);

 private:
  void readEntry(std::string_view entry);

  std::map<std::string, std::string, std::less<>> mEntries;
  std::int32_t mMaxEntries;
};
