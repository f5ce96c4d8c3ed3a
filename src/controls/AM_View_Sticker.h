#pragma once
// AM_View_Sticker: a note the user sticks on the panel: a text over a picture chosen from a
// multi-frame graphic ("Sticker Background Ani"), whose text can be edited, whose picture is
// switched by the context menu or the wheel, and which can be dragged around inside its parent
// pane. Text, picture name and position are bound to parameters, so a sticker travels with the
// preset. Its type record exists, but it is not registered: only code makes stickers.
//
//   AM_View_Sticker* note = new AM_View_Sticker(viewMan, {40, 40, 64, 12});
//   pane->addChild(note, AM_ViewControl::kAllLayers, false);
//   note->connectParameterPort(AM_View_Sticker::kPortText, textParameter);
//
// A Text parameter of at most 32 bytes keeps the text in a short buffer (one line); a longer one
// gets a buffer of its size (wrapped, multi-line entry). Picture names like "012_Note.png" are
// listed as "Note". "Open custom folder.. " opens the graphic's folder inside the editor's
// images folder only; a graphic name that would lead elsewhere opens nothing (logged).
//
// Thread: [editor].
#include <cstdint>
#include <string>
#include <vector>

#include "AM_MenuCommand.h"
#include "AM_View_FontControl.h"

class AM_Graphic;
class AM_MultiFrameGraphic;

class AM_View_Sticker : public AM_View_FontControl {
 public:
  static constexpr std::int32_t kPortText = 0;
  static constexpr std::int32_t kPortImageName = 1;
  static constexpr std::int32_t kPortX = 2;
  static constexpr std::int32_t kPortY = 3;
  static constexpr std::int32_t kShortTextSize = 64;
  static constexpr std::int32_t kShortTextLimit = 32;
  static constexpr std::int32_t kMaxPictures = 32;
  // Menu commands: its own numbered commands.
  static constexpr std::uint32_t kToggleMovable = AM_MenuCommand::own(1);
  static constexpr std::uint32_t kToggleTextEditable = AM_MenuCommand::own(2);
  static constexpr std::uint32_t kToggleCustomizable = AM_MenuCommand::own(3);
  static constexpr std::int32_t kFirstAlignmentNumber = 4;  // left, center, right
  static constexpr std::uint32_t kAlignLeft = AM_MenuCommand::own(kFirstAlignmentNumber);
  static constexpr std::uint32_t kOpenFolder = AM_MenuCommand::own(7);
  static constexpr std::int32_t kFirstPictureNumber = 9;
  static constexpr std::uint32_t kFirstPicture = AM_MenuCommand::own(kFirstPictureNumber);

  static const AM_ControlTraits kTraits;

  AM_View_Sticker(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_Sticker() override;

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void setParameterValue(std::int32_t port, void* value) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  bool handleKey(std::int32_t key, std::uint32_t modifiers) override;
  void timer() override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  void draw(AM_Context* context) override;
  void setVisible(bool visible, std::uint32_t layerMask, bool withSiblings) override;
  void outputProperties(std::string* out) override;

  virtual void setText(const char* text);
  virtual const char* getText() const { return mShortText; }

  // The long text (empty while the Text parameter is short) and its capacity.
  const char* longText() const { return mLongText.empty() ? "" : mLongText.data(); }
  std::int32_t textCapacity() const { return mCapacity; }
  bool usesLongText() const { return mCapacity > kShortTextLimit; }
  std::int32_t pictureIndex() const { return mPictureIndex; }
  bool isMovable() const { return mMovable; }
  void setMovable(bool on) { mMovable = on; }
  void setTextEditable(bool on) { mTextEditable = on; }
  void setImageCustomizable(bool on) { mImageCustomizable = on; }

  // The menu text of a picture name: without leading digits and their '_' and without the
  // extension.
  static std::string menuName(const char* frameName);
  // The folder "Open custom folder.. " opens: the images folder / the graphic's kind / its name;
  // empty when there is none or when the name would lead outside the images folder (logged).
  std::string customFolder() const;

 protected:
  std::int32_t ownPropertyCount() const override { return 5; }
  AM_View_Property* ownPropertyAt(std::int32_t index) override;
  void readTextProperty(const char* name, std::int32_t id, const char* value) override;

 private:
  AM_MultiFrameGraphic* frames() const;
  // The frame could not be loaded (or is no PNG graphic).
  static bool frameFailed(AM_Graphic* frame);
  void sendPictureName(const char* name);
  AM_ViewControl* parentPane() const;

  char mShortText[kShortTextSize] = {};
  char mEditCopy[kShortTextSize] = {};
  std::int32_t mCapacity = 0;
  std::vector<char> mLongText;
  std::int32_t mPictureIndex = 0;
  std::int32_t mPictureCount = 0;
  const AM_Graphic* mCountedGraphic = nullptr;
  float mTextOffsetX = 0.0f;
  float mTextOffsetY = 0.0f;
  bool mMovable = false;
  bool mImageCustomizable = false;
  bool mTextEditable = false;
  bool mMoved = false;
  AM_View_Property mProperties[5];

  // The drag of the one sticker held at a time.
  static AM_Point sDragStart;
  static AM_Rect sDragBounds;
};
