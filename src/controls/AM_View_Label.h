#pragma once
// AM_View_Label ("Label"): one text inside its rectangle. The text is fixed (a "labeltext"
// PROPERTY line), the value of a text parameter bound to the "Text" port, or the preset's meta
// data of the core module "PCore" (author, description, categories ...). Every control can own a
// label as its first child, its caption label (AM_ViewControl::createCaptionLabel); the view
// framework sets and reads caption, message-page and message-box texts through
// AM_View_ITextControl, which the label implements.
//
//   CONTROL type='Label' name='Title' bounds='10 10 120 14' parent='Main'
//   PROPERTY control='Title' name='labeltext' id='0' value='Filter'
//   PARAMETER control='Name' port='Text' module='PCore' parameter='PName'
//
// Text: the 256-byte text holds at most 254 characters. A text parameter of capacity (its
// maximum) above 32 is kept in a long text of that many bytes instead, drawn wrapped, and edited
// in a multi-line entry (at most 1024 bytes, the entry's limit). A bound text wider than 90 % of
// the label ends in "..."; "text truncation" "left" shows "..." and the text's end instead.
//
// The "Menu" port takes a menu block of the engine (value type 0x804) laid out as
//   byte 0      1 while the block holds a menu (the label sets 0 when it shows it)
//   bytes 4-7   the chosen entry (little-endian int32), written by the label when it answers
//   byte 8 ...  the entries: texts each ended by a NUL, the list by an empty text or the block's
//               end; "-" is a separator; at most kMaxMenuEntries are read
// A mouse-down shows the menu the block holds (with "Edit Label..." for an editable bound text);
// choosing an entry sends the block back with byte 0 = 2 and the entry's index.
//
// Meta display: the texts of "MetaD", "MetaH", "MetaA", "MetaCat", "MetaF" and "MetaCha" joined by
// blank lines ("- no information available -" when all are empty); the label and its parent grow
// or shrink by at most 16 units per timer tick until the text fits.
//
// Thread: [editor].
#include <cstdint>
#include <string>
#include <vector>

#include "AM_FontControl.h"
#include "AM_Layout.h"
#include "AM_View_ITextControl.h"

class AM_View_Label : public AM_ViewControl,
                      public AM_Layout::ResizeSetable,
                      public AM_View_ITextControl {
 public:
  static constexpr std::int32_t kTextSize = 256;
  static constexpr std::int32_t kMaxTextLength = 254;
  // A capacity up to this is kept in the 256-byte text.
  static constexpr std::int32_t kShortCapacity = 32;
  static constexpr std::int32_t kMetaCapacity = 4096;
  // The text entry's longest buffer.
  static constexpr std::int32_t kMaxEntryLength = 1024;
  static constexpr std::uint32_t kMenuChunkType = 0x804;
  static constexpr std::int32_t kMenuEntriesOffset = 8;
  static constexpr std::int32_t kMaxMenuEntries = 256;
  static constexpr std::int32_t kTruncateNone = 0;
  static constexpr std::int32_t kTruncateLeft = 1;
  static constexpr const char* kNoMetaText = "- no information available -";

  static const AM_ControlTraits kTraits;
  // Adds "Label" alone to the registrar's creator table (tests of labels; the editor registers
  // the whole control list, AM_StandardControls.h).
  static void addCreators();

  // Named "Label <instance number>" with that text; colours "LabelBackground" and "Text" (black
  // without a "defaultText"), the graphic "LabelBackground", the ports "Text" and "Menu".
  AM_View_Label(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_Label() override;

  // --- the label's own operations ----------------------------------------------------------------
  virtual bool isParentLabel() const { return mParentLabel != 0; }
  virtual void setParentLabel(bool on) { mParentLabel = on ? 1 : 0; }
  // Set by a control that supplies the text itself: "labeltext" lines are then ignored.
  virtual void setTextFromOwner(bool on) { mTextFromOwner = on ? 1 : 0; }
  // At most 254 characters (null: empty); the cached shortened text and lines go; redraws.
  virtual void setText(const char* text);
  // The 256-byte text.
  virtual const char* getText() const { return mText; }
  // Gathers the meta text again (see the top of the file).
  virtual void updateMetaDisplay();

  // Wrap mode (the preset details' labels): lines broken at line breaks and to the width,
  // line height apart.
  void setWrapMode(bool on, float lineHeight);
  // What is shown: the long text when the capacity is above 32, else the text.
  const char* shownText() const;
  std::int32_t textCapacity() const { return mCapacity; }
  float desiredHeight() const { return mDesiredHeight; }
  const std::vector<std::string>& wrappedLines() const { return mLines; }
  // Breaks the shown text into the display lines of wrap mode, measured in the context at the
  // label's font size (wrappedLines).
  void wrapTextLines(AM_Context* context);
  // A text of any length kept in the long text (a pane that fills the label from a meta text
  // longer than the 254 characters of setText).
  void setLongText(const std::string& text);
  // The text as the last drawing showed it in one line (after "..." cuts); empty before.
  const std::string& lastDrawnText() const { return mLastDrawn; }
  bool isMetaDisplay() const { return mMetaDisplay; }
  bool isClickThrough() const { return mClickThrough; }
  bool isMouseForwarded() const { return mMouseForwarded != 0; }
  AM_FontControl& fontPart() { return mFont; }
  // Shows the Menu port's menu (outside design mode); false when the block holds none.
  bool showParameterMenu(const AM_Point& point);
  // Opens the text entry the double click opens; false when none opens.
  bool beginTextEdit();

  // --- AM_View_ITextControl ----------------------------------------------------------------------
  void setControlText(const char* text) override { setText(text); }
  const char* getControlText() const override { return getText(); }
  void setCaptionOwner(AM_ViewControl* owner) override { setParentLabel(owner != nullptr); }
  void setControlFontSize(float size) override;

  // --- AM_ViewControl ----------------------------------------------------------------------------
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void setName(const char* name) override;
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void setParameterValue(std::int32_t port, void* value) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool handleKey(std::int32_t key, std::uint32_t modifiers) override;
  void timer() override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  void draw(AM_Context* context) override;
  AM_ViewControl* clone(bool withSiblings, AM_ViewControl* parent, float dx, float dy) override;
  void copyPropertiesTo(AM_ViewControl* other) override;
  void writeSetupLines(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;
  std::int32_t propertyCount() const override { return kPropertyCount; }
  AM_View_Property* propertyAt(std::int32_t index) override;

 protected:
  AM_ViewControl* controlInPointOwn(const AM_Point& point, bool relative,
                                    AM_ViewControl* candidate) override;

 private:
  static constexpr std::int32_t kOwnPropertyCount = 3;
  static constexpr std::int32_t kPropertyCount =
      4 + kOwnPropertyCount + AM_Layout::ResizeSetable::kPropertyCount;

  // The font part: its repaint redraws the label.
  class FontPart : public AM_FontControl {
   public:
    FontPart(AM_View_Label& label, AM_IGraphicsRegistry* graphics, const AM_Rect& bounds);
    void repaint() override;

   private:
    AM_View_Label& mLabel;
  };

  bool isDesignMode() const { return (mEditFlags & kFlagEditable) != 0; }
  bool isTextBound() { return getParamInfo(0) != nullptr; }
  char* shownBuffer();
  void textChanged();
  void setCapacity(std::int32_t capacity);
  // The Menu port's block and its size; null when unbound or without a value.
  std::uint8_t* menuBlock(std::int32_t& size);
  // Reads the entries of a block holding a menu; false when it holds none.
  static bool readMenuBlock(const std::uint8_t* block, std::int32_t size,
                            std::vector<std::string>* entries);
  void answerMenu(std::int32_t entry);
  void drawOneLine(AM_Context* context, const char* text, const AM_Rect& rect);
  float drawWrapped(AM_Context* context, const char* text, const AM_Rect& textRect);
  // The display text cut behind "..." until it fits the limit (pixels).
  std::string cutTail(AM_Context* context, const std::string& text, float limit);

  FontPart mFont;
  char mText[kTextSize] = {};
  std::string mShortened;
  std::vector<std::string> mLines;
  std::string mLastDrawn;
  bool mWrapMode = false;
  float mLineHeight = 0.0f;
  bool mUserEdit = true;
  std::uint8_t mParentLabel = 0;
  std::uint8_t mTextFromOwner = 0;
  std::uint8_t mMouseForwarded = 0;
  bool mMetaDisplay = false;
  bool mHasShadow = false;
  std::int32_t mCapacity = 0;
  char* mLongText = nullptr;  // tracked block of mLongTextSize bytes
  std::int32_t mLongTextSize = 0;
  float mDesiredHeight = 0.0f;
  bool mClickThrough = false;
  bool mFitTextToRect = false;
  std::int32_t mTruncation = kTruncateNone;
  // The text as it was when an entry opened: a cancelled entry puts it back.
  std::string mTextBeforeEntry;
  bool mClosing = false;
  AM_View_Property mProperties[kOwnPropertyCount + AM_Layout::ResizeSetable::kPropertyCount];
};
