/*
 * Binds the shared tag-pane look to named, ranged properties and pushes the stored values onto
 * section headers and tag buttons, so a changed property reaches a control only when a style
 * method runs again.
 */
#include "AM_TagListLook.h"

#include "AM_StateButton.h"
#include "AM_View_Header.h"

namespace {

// The integer properties index these tables from 0 to 2, so an alignment of 1 reads "center"; a
// new entry needs the maximum and the count below raised too.
const char kAlignNames[3][32] = {"left", "center", "right"};
const char kTriangleNames[3][32] = {"none", "left", "right"};

}  // namespace

// Each property keeps the address of its field, so this object must outlive the filled array and
// stay in place. The array needs kPropertyCount free slots from p on.
AM_View_Property* AM_TagListLook::fillProperties(AM_View_Property* p) {
  using P = AM_View_Property;
  *p++ = P::makeFloat("layout line height", &lineHeight, 0, 99, 16, 1);
  *p++ = P::makeFloat("tag item spacing", &itemSpacing, 0, 99, 4, 1);
  *p++ = P::makeFloat("tag item height", &itemHeight, 0, 99, 14, 1);
  *p++ = P::makeFloat("tag text marginH", &textMarginH, 0, 99, 2, 1);
  *p++ = P::makeFloat("tag text marginV", &textMarginV, 0, 99, 2, 1);
  *p++ = P::makeFloat("tag font size", &tagFontSize, 0, 99, 2, 1);
  *p++ = P::makeFloat("tag font v offset", &tagFontVOffset, -50, 50, -2, 1);
  *p++ = P::makeFloat("tag separator line size", &separatorLineSize, 0, 99, 1, 1);
  *p++ = P::makeInt("tag separator line align", &separatorLineAlign, 0, 2, 0, kAlignNames, 3);
  *p++ = P::makeInt("header alignment", &headerAlignment, 0, 2, 0, kAlignNames, 3);
  *p++ =
      P::makeInt("header triangle position", &headerTrianglePosition, 0, 2, 0, kTriangleNames, 3);
  *p++ = P::makeFloat("header font size", &headerFontSize, 0, 99, 10, 1);
  *p++ = P::makeFloat("header font v offset", &headerFontVOffset, -50, 50, -2, 1);
  *p++ = P::makeFloat("header line size", &headerLineSize, 0, 99, 1, 1);
  return p;
}

void AM_TagListLook::styleHeader(AM_View_Header* header) const {
  header->setAlignment(headerAlignment);
  header->setTrianglePosition(headerTrianglePosition);
  header->setFontSize(headerFontSize);
  header->setVOffset(headerFontVOffset);
  header->setRowHeight(lineHeight);
}

void AM_TagListLook::styleTagCaption(AM_StateButton::Control* button) const {
  button->captionInsetH = textMarginH;
  button->captionInsetV = textMarginV;
  button->setVOffset(tagFontVOffset);
  button->setFontSize(tagFontSize);
}
