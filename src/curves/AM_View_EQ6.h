#pragma once
// AM_View_EQ6_View ("EQ6_View") and AM_View_EQView ("EQView"): equalisers with a fixed set of
// named bands, six (low shelf, four mids, high shelf) and four (low shelf, two mids, high
// shelf), drawn at the unscaled design size (a 101-point curve, two pixels apart) with the band
// shapes of AM_EQBandShapes.
//
//   CONTROL type='EQ6_View' name='EQ' bounds='10 10 221 117' parent='root'
//   PARAMETER control='EQ' port='Freq Mid1' module='EQ' parameter='F2'
//   PARAMETER control='EQ' port='Freq Mid1 M' module='EQ' parameter='F2m'
//
// Ports with B bands: frequency of band k at k, gain at B + k, Q (or shelf slope) at 2B + k,
// "Output Gain" at 3B (continuous), their meter twins (" M") at 3B + 1 + the same offset, and
// "EQ Mode" (integer) at 6B + 2. The meters are polled on the editor's timer.
//
// The EQ mode chooses the shapes: 0 shelves and peaks, 1 four peaks, 2 low pass, two band passes
// and high pass, 3 and 4 four band passes, any other as 0 (the bottom baseline from mode 2 up).
// Each band's handle is its graphic slot; a band whose slot is empty can be neither seen nor
// grabbed. The user drags a handle (frequency and gain; with the right button, Q), drags the
// output-gain handle at the right edge, and Alt-clicks to take the live values as settings; a
// right click beside the handles opens "Copy", "Paste", "Clear" and the EQ modes.
//
// Thread: [editor]; each class's copy buffer is shared by its instances without a lock (all run
// on the user-interface thread).
#include <cstdint>

#include "AM_EQBandShapes.h"
#include "AM_EQViewMenu.h"
#include "AM_ViewControl.h"

class AM_View_FixedEQ : public AM_ViewControl, public AM_EQBandShapes {
 public:
  static constexpr std::int32_t kMaxBands = 6;
  static constexpr std::int32_t kCurvePoints = 101;
  static constexpr float kMargin = 10.0f;
  enum Colour : std::int32_t { kBackground, kBorder, kValue, kMeter };

  void setParameterValue(std::int32_t port, void* value) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  // Each bound meter port takes the engine's value.
  void timer() override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;

  std::int32_t bands() const { return mBands; }
  std::int32_t modePort() const { return 6 * mBands + 2; }
  std::int32_t outputGainPort() const { return 3 * mBands; }
  // The stored value of a settings port (0 .. 3B); null for any other.
  float* valuePointer(std::int32_t port);
  // The stored value of a meter port (3B + 1 .. 6B + 1); 0 for any other.
  float meterValue(std::int32_t port) const;
  std::int32_t eqMode() const { return mMode; }
  std::int32_t dragTarget() const { return mDragTarget; }
  // The band shapes of a mode (-1: a band the mode does not draw).
  std::int32_t bandShape(std::int32_t mode, std::int32_t band) const;
  // The output gain as its handle shows it: beyond +-24 it sits at +-28.
  float shownOutputGain() const;
  // The setting curve of the last draw.
  const AM_Point* settingCurve() const { return mCurve; }

 protected:
  struct Design {
    std::int32_t bands;
    const float* frequencies;       // settings at creation
    const float* meterFrequencies;  // meters at creation
    std::int32_t mode;              // EQ mode at creation
    const char* const* modeNames;   // the EQ-mode menu items, mode 0 first
    std::int32_t modeCount;
    float* copyBuffer;  // the class's process-wide copy buffer (3B + 1 floats)
  };
  AM_View_FixedEQ(AM_ViewMan* viewMan, const AM_Rect& bounds, AM_EQBandShapes::Layout layout,
                  const Design& design);

 private:
  void dragStep(const AM_Point& point);
  bool showContextMenu(const AM_Point& point);
  // Adds the mode's bands to the curve at its baseline.
  void addModeBands(AM_Point* curve, const float* frequency, const float* gain, const float* q,
                    float gainOffset) const;
  void sendValue(std::int32_t port, float value) { setValue(port, &value); }

  std::int32_t mBands;
  const char* const* mModeNames;
  std::int32_t mModeCount;
  float* mCopyBuffer;
  float mFrequency[kMaxBands] = {}, mGain[kMaxBands] = {}, mQ[kMaxBands] = {};
  float mOutputGain = 0.0f;
  float mMeterFrequency[kMaxBands] = {}, mMeterGain[kMaxBands] = {}, mMeterQ[kMaxBands] = {};
  float mMeterOutputGain = 0.0f;
  std::int32_t mDragTarget = -1;
  bool mRightButton = false;
  float mLastY = 0.0f;
  AM_Point mCurve[kCurvePoints] = {};
  std::int32_t mMode = 0;
};

class AM_View_EQ6_View : public AM_View_FixedEQ {
 public:
  static const AM_ControlTraits kTraits;
  AM_View_EQ6_View(AM_ViewMan* viewMan, const AM_Rect& bounds);
};

class AM_View_EQView : public AM_View_FixedEQ {
 public:
  static const AM_ControlTraits kTraits;
  AM_View_EQView(AM_ViewMan* viewMan, const AM_Rect& bounds);
};
