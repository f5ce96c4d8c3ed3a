#pragma once
// The reader of the meta comment at the head of a text preset, and of the tag-list file that
// uses the same key/value syntax without the comment header. One pass over the bytes reports
// keys, categories and values to a delegate; the parser keeps no state between calls.
//
//   PresetMetaData meta;
//   AM_Parser::MetaDelegate delegate(&meta);
//   AM_Parser::parseMetaComment(std::string_view(view.data(), view.size()), delegate);
//
// The syntax, as the writer emits it:
//   /*@Meta
//
//   Bank:
//   'Factory'
//
//   Categories:
//   'Bass:Sub, Lead:Mono'
//
//   */
// "/*@meta" (lower-case m) marks older comments whose values are Windows-1252 (encoding code
// 2), "/*@Meta" UTF-8 (code 3); a text without header (code 0) is read only by a delegate that
// does not require one. A key ends at its colon. "Author", "Description", "Usage" and "Bank"
// take one quoted value, taken literally; "Categories" and "CategoriesHidden" a list of
// entries grouped under categories written as a name and a colon; "Favourites" a decimal
// number; any other key a list of comma-separated values. A single quote opens or closes a
// value only at a line boundary (a line break before or after it, or the end of the text).
// Keys and unquoted entries are trimmed to their first and last ASCII letter or digit; an
// entry "name/alternatives" carries alternative names; two slashes start a comment to the end
// of the line. An asterisk-slash pair ends the comment (with a header) or refuses the text
// (without one). Escape sequences stay in the reported values; the receivers undo them.
//
// Thread: [any]; a parse runs on the caller's thread and calls the delegate there. Cost is
// linear in the text.
#include <optional>
#include <string_view>

struct PresetMetaData;

namespace AM_Parser {

// Encoding codes passed with each value.
inline constexpr int kEncodingNone = 0;         // no header: values taken unchanged
inline constexpr int kEncodingWindows1252 = 2;  // "/*@meta"
inline constexpr int kEncodingUtf8 = 3;         // "/*@Meta"

// What the parser reports to. Every text argument is a view into the parsed text, valid for the
// call only; an empty category stands for none; the alternative is absent when the entry had
// no slash and present (maybe empty) when it had one. The calls a delegate may not care about
// do nothing by default.
class Delegate {
 public:
  virtual ~Delegate() = default;
  // The number after the key "Favourites".
  virtual void setFavouriteCount(int /*count*/) {}
  // A key ended at its colon ("CategoriesHidden" is reported as "Categories").
  virtual void beginKey(std::string_view /*key*/) {}
  // A new category inside a category list.
  virtual void setCategory(std::string_view /*key*/, std::string_view /*category*/,
                           std::optional<std::string_view> /*alternative*/) {}
  // One value.
  virtual void addValue(std::string_view key, std::string_view category, std::string_view value,
                        std::optional<std::string_view> alternative, int encoding) = 0;
  // The comment (or text) has ended. The parser ignores the answer.
  virtual bool finish() { return true; }
  // Asked in category lists: true makes an entry without a category its own category, and a
  // comma end the category.
  virtual bool valuesAreCategories() = 0;
  // Asked once before parsing: true refuses a text without header.
  virtual bool requiresMetaHeader() = 0;
  // Called with false for the key "CategoriesHidden".
  virtual void setDisplaysGroups(bool /*displaysGroups*/) {}
  // The count seen by setFavouriteCount, for delegates that keep it; the parser never asks.
  virtual std::optional<int> favouriteCount() const { return std::nullopt; }
};

// Parses the text and reports to the delegate. True when the comment (or text) was read to its
// end: the asterisk-slash pair after a header, or the end of the text. False, after no call but
// requiresMetaHeader, when a required header is missing; false, with the calls made so far, when
// a text without header holds an asterisk-slash pair. Exceptions of the delegate pass through.
bool parseMetaComment(std::string_view text, Delegate& delegate);

// Collects the four text fields into a PresetMetaData record as raw bytes (no unescaping, no
// conversion); every other key is ignored.
class MetaDelegate final : public Delegate {
 public:
  explicit MetaDelegate(PresetMetaData* meta) : mMeta(meta) {}
  void addValue(std::string_view key, std::string_view category, std::string_view value,
                std::optional<std::string_view> alternative, int encoding) override;
  bool valuesAreCategories() override { return true; }
  bool requiresMetaHeader() override { return true; }

 private:
  PresetMetaData* mMeta;
};

}  // namespace AM_Parser
