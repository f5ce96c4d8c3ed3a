#pragma once
// AM_TagFilterSelection: what the browser frame (AM_View_PresetBrowser) reads and writes of the
// tag filter pane it finds among its children: the two selections (tags included one by one,
// groups included as a whole) and the delegate told when the user changes them. The tag filter
// control implements it; a frame whose "_TagFilterView" child does not is a frame without a tag
// filter.
//
//   if (auto* filter = dynamic_cast<AM_TagFilterSelection*>(child)) {
//     filter->setSelectionListener(frame);
//     filter->setSelections({10004}, {});   // redraws
//   }
//
// Thread: [editor].
#include <cstdint>
#include <vector>

// Told when the user changes the filter's selections (each sorted ascending).
class AM_TagFilterDelegate {
 public:
  virtual ~AM_TagFilterDelegate() = default;
  virtual void tagFilterChanged(const std::vector<std::int64_t>& selectedTags,
                                const std::vector<std::int64_t>& selectedSubGroups) = 0;
};

class AM_TagFilterSelection {
 public:
  virtual ~AM_TagFilterSelection() = default;
  virtual std::vector<std::int64_t> includedTags() const = 0;
  virtual std::vector<std::int64_t> allInGroupGroups() const = 0;
  // Replaces both selections (empty lists clear them) and redraws; tells no listener.
  virtual void setSelections(const std::vector<std::int64_t>& includedTags,
                             const std::vector<std::int64_t>& allInGroup) = 0;
  // Not owned; null: nobody listens.
  virtual void setSelectionListener(AM_TagFilterDelegate* listener) = 0;
};
