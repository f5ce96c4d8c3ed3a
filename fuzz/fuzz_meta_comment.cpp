// Fuzzes the meta-comment parser: any bytes, with every combination of the delegate's two
// answers. Every text the parser reports must lie inside the parsed bytes, the encoding code must
// be one of the three, and a refused text without header must have reported nothing; the
// collecting delegate runs over the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "AM_Parser.h"
#include "PresetMetaData.h"

namespace {

class CheckingDelegate final : public AM_Parser::Delegate {
 public:
  CheckingDelegate(std::string_view text, bool categories, bool header)
      : mText(text), mCategories(categories), mHeader(header) {}

  void setFavouriteCount(int count) override {
    if (count < 0) std::abort();
    ++calls;
  }
  void beginKey(std::string_view key) override { inside(key), ++calls; }
  void setCategory(std::string_view key, std::string_view category,
                   std::optional<std::string_view> alternative) override {
    inside(key), inside(category), inside(alternative), ++calls;
  }
  void addValue(std::string_view key, std::string_view category, std::string_view value,
                std::optional<std::string_view> alternative, int encoding) override {
    inside(key), inside(category), inside(value), inside(alternative), ++calls;
    if (encoding != 0 && encoding != 2 && encoding != 3) std::abort();
  }
  bool finish() override { return ++calls, true; }
  bool valuesAreCategories() override { return mCategories; }
  bool requiresMetaHeader() override { return mHeader; }
  void setDisplaysGroups(bool) override { ++calls; }

  int calls = 0;

 private:
  // A view must be empty or lie within the parsed bytes.
  void inside(std::string_view view) const {
    if (view.empty()) return;
    if (view.data() < mText.data() || view.data() + view.size() > mText.data() + mText.size())
      std::abort();
  }
  void inside(std::optional<std::string_view> view) const {
    if (view) inside(*view);
  }

  std::string_view mText;
  bool mCategories;
  bool mHeader;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (int answers = 0; answers < 4; ++answers) {
    CheckingDelegate delegate(text, answers & 1, answers & 2);
    const bool read = AM_Parser::parseMetaComment(text, delegate);
    const bool header = text.substr(0, 7) == "/*@meta" || text.substr(0, 7) == "/*@Meta";
    if ((answers & 2) && !header && (read || delegate.calls != 0)) std::abort();
  }
  PresetMetaData meta;
  AM_Parser::MetaDelegate collecting(&meta);
  AM_Parser::parseMetaComment(text, collecting);
  if (meta.author.size() > size || meta.description.size() > size) std::abort();
  return 0;
}
