#pragma once
// AM_TagListLook: the look the browser's two tag panes share, the tag filter and the preset
// inspector: the row height, the tag buttons' spacing, height, margins and font, the separator
// line, and the section headers' alignment, triangle, font and line. Both panes offer it as their
// first look properties, under the same names, ranges and defaults, so a GUI description styles
// either pane with the same lines.
//
//   AM_View_Property* p = mLook.fillProperties(mProperties);   // then the pane's own
//   mLook.styleHeader(header);                                  // each section header
//   mLook.styleTagCaption(button);                              // each tag button
//
// Thread: [editor].
#include <cstdint>

#include "iView_PropertyInterface.h"

class AM_View_Header;
namespace AM_StateButton {
class Control;
}

struct AM_TagListLook {
  static constexpr std::int32_t kPropertyCount = 14;

  float lineHeight = 16.0f;
  float itemSpacing = 4.0f;
  float itemHeight = 14.0f;
  float textMarginH = 2.0f;
  float textMarginV = 2.0f;
  float tagFontSize = 9.0f;
  float tagFontVOffset = -2.0f;
  float separatorLineSize = 1.0f;
  std::int32_t separatorLineAlign = 0;
  std::int32_t headerAlignment = 0;
  std::int32_t headerTrianglePosition = 0;
  float headerFontSize = 10.0f;
  float headerFontVOffset = -2.0f;
  float headerLineSize = 1.0f;

  // Writes the kPropertyCount properties over these fields from out on; answers the slot after.
  AM_View_Property* fillProperties(AM_View_Property* out);
  // A section header's alignment, triangle position, font size and offset, and row height.
  void styleHeader(AM_View_Header* header) const;
  // A tag button's caption margins, font offset and size.
  void styleTagCaption(AM_StateButton::Control* button) const;
};
