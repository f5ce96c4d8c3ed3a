#pragma once
// AM_View_WireOut ("Wire Out"): the output jack of a patch cable, standing for one modulation
// source. It has no parameter: its source is its name, "Wire@" followed by the source's value
// name, which input jacks look up when their selector names that source. While a cable is
// dragged out of it, it draws that cable over the editor (it is then in the overlay list).
//
//   CONTROL type='Wire Out' name='Wire@LFO1' bounds='20 40 24 24' parent='root'
//
// Colour slots "Ring", "Inner" (the face) and "Wire" (the cable being dragged; connected input
// jacks give it their colour); graphic slot "WirePlug".
//
// Thread: [editor].
#include <array>
#include <cstdint>
#include <string>

#include "AM_WireJack.h"
#include "WireDrawing.h"
#include "WirePath.h"

class AM_View_WireOut : public AM_WireJack {
 public:
  static const AM_ControlTraits kTraits;
  static constexpr std::int32_t kMaxDragPoints = 128;
  enum Slot : std::int32_t { kRing = 0, kInner = 1, kWire = 2 };

  AM_View_WireOut(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_WireOut() override;

  // The base rebinding, then a jack with a prototype takes the prototype's first five
  // characters followed by the module's name as its name and the module's name as its caption.
  void reassignPorts(std::int32_t moduleIndex, bool withSiblings) override;
  // The gestures: a left press drags a new cable out of the jack, a right press all its cables at
  // once (released on another output jack they move there, elsewhere they are unplugged).
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  // The end of a drag of this jack, the control under the pointer being target (null: none): an
  // input jack is connected to this source; the drag path goes.
  void releaseDrag(AM_ViewControl* target);
  // The design menu names the jack after a source of the last menu jack (item 0x10005).
  bool buildEditMenu(const AM_Point& point, bool open) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  // The dragged cable (the overlay drawing).
  void drawAsOverlay(AM_Context* context, const AM_Rect& dirty) override;
  // The drag path's bounds, or the jack's own while there is no path.
  const AM_Rect& getDrawBounds() const override { return mPaintBounds; }
  void boundsChanged() override;

  void setWireColour(AM_Colour* colour) { setColour(colour, kWire); }
  AM_Colour* getWireColour() const { return getColour(kWire); }
  // With recompute the drag path is built anew from the drag start to the drag end; in every
  // case the path's bounds grown by 8 are invalidated.
  void updateDragPath(bool recompute);

  // The drag the gestures drive: start (the jack's centre), end (the mouse), the colour index,
  // and whether a right-button drag moves all cables of this source.
  void setDrag(AM_Point start, AM_Point end) {
    mDragStart = start;
    mDragEnd = end;
  }
  void clearDragPath();
  void setMoveAll(bool on) { mMoveAll = on; }
  bool isMovingAll() const { return mMoveAll; }
  std::int32_t dragColourIndex() const { return mDragColourIndex; }
  void setDragColourIndex(std::int32_t index) { mDragColourIndex = index; }
  std::int32_t dragPathCount() const { return mDragCount; }
  const AM_Point* dragPath() const { return mDragPath.data(); }

 private:
  void updatePaintBounds();
  AM_Rect moveAllRect() const;

  AM_Point mDragStart{0.0f, 0.0f};
  AM_Point mDragEnd{0.0f, 0.0f};
  std::array<AM_Point, kMaxDragPoints> mDragPath{};
  std::int32_t mDragCount = 0;
  std::int32_t mDragColourIndex = 0;
  bool mMoveAll = false;
  AM_Rect mPaintBounds;
};

// r, g, b, a of a colour; the fallback when there is none.
WireRGBA wireRGBA(const AM_Colour* colour, const WireRGBA& fallback);
