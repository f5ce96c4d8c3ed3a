/*
 * Reads the product names and mark numbers out of a favourites file without building the whole
 * JSON document. readFavouritesFileInfo checks the size, opens the file and lets the parser feed
 * HeaderReader, which tracks the depth and the last top-level key to tell wanted values from the
 * rest. fill then turns what was gathered into the info or throws, and a failure ends up as text
 * in info.error.
 */
#include "AM_FavouritesFile.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "AM_FileView.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetVocabulary.h"

namespace {

constexpr int kHighestMark = 99;

// What a member of the top level held.
enum class Member { Missing, Text, Other };

// Reads the top level of a favourites file as a stream of parse events: the three product
// names as texts, and the member names (or, for a list, the element count) of
// "tag-category-fav". Nothing else is kept, however large the file.
class HeaderReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit HeaderReader(bool withMarks) : mWithMarks(withMarks) {}

  bool null() override { return scalar(true); }
  bool boolean(bool) override { return scalar(false); }
  bool number_integer(number_integer_t) override { return scalar(false); }
  bool number_unsigned(number_unsigned_t) override { return scalar(false); }
  bool number_float(number_float_t, const string_t&) override { return scalar(false); }
  bool binary(binary_t&) override { return scalar(false); }
  // Only a text directly in the root object, at depth 1, can be a product name; a text elsewhere
  // counts like another scalar, for instance as an element of a marks list.
  bool string(string_t& text) override {
    if (mDepth != 1) return scalar(false);
    setMember(Member::Text, text);
    return true;
  }
  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    if (mDepth == 1) {
      mKey = name;
      // Without marks the three names are all that is wanted.
      if (!mWithMarks && mMembers[0].state == Member::Text && mMembers[1].state == Member::Text &&
          mMembers[2].state == Member::Text) {
        // Returning false ends the parse without a parse_error call. In an exported file, whose
        // keys are sorted, this happens at the marks member after sub_product, so the lists are
        // not read. Syntax errors further on go unnoticed.
        mStoppedEarly = true;
        return false;
      }
    } else if (mDepth == 2 && mInMarks && mMarksAreObject) {
      mMarkNames.insert(name);
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    mError = e.what();
    return false;
  }

  // The result, as the reading of a whole document gives it.
  void fill(FavouritesFileInfo& info) const {
    if (!mStoppedEarly && mError) throw std::runtime_error(*mError);
    if (!mRootIsObject && !mRootIsNull) throw std::runtime_error("the document is no object");
    std::string* fields[] = {&info.manufacturer, &info.mainProduct, &info.subProduct};
    for (std::size_t i = 0; i < 3; ++i) {
      const MemberState& member = mMembers[i];
      if (member.state == Member::Missing)
        throw std::runtime_error(std::string("no member ") + kNames[i]);
      if (member.state == Member::Other)
        throw std::runtime_error(std::string("member ") + kNames[i] + " is no text");
      *fields[i] = member.text;
    }
    // Object names come in text order, so "Favourite 10" yields 10 before "Favourite 2" yields 2,
    // and unknown names yield -1. List elements are named by index, and "0" or "1" is no mark
    // name, so each gives -1.
    if (mMarksAreObject)
      for (const std::string& name : mMarkNames) info.marks.push_back(favouriteMarkOfName(name));
    else
      for (std::size_t i = 0; i < mMarkElements; ++i)
        info.marks.push_back(favouriteMarkOfName(std::to_string(i)));
  }

 private:
  struct MemberState {
    Member state = Member::Missing;
    std::string text;
  };
  static constexpr const char* kNames[] = {"manufacturer", "main_product", "sub_product"};

  bool scalar(bool isNull) {
    if (mDepth == 0) {
      mRootIsNull = isNull;
    } else if (mDepth == 1) {
      setMember(Member::Other, {});
    } else if (mDepth == 2 && mInMarks && !mMarksAreObject) {
      ++mMarkElements;
    }
    return true;
  }
  // A value of the member named last at the top level (a later duplicate replaces it).
  void setMember(Member state, const std::string& text) {
    for (std::size_t i = 0; i < 3; ++i)
      if (mKey == kNames[i]) mMembers[i] = {state, text};
  }
  // A container is judged by the depth it stands in, before the increment: 0 is the root, 1 a
  // top-level member, 2 something inside that member. A nested container in a marks list counts as
  // one element; its contents lie deeper and are passed over.
  bool open(bool object) {
    if (mDepth == 0) {
      mRootIsObject = object;
    } else if (mDepth == 1) {
      setMember(Member::Other, {});
      if (mKey == AM_PresetVocabulary::kTagCategoryFavKey) {
        mInMarks = true;
        mMarksAreObject = object;
        mMarkNames.clear();
        mMarkElements = 0;
      }
    } else if (mDepth == 2 && mInMarks && !mMarksAreObject) {
      ++mMarkElements;
    }
    ++mDepth;
    return true;
  }
  bool close() {
    if (--mDepth == 1) mInMarks = false;
    return true;
  }

  bool mWithMarks;
  std::size_t mDepth = 0;
  bool mRootIsObject = false;
  bool mRootIsNull = false;
  std::string mKey;
  MemberState mMembers[3];
  bool mInMarks = false;
  bool mMarksAreObject = false;
  std::set<std::string> mMarkNames;  // in name order, each once, as a JSON object holds them
  std::size_t mMarkElements = 0;
  bool mStoppedEarly = false;
  std::optional<std::string> mError;
};

}  // namespace

std::optional<std::string> favouritesFileTooLarge(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // A size that cannot be read is not reported here; the callers go on to open the file, and a
  // failure there gives the message.
  if (error || size <= kMaxFavouritesFileBytes) return std::nullopt;
  return fmt::format("the file has {} bytes; at most {} are read", size, kMaxFavouritesFileBytes);
}

std::string favouritesReadError(const std::filesystem::path& path, std::string_view reason) {
  return fmt::format("Error reading favourites file {} - {}", AM_Presets::narrowPath(path), reason);
}

// "Junk" is 0, and a name without a number from 1 to 99 gives -1. "Favourite 3" has 11 characters
// and passes the length check, substr(10) leaves "3" and the result is 3; "Favourite 0" and
// "Favourite 100" give -1. The length check also keeps substr(10) within the text.
int favouriteMarkOfName(std::string_view name) {
  if (name == "Junk") return 0;
  if (!name.starts_with("Favourite") || name.size() < 11) return -1;
  std::string_view rest = name.substr(10);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  int number = 0;
  for (const char c : rest) {
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
    if (number > kHighestMark) return -1;  // also keeps long digit runs from overflowing
  }
  return number >= 1 ? number : -1;
}

FavouritesFileInfo readFavouritesFileInfo(const std::filesystem::path& path, bool withMarks) {
  FavouritesFileInfo info;
  try {
    if (const std::optional<std::string> tooLarge = favouritesFileTooLarge(path))
      throw std::runtime_error(*tooLarge);
    const AM_FileView view = AM_FileView::open(path);
    if (!view) throw std::runtime_error("the file cannot be read");
    HeaderReader reader(withMarks);
    nlohmann::json::sax_parse(view.data(), view.data() + view.size(), &reader);
    // fill assigns the names one by one and throws at the first bad one, so info may be partly
    // filled when its error is set.
    reader.fill(info);
  } catch (const std::exception& e) {
    info.error = fmt::format("Error scanning favourites file {} - {}", AM_Presets::narrowPath(path),
                             e.what());
  }
  return info;
}
