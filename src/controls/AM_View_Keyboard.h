#pragma once
// The on-screen keyboards: "Keyboard" (AM_View_Keyboard) and "KeyboardV2" (AM_View_KeyboardV2)
// show a piano keyboard from note 36 up, play notes on the engine and show the keys it sounds.
//
// A keyboard plays a note by writing the note number to its "InternalKey" port and then the
// velocity to "InternalVel" (0 releases the note); it keeps at most one note of its own held.
// The engine reports the last played key and velocity on the meter ports "KeyMeter" and
// "VelMeter" and the held notes as the 16-byte bitmap "KeyPressed" (bit n mod 8 of byte n / 8),
// polled on the editor's timer.
//
//   CONTROL type='KeyboardV2' name='Keys' bounds='0 300 720 108' parent='root'
//   PARAMETER control='Keys' port='InternalKey' module='VCC' parameter='RNote'
//   PARAMETER control='Keys' port='InternalVel' module='VCC' parameter='RVel'
//   PARAMETER control='Keys' port='KeyPressed' module='VCC' parameter='KeyP'
//
// "Keyboard" computes its key layout from its bounds and draws outlines over a background
// graphic; a click sends a note that sounds until the next click. "KeyboardV2" takes its layout
// from its key graphics, fades pressed keys by velocity, glides while dragging, releases on
// mouse-up ("controlMode" 1) and, once its "QuantizeBits" port is bound, shows twelve dots over
// its first octave that edit a 12-bit pitch-class mask (a click toggles one, a context click
// offers the 15 scales of keyboardScaleTable rooted at that dot).
//
// Engine values are checked before use: meter notes outside 0..127 index nothing, velocities
// sent stay within 0..127.
//
// Thread: [editor].
#include <cstdint>

#include "AM_ViewControl.h"

// One scale of the quantise menu: its name and its step pattern ("H" a half step, "W" a whole
// step, a digit 2-9 multiplies the next step, other characters are ignored).
struct AM_KeyboardScale {
  char name[32];
  char pattern[32];
};
inline constexpr std::int32_t kKeyboardScaleCount = 15;
extern const AM_KeyboardScale keyboardScaleTable[kKeyboardScaleCount];

// What both keyboards share: the port mirrors, the key counts and geometry fields, the pressed
// bitmap polled on the timer, the press rule of a click and the design menu's "vertical" item.
class AM_View_KeyboardBase : public AM_ViewControl {
 public:
  // Ports.
  static constexpr std::int32_t kKeyMeter = 0;
  static constexpr std::int32_t kVelMeter = 1;
  static constexpr std::int32_t kInternalKey = 2;
  static constexpr std::int32_t kInternalVel = 3;
  static constexpr std::int32_t kKeyPressed = 4;
  // Graphic slots: 4 + pitch class is the pressed graphic of that class.
  static constexpr std::int32_t kBackgroundGraphic = 0;
  static constexpr std::int32_t kValueGraphic = 1;
  static constexpr std::int32_t kHandleGraphic = 2;
  static constexpr std::int32_t kTopKeyGraphic = 3;
  static constexpr std::int32_t kPressedGraphic = 4;
  static constexpr std::int32_t kLowestNote = 36;
  static constexpr std::int32_t kBitmapBytes = 16;

  // The note tables (pitch class 0 = C).
  static const std::int32_t kWhitePitchClasses[7];
  static const std::int32_t kBlackPitchClasses[5];
  static const bool kIsBlack[12];
  static const std::int32_t kIndexAmongColour[12];

  // The internal-key mirror for every port.
  void* getCurrentValuePtr(std::int32_t port) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float /*amount*/, std::uint32_t /*modifiers*/) override { return true; }
  // Reads the key meter, velocity meter and "KeyPressed"; a change redraws.
  void timer() override;
  // The design menu: the base's items, "vertical" (offered but changes nothing), then the
  // keyboard's own (addKeyboardDesignItems).
  bool buildEditMenu(const AM_Point& point, bool open) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;

  std::int32_t keyCount() const { return mKeyCount; }
  std::int32_t whiteKeyCount() const { return mWhiteCount; }
  std::int32_t blackKeyCount() const { return mBlackCount; }
  std::int32_t octaveCount() const { return mOctaveCount; }
  float blackKeyHeight() const { return mBlackHeight; }
  float octaveWidth() const { return mOctaveWidth; }
  float whiteKeyWidth() const { return mWhiteWidth; }
  float blackKeyWidth() const { return mBlackWidth; }
  float keyOffset(std::int32_t pitchClass) const { return mKeyOffsets[pitchClass % 12]; }
  float internalKey() const { return mInternalKey; }
  float internalVelocity() const { return mInternalVel; }
  float keyMeter() const { return mKeyMeter; }
  bool isPressed(std::int32_t note) const;

 protected:
  AM_View_KeyboardBase(AM_ViewMan* viewMan, const AM_Rect& bounds);
  // A keyboard's own design items, added after "vertical".
  virtual void addKeyboardDesignItems() {}
  // Octaves, white and black keys of the key count.
  void countKeys();
  // Releases the held note: port 2 with the held key, port 3 with 0.
  void releaseHeld();
  // A click's note: a sounding key (the engine's, or the held note itself) gets velocity 0, a
  // held note is released first, then port 2 takes the note and port 3 the velocity (held to
  // 0..127).
  void playNote(std::int32_t note, float velocity);
  // Stores the mirror of ports 0-3.
  void storeMirror(std::int32_t port, const void* value);
  bool isBlackNote(std::int32_t note) const { return kIsBlack[((note % 12) + 12) % 12]; }

  float mKeyMeter = 60.0f;
  float mVelMeter = 64.0f;
  float mInternalKey = 0.0f;
  float mInternalVel = 0.0f;
  std::int32_t mKeyCount = 61;
  float mWhiteWidth = 0.0f;
  float mBlackWidth = 0.0f;
  float mOctaveWidth = 0.0f;
  float mKeyOffsets[12] = {};
  std::int32_t mWhiteCount = 0;
  std::int32_t mBlackCount = 0;
  std::int32_t mOctaveCount = 0;
  float mBlackHeight = 0.0f;
  std::uint8_t mPressed[kBitmapBytes] = {};
};

class AM_View_Keyboard : public AM_View_KeyboardBase {
 public:
  static const AM_ControlTraits kTraits;

  AM_View_Keyboard(AM_ViewMan* viewMan, const AM_Rect& bounds);

  void setParameterValue(std::int32_t port, void* value) override;
  // Plays the key under the point; never takes the gesture.
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  void draw(AM_Context* context) override;
  void boundsChanged() override;

  // The note and velocity a click at the point plays (before the sounding-key rule).
  void keyAt(const AM_Point& point, std::int32_t& note, float& velocity) const;

 private:
  void updateGeometry();
};

class AM_View_KeyboardV2 : public AM_View_KeyboardBase {
 public:
  static constexpr std::int32_t kQuantizePort = 5;
  static constexpr std::int32_t kQuantizeColour = 3;
  static constexpr std::int32_t kClearCommand = 100;

  static const AM_ControlTraits kTraits;

  AM_View_KeyboardV2(AM_ViewMan* viewMan, const AM_Rect& bounds);

  // Port 5 marks the dots as shown for good.
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void setParameterValue(std::int32_t port, void* value) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;
  void drawLockOverlay(AM_Context* context, const AM_Rect& rect) override;
  void boundsChanged() override;
  void writeSetupLines(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;

  // Widths, offsets and heights from the key graphics and the properties.
  void updateKeyGeometry();
  // The note under a point (-1 before the key graphics gave an octave width).
  std::int32_t keyAtPoint(const AM_Point& point) const;
  float velocityAtPoint(std::int32_t note, float y) const;
  // Sets the quantise mask to the scale rooted at the chosen dot and sends it.
  void applyScale(const AM_KeyboardScale& scale);

  std::int32_t quantizeMask() const { return mQuantizeMask; }
  std::int32_t controlMode() const { return mControlMode; }
  std::int32_t chosenDot() const { return mChosenDot; }
  const AM_Rect& dotRect(std::int32_t pitchClass) const { return mDots[pitchClass % 12]; }
  float keyVelocity(std::int32_t note) const {
    return note >= 0 && note < 128 ? mKeyVelocity[note] : 0.0f;
  }
  std::int32_t drawnKeyCount() const { return mDrawnKeyCount; }
  float graphicScale() const { return mGraphicScale; }

 protected:
  // "NoteOffOnMouseUp", checked in control mode 1.
  void addKeyboardDesignItems() override;

 private:
  void sendMask();
  float relativeBlackHeight() const {
    return mRelHeight > 0.0f && mRelHeight < 1.0f ? mRelHeight : 0.65f;
  }
  void setKeyVelocity(float note, float velocity);
  void drawKey(AM_Context* context, AM_Graphic* graphic, const AM_Rect& rect, std::int32_t note);

  float mRelHeight = 0.0f;
  std::uint8_t mAllKeys[kBitmapBytes];
  float mGraphicScale = 1.0f;
  std::int32_t mBackgroundWhiteKeys = 0;
  std::int32_t mDrawnKeyCount = 61;
  float mBlackPositions[5] = {0.13f, 0.3f, 0.55f, 0.71f, 0.87f};
  std::int32_t mControlMode = 1;
  float mKeyVelocity[128] = {};
  float mVelocityEffect = 0.0f;
  bool mQuantizeBound = false;
  std::int32_t mQuantizeMask = 0xFF5;
  AM_Rect mDots[12] = {};
  std::int32_t mChosenDot = -1;
  AM_View_Property mProperties[6];
};
