#pragma once
// AM_View_GenericEQ_View ("GenericEQ_View"): an equaliser of up to eight bands whose layout (how
// many bands, which shape each has) follows its "EQ Mode" parameter. Each band has a frequency
// (0..100, one curve point per unit at the reference size), a gain (-24..+24 dB) and a Q
// (0..100); "Output Gain" shifts the whole EQ. Every settings port has a meter twin (" M") with
// the value the engine uses now, so the set curve and the live curve show together.
//
//   CONTROL type='GenericEQ_View' name='EQ' bounds='10 10 221 117' parent='root'
//   PARAMETER control='EQ' port='Freq band1' module='EQ' parameter='F1'
//   PARAMETER control='EQ' port='Gain band1 M' module='EQ' parameter='G1m'
//   PARAMETER control='EQ' port='EQ Mode' module='EQ' parameter='Mode'
//
// Ports: 0-7 "Freq band1".."Freq band8", 8-15 "Gain band<n>", 16-23 "Q band<n>", 24 "Output
// Gain" (continuous), 25-49 the same followed by " M" (meters), 50 "EQ Mode" (integer).
//
// Layouts: at the first draw after "EQ Mode" is bound, each of its values (at most 10) adds the
// filter configuration its value text names ("4 Peaks", "LS-Peak-Peak-HS", "LS-P-P-P-P-HS",
// "LP-BP-BP-HP", "4 Bandpasses", "Panned Bandpasses") under the value as id; a mode no
// configuration serves draws "LS-P-P-P-P-HS", which is also the layout until the first mode.
//
// Editing: the numbered handles drag frequency (x) and gain (y), with the right button Q (one
// unit per pixel); the marker at the right edge drags the output gain (half a dB per pixel at
// the reference height, -36..+36); a double click on a handle resets its gain in an undo step of
// its own; Alt-click sends the settings again. A right click beside the handles opens "Copy",
// "Paste" (one 25-value buffer shared by every generic EQ of the process), "Clear" (the bound
// continuous settings to their defaults) and the EQ modes by their texts.
//
// Drawing (AM_View_GenericEQDraw.cpp) is in design units of a 221 x 117 box scaled by
// sx = width / 221 and sy = height / 117; the curve has trunc(101 sx) points two pixels apart.
//
// Thread: [editor]; the copy buffer is shared without a lock because every editor runs on the
// user-interface thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AM_EQBandShapes.h"
#include "AM_EQViewMenu.h"
#include "AM_View_FontControl.h"
#include "iView_PropertyInterface.h"

// One layout of the generic EQ: the mode value it serves and its bands' shapes.
class FilterConfiguration {
 public:
  FilterConfiguration(std::int32_t id, std::vector<std::int32_t> bandTypes)
      : id(id), bandTypes(std::move(bandTypes)) {}
  virtual ~FilterConfiguration() = default;
  std::int32_t bandCount() const { return std::int32_t(bandTypes.size()); }

  std::int32_t id;
  std::vector<std::int32_t> bandTypes;
};

class AM_View_GenericEQ_View : public AM_View_FontControl, public AM_EQBandShapes {
 public:
  static constexpr std::int32_t kMaxBands = 8;
  static constexpr std::int32_t kSettingsPorts = 25;
  enum Port : std::int32_t {
    kFreqPort = 0,
    kGainPort = 8,
    kQPort = 16,
    kOutputGainPort = 24,
    kMeterFreqPort = 25,
    kMeterGainPort = 33,
    kMeterQPort = 41,
    kMeterOutputGainPort = 49,
    kModePort = 50,
    kPortCount = 51
  };
  enum Colour : std::int32_t {
    kBackground = 0,
    kBorder = 1,
    kValue = 2,
    kMeter = 3,
    kHandle1 = 4,
    kHandleOutline = 12,
    kHandleText = 13,
    kFill1 = 14,
    kOutline1 = 22,
    kNeutralLine = 30,
    kGainHandle = 31,
    kColourCount = 32
  };
  static constexpr float kReferenceWidth = 221.0f;
  static constexpr float kReferenceHeight = 117.0f;
  static constexpr float kMargin = 10.0f;
  static constexpr float kOutputHandleSize = 20.0f;

  static const AM_ControlTraits kTraits;

  AM_View_GenericEQ_View(AM_ViewMan* viewMan, const AM_Rect& bounds);

  void setParameterValue(std::int32_t port, void* value) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;
  void boundsChanged() override;

  // Adds the configuration the text names under that id (logged); a text that names none adds
  // nothing. Several may share an id: the later one wins.
  void addFilterConfigurationForName(std::int32_t id, const char* name);
  // Takes the layout of the mode's configurations (the last of that id wins), or the fallback
  // "LS-P-P-P-P-HS"; nothing before the configurations are loaded or when the mode is current.
  virtual void setEQMode(std::int32_t mode);

  // The stored value of a settings port (0-24); null for any other.
  float* valuePointer(std::int32_t port);
  float storedValue(std::int32_t port) const;
  std::int32_t bandCount() const { return mBandCount; }
  std::int32_t bandType(std::int32_t band) const { return mBandTypes[band & 7]; }
  std::int32_t eqMode() const { return mMode; }
  bool configurationsLoaded() const { return mConfigurationsLoaded; }
  std::int32_t dragTarget() const { return mDragTarget; }
  float scaleX() const { return mScaleX; }
  float scaleY() const { return mScaleY; }
  // The curve's point count at the last draw (-1 before the first).
  std::int32_t curvePointCount() const { return mPointCount; }
  const std::vector<AM_Point>& settingCurve() const { return mCurve; }
  // A band handle's centre and its hit box (edges included).
  AM_Point handleCentre(std::int32_t band) const;
  AM_Rect handleBox(std::int32_t band) const;
  // The output-gain handle's hit box: 20 x 20 unscaled at the right edge.
  AM_Rect outputGainBox() const;
  // The alpha of a band outline that is not dragged: dark outlines keep their weight; pure black
  // (no luminance) and anything above 1 give 1.
  static float outlineAlpha(const float rgba[4], float bandOutlineAlpha);
  // The process-wide copy buffer (ports 0-24).
  static const float* copyBuffer();

 protected:
  std::int32_t ownPropertyCount() const override { return 8; }
  AM_View_Property* ownPropertyAt(std::int32_t index) override;

 private:
  static float* copyBufferStorage();
  void updateScales();
  // Loads the configurations from the "EQ Mode" parameter's value texts (at the first draws).
  void loadConfigurations();
  // The band whose box holds the point, or -1.
  std::int32_t bandAt(const AM_Point& point) const;
  bool showContextMenu(const AM_Point& point);
  void dragStep(const AM_Point& point);
  // The mode values of the "EQ Mode" parameter and their texts (at most 10).
  std::int32_t modeValueCount() const;
  std::string modeValueText(std::int32_t k) const;
  void sendValue(std::int32_t port, float value);
  // Drawing parts (AM_View_GenericEQDraw.cpp).
  void resizeBuffers(std::int32_t count);
  void drawBand(AM_Context* context, std::int32_t band, float baseline);
  void drawHandle(AM_Context* context, std::int32_t band);
  void drawOutputMarker(AM_Context* context);

  float mFrequency[kMaxBands] = {};
  float mGain[kMaxBands] = {};
  float mQ[kMaxBands] = {};
  std::int32_t mBandTypes[kMaxBands] = {};
  float mOutputGain = 0.0f;
  float mMeterFrequency[kMaxBands] = {};
  float mMeterGain[kMaxBands] = {};
  float mMeterQ[kMaxBands] = {};
  std::int32_t mBandCount = 6;
  float mMeterOutputGain = 0.0f;
  std::int32_t mDragTarget = -1;
  bool mRightButton = false;
  float mLastY = 0.0f;
  AM_Point mHandleSize[kMaxBands + 1] = {};
  std::vector<AM_Point> mCurve;
  std::vector<AM_Point> mPolygon;
  std::int32_t mPointCount = -1;
  std::int32_t mMode = -1;
  // The last mode "EQ Mode" received (it takes effect when the configurations load).
  std::int32_t mReceivedMode = 0;
  bool mModeReceived = false;
  float mScaleX = 1.0f, mScaleY = 1.0f;
  bool mConfigurationsLoaded = false;
  std::vector<std::unique_ptr<FilterConfiguration>> mConfigurations;
  float mMeterLineWidth = 1.0f;
  float mNeutralLineWidth = 0.1f;
  float mHandleSizeProperty = 10.0f;
  float mBandOutlineWidth = 0.1f;
  float mHandleInactiveAlpha = 0.5f;
  float mBandOutlineAlpha = 0.5f;
  float mHandleHighlightAlpha = 0.1f;
  bool mBandOutlineCompleteEQ = false;
  AM_Point mGrab{0.0f, 0.0f};
  AM_View_Property mProperties[8];
};
