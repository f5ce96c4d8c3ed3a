#include "PresetListItem.h"

#include "AM_String.h"

const std::u16string& PresetListItem::Data::wideName() const {
  if (!mWideName) mWideName = AM_STD::utf8ToWide(name);
  return *mWideName;
}
