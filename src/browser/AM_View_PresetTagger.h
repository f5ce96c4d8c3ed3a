#pragma once
// AM_View_PresetTagger ("PresetTagger"): a grid of cells, one per tag of one tag group, that
// switches the current preset's tags on and off with a click. Bound to one of the core's meta
// texts, it shows that text's tags as selected:
//
//   CONTROL type='PresetTagger' name='CatTagger' parent='TagPane'
//   PARAMETER control='CatTagger' port='meta text' module='PCore' parameter='MetaCat'
//
// "MetaCat" shows "Categories", "MetaF" "Features", "MetaCha" "Character". A group whose
// sub-groups hold several tags is shown in two columns (sub-groups left, the tags of the active
// sub-group right) when the taxonomy displays groups, else as one flat list of all sub-group
// tags. A sub-group's first tag stands for the whole sub-group; a group of mode 1 keeps its tags
// in opposite pairs (an even ID and the next), one of a pair at a time.
//
// A click goes to the "Presets" list's library at once; the list rewrites the preset file's meta
// comment and the meta text, whose new value then comes back through the port. Without a current
// preset only the shown selection changes, until the next value arrives.
//
// Thread: [editor].
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AM_ControlTraits.h"
#include "AM_View_FontControl.h"

class ModulePresetList;
namespace AM_Tags {
class Description;
struct TagGroup;
}  // namespace AM_Tags

class AM_View_PresetTagger : public AM_View_FontControl {
 public:
  static const AM_ControlTraits kTraits;

  // Colour slots.
  enum : std::int32_t { kBackground = 0, kBorder, kText, kBackSelect, kTextSelect };

  AM_View_PresetTagger(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_PresetTagger() override;

  // Chooses the group by its exact name ("" none) and the display mode. Nothing changes without
  // a "Presets" list with a library.
  virtual void setTagGroup(const std::string& name);

  // The cell of a column (0 left, 1 the active sub-group's tags) and index, snapped down to
  // multiples of 0.05 px.
  AM_Rect cellRect(std::int32_t column, std::int32_t index) const;
  // The tag a left cell stands for; -1 for none (no group, an empty sub-group, out of range).
  std::int64_t cellTagID(std::int32_t index) const;
  std::string cellLabel(std::int32_t index) const;
  // The name of the sub-group's tag row + 1; empty when it has none.
  std::string subTagLabel(std::int32_t subGroup, std::int32_t row) const;
  // Takes the tag out of the selection and queues "Tag could not be set.".
  void warnCategoryLimit(std::int64_t tagID);
  // The number of left cells (0 without a group).
  std::int32_t cellCount() const;

  bool hasGroup() const { return mGroupID.has_value(); }
  bool groupedMode() const { return mGroupedMode; }
  bool flatMode() const { return !mFlatTags.empty(); }
  std::int32_t rows() const { return mRows; }
  std::int32_t activeSubGroup() const { return mActiveSubGroup; }
  const std::vector<std::int64_t>& selectedTags() const { return mSelectedTags; }

  // --- AM_ViewControl ------------------------------------------------------------------------
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void setParameterValue(std::int32_t port, void* value) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void draw(AM_Context* context) override;
  void setVisible(bool visible, std::uint32_t layerMask, bool withSiblings) override;

 protected:
  std::int32_t ownPropertyCount() const override { return kOwnProperties; }
  AM_View_Property* ownPropertyAt(std::int32_t index) override;

 private:
  static constexpr std::int32_t kOwnProperties = 2;

  ModulePresetList* presetList() const;
  // The taxonomy of the "Presets" list's library while it is loaded; null otherwise.
  const AM_Tags::Description* taxonomy() const;
  // The group shown, looked up anew each time (the taxonomy may be reloaded).
  const AM_Tags::TagGroup* group() const;
  std::vector<const AM_Tags::TagGroup*> subGroups() const;
  // S: the group's own tag count when it has tags, else its sub-group count.
  std::int32_t ownCellCount() const;
  // The tags of the active sub-group (none when inactive or out of range).
  const AM_Tags::TagGroup* activeSubGroupRecord() const;
  bool isTagSelected(std::int64_t tagID) const;
  bool takeOut(std::int64_t tagID);
  void sortSelection();
  // Library actions on the current preset (none: nothing).
  std::optional<std::int64_t> currentPreset() const;
  void addTag(std::int64_t tagID);
  void fullyRemoveTag(std::int64_t tagID);
  void removeTag(std::int64_t tagID);
  void clickLeftCell(std::int32_t index);
  void clickRightCell(std::int32_t row);

  float mArrowWidth = 20.0f;
  std::int32_t mRows = 10;
  std::optional<std::int64_t> mGroupID;
  bool mGroupedMode = false;
  std::int32_t mActiveSubGroup = -1;
  std::vector<std::int64_t> mFlatTags;
  std::vector<std::int64_t> mSelectedTags;
  AM_View_Property mProperties[kOwnProperties];
};
