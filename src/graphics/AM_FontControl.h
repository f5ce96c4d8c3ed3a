#pragma once
// AM_FontControl: the font part of every text-showing control: font, size, horizontal and
// vertical alignment and vertical offset of its text, read from the editor's "Font" preferences
// and the GUI description, written back as a PROPERTY line, and offered as "Font" and
// "Font Size" submenus of the design-mode edit menu. The control framework's base class derives
// from AM_GuiObject here; the view layer's control base slots in between and calls the hooks
// (readProperty, writeSetupLinks, addContextMenuItems, performMenuCommand).
//
//   AM_FontControl label(&viewManager, {10, 10, 80, 14});   // size 9, offset -2, centred
//   label.readProperty("font", 0, "Vera");                   // from the font list
//   context.setFont(label.font());
//   context.setFontSize(label.getFontSize());
//
// The font list (AM_FontList) is built from the editor's fonts folder by the first font control
// of the process and deleted by the last; controls hold plain pointers into it.
//
// Look properties: "FontSize" (7 .. 100, default 9), "FontVOffset" (-20 .. 20, default -2),
// "FontAlignment" and "FontVAlignment" (0 .. 2, default 1; "left" "center" "right" and "top"
// "center" "bottom").
//
// Thread: [editor].
#include <cstdint>
#include <string>

#include "AM_GraphicsTypes.h"
#include "AM_GuiObject.h"
#include "iView_PropertyInterface.h"

class AM_Font;

// The context-menu model a control fills (the view manager's menu implements it).
class AM_IMenuBuilder {
 public:
  static constexpr std::uint32_t kSubmenuFlag = 1u << 16;
  static constexpr std::uint32_t kCheckedFlag = 0x40000;

  virtual ~AM_IMenuBuilder() = default;
  // A submenu below the parent (0: the top level); answers its number.
  virtual std::int32_t addSubmenu(std::int32_t parent, const char* text) = 0;
  // An item of the submenu; flags hold the checked bit.
  virtual void addMenuItem(std::int32_t submenu, std::int32_t commandId, const char* text,
                           std::uint32_t flags, void* data) = 0;
  // Shows the menu of a control that started its own.
  virtual void show() {}
};

class AM_FontControl : public AM_GuiObject {
 public:
  static constexpr std::int32_t kAlignLeft = 0;
  static constexpr std::int32_t kAlignCenter = 1;
  static constexpr std::int32_t kAlignRight = 2;
  static constexpr std::int32_t kSizeCount = 15;
  static constexpr float kMenuSizes[kSizeCount] = {6,  7,  8,  9,  10, 11, 12, 13,
                                                   14, 18, 22, 28, 36, 48, 72};
  // Command ids of the two submenus: a font item is kFontCommand + its index in the list (data:
  // the font), a size item kSizeCommand + its index in kMenuSizes.
  static constexpr std::int32_t kFontCommand = 0x5000;
  static constexpr std::int32_t kSizeCommand = 0x6000;
  static constexpr std::int32_t kOpenCommand = 0x4fff;

  // The four settings from the "Font" preferences of the editor (stored with their defaults when
  // missing); the first control of the process builds the font list from the editor's fonts
  // folder.
  AM_FontControl(AM_IGraphicsRegistry* viewManager, const AM_Rect& bounds);
  // The same for the font part of a control that already took its instance number from the
  // registry (a control has one number, shown in its name).
  AM_FontControl(AM_IGraphicsRegistry* viewManager, const AM_Rect& bounds,
                 std::int32_t instanceNumber);
  // The last control of the process deletes the font list.
  ~AM_FontControl() override;

  virtual void setFont(AM_Font* font) { mFont = font; }
  virtual void setFontSize(float size) { mFontSize = size; }
  virtual float getFontSize() const { return mFontSize; }
  virtual void setAlignment(std::int32_t alignment) { mAlignment = alignment; }
  virtual void setVAlignment(std::int32_t alignment) { mVAlignment = alignment; }
  virtual void setVOffset(float offset) { mVOffset = offset; }
  AM_Font* font() const { return mFont; }
  std::int32_t alignment() const { return mAlignment; }
  std::int32_t vAlignment() const { return mVAlignment; }
  float vOffset() const { return mVOffset; }
  const AM_Rect& bounds() const { return mBounds; }

  // Appends "\nPROPERTY control='<name>' name='font' id='0' value='<font>'" when a font is set.
  virtual void writeSetupLinks(std::string* out);
  // "font": the font of that name from the list (the first font for an empty value); no font
  // logs "<control> - Font unavailable: <value>".
  virtual void readProperty(const char* name, std::int32_t id, const char* value);
  // Alignments, size and offset to the other control, which also gets this font.
  virtual void copyFontSettings(AM_FontControl& other);
  // With ownMenu an item named after the control opens a menu of its own; then the "Font"
  // submenu (one item per font, the control's checked) and "Font Size" ("6px" .. "72px", the
  // control's size checked).
  virtual void addContextMenuItems(AM_IMenuBuilder& menu, bool ownMenu);
  // A font or size item of this control's menu: applied and repainted; true when handled.
  virtual bool performMenuCommand(std::int32_t commandId, void* data);
  // Asks for the control to be drawn again (the control base does).
  virtual void repaint() { ++mRepaints; }
  std::int32_t repaintRequests() const { return mRepaints; }

  std::int32_t propertyCount() const override { return kPropertyCount; }
  AM_View_Property* propertyAt(std::int32_t index) override;

  // Font controls alive in the process.
  static std::int32_t livingControls();
  // The option names of "FontAlignment" and "FontVAlignment" (every text control shows and
  // writes its alignments by these).
  static const char (*alignmentNames())[32];
  static const char (*vAlignmentNames())[32];

 private:
  static constexpr std::int32_t kPropertyCount = 4;

  AM_Font* mFont = nullptr;  // not owned: an entry of the font list
  std::int32_t mAlignment = kAlignCenter;
  std::int32_t mVAlignment = kAlignCenter;
  float mFontSize = 9.0f;
  float mVOffset = -2.0f;
  AM_Rect mBounds;
  std::int32_t mRepaints = 0;
  AM_View_Property mProperties[kPropertyCount];
};
