#pragma once
// AM_View_MultiOrder ("MultiOrder"): the wave order strip of a multi-point wave editor. Shows the
// editor's 16 waves as a row of slots with a miniature each; a click picks the current wave,
// Ctrl-drag moves a wave to another place, Alt-click or Alt-drag fills the waves between two slots
// with a morph, Ctrl+Alt-click copies the current wave onto a slot, and the context menu of
// another slot offers "Morph", "Duplicate" and "Exchange". It owns no wave data: every change is
// the editor's operation.
//
//   CONTROL type='MultiOrder' name='Order' bounds='10 112 200 16' parent='root'
//   PROPERTY control='Order' name='clientmultipoint' id='1' value='Waves'
//
// The strip ticks with the editor timer: slots glide to their places and one miniature loads per
// tick. The named control must be a "MultiPoint"; anything else leaves the strip detached.
//
// Thread: [editor].
#include <cstdint>

#include "AM_CommandEditor.h"

class AM_View_Multipoint;

class AM_View_MultiOrder : public AM_CommandEditor {
 public:
  static constexpr std::int32_t kSlots = 16;
  static constexpr std::int32_t kThumbPoints = 20;
  enum Colour : std::int32_t {
    kBackground,
    kBorder,
    kDot,
    kLine,
    kText,
    kSelectBorder,
    kTweenBorder
  };
  enum DragMode : std::int32_t { kSelectDrag, kMoveDrag, kRangeDrag };
  enum Command : std::int32_t { kMorph = 1, kDuplicate = 2, kExchange = 3 };

  static const AM_ControlTraits kTraits;

  AM_View_MultiOrder(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_MultiOrder() override;

  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  void timer() override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  void draw(AM_Context* context) override;
  void setVisible(bool visible, std::uint32_t layerMask, bool withSiblings) override;
  void boundsChanged() override;
  void outputProperties(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;

  virtual void layoutSlot(std::int32_t i);
  // The editor's notifications: wave i changed; wave i is current.
  virtual void markWaveDirty(std::int32_t i);
  virtual void setSelectedWave(std::int32_t i);

  // Detaches from the old editor and attaches to this one (null: none); false, with a log
  // line, for a control that is no multi-point editor.
  bool attachEditor(AM_ViewControl* control);
  // Called by an editor going away.
  void forgetEditor(AM_View_Multipoint* editor);

  AM_View_Multipoint* editor() const { return mEditor; }
  std::int32_t selected() const { return mSelected; }
  std::int32_t rangeEnd() const { return mRangeEnd; }
  std::int32_t dirtyCount() const { return mDirtyCount; }
  bool slotDirty(std::int32_t i) const { return mDirty[i] != 0; }
  float currentPosition(std::int32_t i) const { return mCurrent[i]; }
  float targetPosition(std::int32_t i) const { return mTarget[i]; }
  const AM_Rect& slotRect(std::int32_t i) const { return mRects[i]; }
  float thumbnail(std::int32_t i, std::int32_t j) const { return mThumbs[i][j]; }
  // The slot containing the point, or -1.
  std::int32_t slotAt(const AM_Point& point) const;

 private:
  void markAllDirty();
  void performCommand(std::int32_t command) override;
  std::int32_t slotInColumn(float x) const;
  void finishMove();

  float mCurrent[kSlots];
  float mTarget[kSlots];
  AM_Rect mRects[kSlots] = {};
  std::int32_t mDirty[kSlots] = {};
  std::int32_t mDirtyCount = 0;
  AM_Point mPress{0, 0};
  std::int32_t mContextSlot = -1;
  std::int32_t mSelected = 0;
  std::int32_t mRangeEnd = 0;
  std::int32_t mDropIndex = 0;
  std::int32_t mDragMode = kSelectDrag;
  std::int32_t mRangeCountdown = 0;
  bool mGesture = false;
  AM_View_Multipoint* mEditor = nullptr;
  float mThumbs[kSlots][kThumbPoints];
};
