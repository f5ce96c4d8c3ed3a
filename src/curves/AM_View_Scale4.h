#pragma once
// AM_View_Scale4 ("Scale4"): the velocity and key scale editor. Shows and edits one of the two
// four-point curves of a 16-byte block of kind 0x304: the key curve, or with the design-time
// switch "secondary" (PROPERTY "scaleVal" YES) the velocity curve. The user drags the four points;
// they keep their order along the axis by swapping places, and every move sends the block and
// shows the point in the info display ("Vel%d -> %d", or a note name: "C2 -> 100").
//
//   CONTROL type='Scale4' name='KeyScale' bounds='10 10 132 68' parent='root'
//   PARAMETER control='KeyScale' port='Scale' module='Env' parameter='KScl'
//
// The block (little-endian 32-bit words): key x, key y, velocity x, velocity y; point n of a word
// in bits (3 - n) x 8 .. + 6, point 0 in the top byte. A new control holds keys and velocities
// 48, 64, 80, 96, all at 127. Blocks come from presets and host state: at most 16 bytes are
// read, every point is read as its 7 bits, and the control writes bit 7 of every byte clear; a
// larger parameter's bytes beyond the 16 are sent back as they came.
//
// Thread: [editor].
#include <cstdint>
#include <vector>

#include "AM_CurveParts.h"
#include "AM_ViewControl.h"
#include "iView_PropertyInterface.h"

struct AM_ScaleBlock {
  std::uint32_t keyX = 0x30405060u;
  std::uint32_t keyY = 0x7f7f7f7fu;
  std::uint32_t velocityX = 0x30405060u;
  std::uint32_t velocityY = 0x7f7f7f7fu;

  static constexpr std::int32_t shift(std::int32_t point) { return (3 - point) * 8; }
  static constexpr std::int32_t at(std::uint32_t word, std::int32_t point) {
    return std::int32_t((word >> shift(point)) & 127u);
  }
  static std::uint32_t with(std::uint32_t word, std::int32_t point, std::int32_t value) {
    const std::uint32_t mask = 0xFFu << shift(point);
    return (word & ~mask) | (std::uint32_t(value & 127) << shift(point));
  }
};
static_assert(sizeof(AM_ScaleBlock) == 16, "the scale block is 16 bytes");

class AM_View_Scale4 : public AM_ViewControl {
 public:
  enum Port : std::int32_t { kScale, kMeter };
  using Colour = AM_CurveParts::Colour;
  // The design menu's "secondary" switch (own command 1).
  static constexpr std::int32_t kSecondaryCommand = 1;

  static const AM_ControlTraits kTraits;

  AM_View_Scale4(AM_ViewMan* viewMan, const AM_Rect& bounds);

  void setParameterValue(std::int32_t port, void* value) override;
  void sendParameterValue(std::int32_t port, void* value) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  // Answers true so that the view manager keeps sending hover moves.
  bool mouseEntered(const AM_Point& point) override;
  void mouseHover(const AM_Point& point) override;
  void mouseExited() override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void outputProperties(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;
  void draw(AM_Context* context) override;

  // A point's screen position on the velocity or the key axis.
  virtual AM_Point velocityPointToScreen(std::uint32_t xWord, std::uint32_t yWord,
                                         std::int32_t point) const;
  virtual AM_Point keyPointToScreen(std::uint32_t xWord, std::uint32_t yWord,
                                    std::int32_t point) const;
  // The info display's record: "Vel%d -> %d" or "<note><octave> -> %d"; bound ports only.
  void showPointInfo(std::int32_t port, std::int32_t x, std::int32_t y);

  const AM_ScaleBlock& block() const { return mBlock; }
  bool velocityMode() const { return mVelocityMode; }
  void setVelocityMode(bool on);
  std::int32_t hoveredPoint() const { return mHovered; }
  std::int32_t draggedPoint() const { return mDragged; }
  // The screen position of point n of the curve shown.
  AM_Point pointOnScreen(std::int32_t point) const;
  // The graph area: the bounds inset by 5.
  AM_Rect graphArea() const;

 private:
  std::uint32_t& xWord() { return mVelocityMode ? mBlock.velocityX : mBlock.keyX; }
  std::uint32_t& yWord() { return mVelocityMode ? mBlock.velocityY : mBlock.keyY; }
  // The point within 7 pixels of the position, nearest first; -1 when none.
  std::int32_t pointNear(const AM_Point& point) const;
  void sendBlock();

  AM_ScaleBlock mBlock;
  std::vector<unsigned char> mSendBuffer;
  bool mVelocityMode = false;
  std::int32_t mDragged = -1;
  AM_Point mDragPosition{0.0f, 0.0f};
  AM_Point mMouse{0.0f, 0.0f};
  std::int32_t mHovered = -1;
  std::int32_t mInfoX = 0, mInfoY = 0;
  float mLineWidth = 1.0f;
  float mDotSize = 5.0f;
  std::int32_t mDotShape = 0;
  AM_View_Property mProperties[3];
};
