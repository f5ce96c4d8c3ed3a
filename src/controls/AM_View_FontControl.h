#pragma once
// AM_View_FontControl: the base of the controls that draw a text (text fields, headers, value
// and state displays): a control with the font part of the graphics layer (AM_FontControl) built
// in. The font part's four look properties come first in the control's property list, its "font"
// line is written among the second-pass PROPERTY lines and read back, and its "Font" and
// "Font Size" submenus join the control's design menu.
//
//   class AM_View_Clock : public AM_View_FontControl {
//     void draw(AM_Context* c) override {
//       selectFont(c);
//       c->drawText("12:00", mBounds, alignment(), vAlignment() == 1);
//     }
//   };
//
// A change of font or size (menu, property line) calls textLayoutChanged, as a resize and a
// change of the interface scale do: controls that keep a shortened form of their text drop it
// there.
//
// Thread: [editor].
#include <cstdint>
#include <string>

#include "AM_FontControl.h"
#include "AM_ViewControl.h"

struct AM_ViewMenuItem;

class AM_View_FontControl : public AM_ViewControl {
 public:
  static constexpr std::int32_t kFontPropertyCount = 4;

  // The font part reads the editor's "Font" preferences.
  AM_View_FontControl(AM_ViewMan* viewMan, const AM_Rect& bounds);

  AM_Font* font() const { return mFontPart.font(); }
  float getFontSize() const { return mFontPart.getFontSize(); }
  std::int32_t alignment() const { return mFontPart.alignment(); }
  std::int32_t vAlignment() const { return mFontPart.vAlignment(); }
  float vOffset() const { return mFontPart.vOffset(); }
  void setFont(AM_Font* font) { mFontPart.setFont(font); }
  void setFontSize(float size) { mFontPart.setFontSize(size); }
  void setAlignment(std::int32_t alignment) { mFontPart.setAlignment(alignment); }
  void setVAlignment(std::int32_t alignment) { mFontPart.setVAlignment(alignment); }
  void setVOffset(float offset) { mFontPart.setVOffset(offset); }

  // The font part's four, then the class's own (ownPropertyAt).
  std::int32_t propertyCount() const override;
  AM_View_Property* propertyAt(std::int32_t index) override;
  // "font" goes to the font part; other names to readTextProperty.
  void readExtraProperty(const char* name, std::int32_t id, const char* value) override;
  // The base's lines, then the font part's "font" line.
  void outputProperties(std::string* out) override;
  // Message 75 (the interface scale changed) calls textLayoutChanged before the base runs.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void boundsChanged() override;
  // The design menu: the base's design items, the font part's submenus and, for the classes
  // that ask for it, the horizontal alignment items.
  bool buildEditMenu(const AM_Point& point, bool open) override;
  // The alignment and font items; the rest goes to the base.
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;

 protected:
  virtual std::int32_t ownPropertyCount() const { return 0; }
  virtual AM_View_Property* ownPropertyAt(std::int32_t /*index*/) { return nullptr; }
  // The class's own PROPERTY lines after the font part's.
  virtual void readTextProperty(const char* /*name*/, std::int32_t /*id*/, const char* /*value*/) {}
  // Whether the design menu offers "align left", "align center" and "align right".
  virtual bool hasAlignmentMenu() const { return false; }
  // A shortened form of the text may no longer fit.
  virtual void textLayoutChanged() {}

  // The label-style lines that configure a text: "<alignKey>" and "<vAlignKey>" ("%d"),
  // "displayTextSize" and "displayTextVOffset" ("%f"). True when the name was one of them.
  bool readTextLayoutLine(const char* name, const char* value, const char* alignKey,
                          const char* vAlignKey);
  // Selects the font part's font and size in the context.
  void selectFont(AM_Context* context) const;
  // The "Font" and "Font Size" submenus on the open menu of the view manager.
  void addFontMenuItems();
  // A font or size item of those submenus (applied and redrawn); false for other items.
  bool performFontMenuCommand(const AM_ViewMenuItem& item);
  // The design menu's "align left", "align center", "align right" (the current one checked) and
  // their command: true when the item was one of them.
  void addAlignmentMenuItems();
  bool performAlignmentMenuCommand(const AM_ViewMenuItem& item);

  // Shared by the text controls:
  // The option names of "text truncation".
  static const char kTruncationNames[2][32];
  // A colour slot without an editor default takes the colour "black".
  void takeBlackWithoutDefault(std::int32_t colourSlot);
  // The background of graphic and colour slot enabledSlot, or when disabled of disabledSlot
  // falling back to enabledSlot: the graphic painted into the bounds (last frame), then the
  // colour filled.
  void paintBackground(AM_Context* context, bool enabled, std::int32_t enabledSlot,
                       std::int32_t disabledSlot);
  // The box of the display controls: the graphic (full value) over the bounds, the fill colour
  // over them and the border colour around them inset by half a pixel, each when set.
  void paintDisplayBox(AM_Context* context, std::int32_t graphicSlot, std::int32_t fillSlot,
                       std::int32_t borderSlot);
  // (value - minimum) / (maximum - minimum); 0 for an empty range.
  static float rangePosition(float value, float minimum, float maximum);
  // The colour as paint, or opaque black without one.
  static void setTextPaint(AM_Context* context, AM_Colour* colour);
  // The text as drawn within limit pixels: with truncate, the cut form kept in cache (made once
  // until the cache is cleared), else the text.
  static const char* cutTextLeft(AM_Context* context, std::string& cache, const char* text,
                                 float limit, bool truncate);
  // Copies text into a buffer of room bytes, cut on a UTF-8 character boundary; null is empty.
  static void copyTextCut(char* buffer, std::int32_t room, const char* text);

 private:
  // The font part of this control: its redraws and layout changes reach the control.
  class FontPart : public AM_FontControl {
   public:
    FontPart(AM_View_FontControl& owner, AM_IGraphicsRegistry* graphics, const AM_Rect& bounds);
    void setFont(AM_Font* font) override;
    void setFontSize(float size) override;
    void repaint() override;

   private:
    AM_View_FontControl& mOwner;
  };

  FontPart mFontPart;
};
