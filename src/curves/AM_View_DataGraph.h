#pragma once
// AM_View_DataGraph ("DataGraph"): the live display of engine data: the oscilloscope trace, a
// spectrum on a logarithmic frequency axis with its frequency and dB scales, up to four data
// curves with names and label lines, or a cloud of points. Each timer tick it reads the live block
// of the first connected input (scope, spectrum, curves, points, in that order, for good), turns
// it into a list of pixel points, and paints the list into an offscreen image of its size times
// the interface scale that keeps an afterglow between frames. The process-wide graph mode ("eco",
// "fast", "glow", "fire", "wind", a preference of the editor) chooses the afterglow.
//
//   CONTROL type='DataGraph' name='Scope' bounds='10 10 256 128' parent='root'
//   PARAMETER control='Scope' port='Oscilloscope' module='Scope' parameter='Data'
//   PROPERTY control='Scope' name='colours' id='2' value='scopeTrace'
//
// Live blocks are engine memory read in place, without a lock, while the engine may be writing
// them (a torn block shows for one frame). Every count and size in them is checked against the
// parameter's size (its maximum) and the control's own limits before anything is read: at most
// 4 curves, kMaxPoints points in the list, kMaxColumns spectrum columns (a wider control draws
// the first ones and says so once in the log), kMaxLabels frequency labels.
//
// Block layouts (little-endian):
//  - Oscilloscope (kind 0x104): 512 unsigned bytes, 0 bottom, 255 top.
//  - Plain Spectrum (8200 bytes): int32 N, float rate, float re[1024], float im[1024].
//  - DataGraph Value (kind 0x104): int32 C, int32 n, 8 bytes, char[32] x 4 names, float x 4
//    label lines (0 bottom .. 1 top, negative none), then C x n floats 0..1 (a first value of
//    -10000 marks an absent curve).
//  - Points (kind 0x704): float (x, y) pairs in -100..100, 0 the centre.
//
// The render half is AM_View_DataGraphRender.cpp, the mouse, menu, wheel, drops and preference
// half AM_View_DataGraphMouse.cpp.
//
// In the timer step a frame's points, image, mode and mask are made on the editor thread, and the
// painting (afterglow, traces, mask) is queued in the view manager's frame batch, which paints
// it on a draw worker while the step draws (AM_FrameBatch.h); outside the step, or without
// workers, it is painted at once. Anything that changes the frame or shows the image (draw)
// first has a queued frame painted.
//
// Thread: [editor]; the graph mode and its preference description are shared by the editors of
// the process, which all run on the host's GUI thread. paintQueuedFrame runs on a draw worker.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "AM_View_DataGraphModes.h"
#include "AM_View_FontControl.h"
#include "iView_PropertyInterface.h"

class AM_Graphic;

class AM_View_DataGraph : public AM_View_FontControl, public AM_GlowFrameJob {
 public:
  enum Port : std::int32_t {
    kValuePort,
    kOscilloscopePort,
    kDoUpdatePort,
    kSpectrumPort,
    kBlurPort,
    kMeterOnPort,
    kPointsPort,
    kMeterOffPort,
    kScopeSource1Port,
    kScopeSource4Port = kScopeSource1Port + 3,
    kWheelPort,
  };
  enum ColourSlot : std::int32_t {
    kBackground,
    kBorder,
    kValue,
    kValue2,
    kMarks,
    kGrid,
    kValue3,
    kValue4,
  };
  enum GraphicSlot : std::int32_t { kBackgroundGraphic, kAlphaMaskGraphic };
  enum InputKind : std::int32_t { kScopeInput, kSpectrumInput, kCurvesInput, kPointsInput };
  enum DrawingStyle : std::int32_t { kPixels, kStroked, kFilled };

  static constexpr std::int32_t kMaxCurves = 4;
  static constexpr std::int32_t kMaxPoints = 16384;
  static constexpr std::int32_t kMaxColumns = 1024;
  static constexpr std::int32_t kMaxLabels = 32;
  static constexpr std::int32_t kScopeSamples = 512;
  static constexpr std::int32_t kSpectrumBytes = 8200;
  static constexpr std::int32_t kCurveHeaderBytes = 160;
  static constexpr float kSeparator = -10000.0f;

  static const AM_ControlTraits kTraits;

  AM_View_DataGraph(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_DataGraph() override;

  // Port 3 takes only a parameter of exactly kSpectrumBytes; the first scope-source port fetches
  // the names of the scope sources.
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  // The parameter's value, as the base answers it (never a float of the control's own).
  void* getCurrentValuePtr(std::int32_t port) override;
  void timer() override;
  void boundsChanged() override;
  void draw(AM_Context* context) override;
  // The graph-mode menu on the context click; other presses only redraw.
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  bool acceptsModulationSource(std::int32_t kind, const char* name, std::int32_t hint) override;
  bool dropModulationSource(std::int32_t kind, const char* name, std::int32_t hint) override;
  void getPreferenceDescriptions(std::vector<const AM_ViewPreferenceDescription*>& out) override;
  bool wantsPreference(const char* key) override;
  void preferenceChanged(const char* key, const char* value) override;

  // Fills the point list from the current input (see the class comment).
  virtual void computePoints();
  // With compute: new points, then (when any curve has points) a painted frame.
  virtual void renderFrame(bool compute);
  // The afterglow, the traces and the mask of the frame renderFrame prepared (AM_FrameJob).
  void paintQueuedFrame() override;
  // Keeps the border into the image and the composite the draw left to the batch.
  AM_GlowImage& glowImage() override { return mImage; }
  virtual void fillCurves(AM_Context* context);
  virtual void strokeCurves(AM_Context* context);
  virtual void drawScaleAndLabels(AM_Context* context);
  virtual void readGraphModePreference();
  // The scope source s goes to the first free connected source port, else round robin.
  virtual void assignScopeSource(std::int32_t source);

  // The process-wide graph mode (an index into AM_GraphModes::kNames).
  static std::int32_t graphMode();
  static void setGraphMode(std::int32_t mode);
  // The per-pixel part of an afterglow pass of mode kGlow, kFire or kWind over a BGRA buffer of
  // width x height pixels, rows stride pixels apart (the smear follows separately).
  static void transformAfterglow(std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                 std::int32_t stride, std::int32_t mode, bool productLook);
  // The text of a frequency label: "%d" below 1000 Hz, "%d.%dk" below 20000, else empty.
  static std::string frequencyLabel(float frequency);
  // The nine dB scale texts from range/2 down in steps of range/8 (short: no allocation).
  static std::array<std::string, 9> decibelLabels(float rangeDb);

  // What the last computation produced.
  std::int32_t inputKind() const { return mInputKind; }
  std::int32_t curveCount() const { return mCurveCount; }
  std::int32_t pointCount(std::int32_t curve) const { return mPointCount[curve & 3]; }
  std::int32_t curveStart(std::int32_t curve) const { return mCurveStart[curve & 3]; }
  float labelY(std::int32_t curve) const { return mLabelY[curve & 3]; }
  const char* curveName(std::int32_t curve) const { return mCurveName[curve & 3]; }
  const AM_Point& point(std::int32_t index) const { return mPoints[index]; }
  std::int32_t drawingStyle() const { return mDrawingStyle; }
  float endFrequency() const { return mEndFrequency; }
  std::int32_t labelCount() const { return mLabelCount; }
  std::int32_t labelColumn(std::int32_t l) const { return mLabelColumn[l]; }
  float labelFrequency(std::int32_t l) const { return mLabelFrequency[l]; }
  float columnLevel(std::int32_t c) const { return mColumnDb[c]; }
  bool isIdle() const { return mIdle; }
  bool productLook() const { return mProductLook; }
  // Frames painted since construction.
  std::int64_t framesRendered() const { return mFramesRendered; }
  AM_Context* offscreen() const { return mImage.image(); }

 protected:
  std::int32_t ownPropertyCount() const override { return kOwnProperties; }
  AM_View_Property* ownPropertyAt(std::int32_t index) override;

 private:
  static constexpr std::int32_t kOwnProperties = 13;

  // The live block of a port and its size in bytes; null when unconnected or absent.
  const unsigned char* liveBlock(std::int32_t port, std::size_t& size) const;
  bool connected(std::int32_t port) const { return mPorts[port].parameter != nullptr; }
  float width() const { return mBounds.width; }
  float height() const { return mBounds.height; }
  void rebuildLevelRows();
  void computeScopePoints();
  void computeSpectrumPoints();
  void computeCurvePoints();
  void computePointListPoints();
  // The points of one curve of the block into the list from mUsed; false when they do not fit.
  bool addPolyline(const float* values, std::int32_t n, float w, float h);
  bool addEnvelope(const float* values, std::int32_t n, float w, float h);
  bool addPairEnvelope(const float* values, std::int32_t n, float w, float h);
  bool appendPoint(float x, float y);
  void paintFrame();
  void applyAfterglow(AM_Context* image);
  void paintPixels(AM_Context* image);
  AM_Colour* curveColour(std::int32_t curve) const;
  float normalisedMeter(std::int32_t port) const;
  void releaseModes();

  // Look properties.
  float mMinDb = -24.0f, mRangeDb = 48.0f;
  float mLineWidthGraph = 1.0f, mLineWidthNormal = 1.0f, mLineWidthThick = 1.0f;
  std::int32_t mRedrawsBeforeStandby = 5;
  std::int32_t mPolygonLine = 0;
  float mPolyXoff = 0.0f, mPolyYoff = 1.2f, mAverageFactor = 7.0f, mXResolution = 0.1f;
  std::int32_t mLabelPosition = 0;
  float mHexagonClip = 0.0f;
  AM_View_Property mProperties[kOwnProperties];

  // The spectrum window and its labels.
  float mStartFrequency = 50.0f, mEndFrequency = 21000.0f;
  std::int32_t mLabelCount = 0;
  float mLabelFrequency[kMaxLabels] = {};
  std::int32_t mLabelColumn[kMaxLabels + 1] = {};
  float mColumnDb[kMaxColumns] = {};
  bool mColumnsLogged = false;

  // The update rhythm.
  std::int32_t mInputKind = kScopeInput;
  std::int32_t mFrameDivider = 0;
  float mLastDoUpdate = 0.0f;
  std::int32_t mPendingRedraws = 0;
  bool mCatchUpFrame = false;
  bool mIdle = true;
  std::int64_t mFramesRendered = 0;
  float mMeterOn = 0.0f, mMeterOff = 0.0f;

  // The point list.
  float mLevelToY[256] = {};
  std::int32_t mCurveCount = 1;
  std::int32_t mPointCount[kMaxCurves] = {};
  std::int32_t mCurveStart[kMaxCurves] = {};
  float mLabelY[kMaxCurves] = {-1.0f, -1.0f, -1.0f, -1.0f};
  char mCurveName[kMaxCurves][32] = {};
  std::vector<AM_Point> mPoints;  // kMaxPoints, made once
  std::int32_t mUsed = 0;
  std::int32_t mDrawingStyle = kStroked;
  std::int32_t mMeterStart = 0, mMeterEnd = 0;
  bool mOversizeLogged = false;
  // Scratch of the curve computations, grown once to the largest block seen.
  std::vector<float> mCurveValues, mColumnLows, mColumnHighs;

  AM_GlowImage mImage;
  std::int32_t mFrameMode = AM_GraphModes::kGlow;  // the mode of the frame being painted

  std::int32_t mScopeSourceCursor = 0;
  std::vector<std::string> mScopeSourceNames;
  bool mProductLook = false;
  bool mHoldsPreference = false;
};
