#pragma once
// AM_View_RangeSlider ("RangeSlider"): chooses a window (a low and a high value) inside a range
// with two handles, the bar between them, the wheel and animated jumps. The window goes to the
// ports "Min Value" and "Max Value", as a zoom and scroll pair to "Zoom" (log2 of range / window)
// and "Scroll", and to up to eight clients: controls that implement iRangeSliderClient to show
// only the chosen part of their content (curve and wave editors).
//
//   CONTROL type='RangeSlider' name='Zoom' bounds='0 0 24 103' parent='root'
//   PROPERTY control='Zoom' name='client' id='0' value='Wave'
//
// A client is connected to at most one slider; the two forget each other when either goes.
// While a slide runs ("Slidable": a press beyond a handle jumps the window by its width in about
// six ticks) the slider is in the timer chain.
//
// Thread: [editor].
#include <cstdint>

#include "AM_ClientTies.h"
#include "AM_ValueDrag.h"
#include "AM_ViewControl.h"

class AM_View_RangeSlider;

// The side of a control that shows a window of its content chosen by a range slider. The range
// starts at 0 and ends at getRangeMaximum; the window is never narrower than getMinimumSpan.
class iRangeSliderClient : public AM_TiedClient<AM_View_RangeSlider> {
 public:
  // Disconnects from its slider.
  virtual ~iRangeSliderClient();
  // A query the slider never makes (kept for the interface's slot order).
  virtual bool isRangeSliderClient() const { return true; }
  virtual float getRangeMaximum() = 0;
  virtual float getMinimumSpan() = 0;
  // The new window; the client stores it and redraws.
  virtual void rangeChanged(float low, float high) = 0;

  AM_View_RangeSlider* rangeSlider() const { return tiedOwner(); }
};

// The slider's traits for its client slots (AM_ClientTies.h).
struct AM_RangeSliderTies {
  using Owner = AM_View_RangeSlider;
  using Client = iRangeSliderClient;
  static constexpr const char* kName = "RangeSlider";
  static constexpr const char* kMenuTitle = "Range Slider Clients";
  static constexpr const char* kMenuLog =
      "RangeSlider_MenuMaker visitied %d controls, found %d sliders";
  static constexpr const char* kNotAClientLog =
      "NULL -> iRangeSliderClient* client = dynamic_cast<iRangeSliderClient*>( inClient );";
};

// The client submenu, the "client" lines and the ties come from AM_ClientTiesControl.
class AM_View_RangeSlider : public AM_ClientTiesControl<AM_RangeSliderTies> {
  friend class AM_ClientTiesControl<AM_RangeSliderTies>;

 public:
  // Ports.
  static constexpr std::int32_t kMinPort = 0;
  static constexpr std::int32_t kMaxPort = 1;
  static constexpr std::int32_t kZoomPort = 2;
  static constexpr std::int32_t kScrollPort = 3;
  // Drag modes.
  static constexpr std::int32_t kDragWindow = 0;
  static constexpr std::int32_t kDragLow = 1;
  static constexpr std::int32_t kDragHigh = 2;
  static constexpr std::int32_t kDragNothing = 3;

  static const AM_ControlTraits kTraits;

  AM_View_RangeSlider(AM_ViewMan* viewMan, const AM_Rect& bounds);
  // Its clients forget it.
  ~AM_View_RangeSlider() override;

  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  void timer() override { autoSlideStep(); }
  void draw(AM_Context* context) override;

  // Normalised positions (0..1) and values of the two ends.
  virtual float getLowPosition();
  virtual float getHighPosition();
  virtual float getLowValue();
  virtual float getHighValue();
  // The range value under a point (range start for a slider too short for its handles).
  virtual float valueAtPoint(const AM_Point& point) const;
  virtual void autoSlideStep();
  virtual void startAutoSlide(float distance);
  virtual void stopAutoSlide();
  // Applies a window (see the .cpp for the refusals); clients other than the sender hear it.
  virtual void setRange(float low, float high, const void* sender);
  virtual void updateZoomAndScroll();
  // A new tie takes the client's range and shows all of it.
  void connectClient(iRangeSliderClient* client, bool connect) override;

  std::int32_t dragMode() const { return mDragMode; }
  float rangeEnd() const { return mRangeEnd; }
  float minimumSpan() const { return mMinimumSpan; }
  float lowValue() const { return mLowValue; }
  float highValue() const { return mHighValue; }
  bool isSliding() const { return mSlideSpeed != 0.0f; }

 private:
  struct Edges {
    AM_Rect low, high, bar;
  };
  Edges edges();
  float travel() const;
  float axis(const AM_Point& point) const { return mVertical ? point.y : point.x; }
  void takeLimits(iRangeSliderClient* client);
  void notifyClients(const void* except);
  void setPortValue(std::int32_t port, float value);
  // The normalised position of a bound value port, else of the unbound value.
  float position(std::int32_t port, float unboundValue);
  void drawHandle(AM_Context* context, const AM_Rect& rect, AM_Graphic* graphic, bool low);

  bool mVertical = true;
  bool mFlipTriangles = false;
  bool mDragMiddle = false;
  bool mSlidable = false;
  float mThickness = 6.0f;
  float mGlue = 12.0f;
  float mLowAtPress = 0.0f, mHighAtPress = 0.0f;
  float mRangeStart = 0.0f;
  float mHighestLow = 100.0f;
  float mLowestHigh = 0.0f;
  float mRangeEnd = 100.0f;
  float mMinimumSpan = 0.0f;
  std::int32_t mDragMode = kDragNothing;
  AM_ValueDrag mDrag;
  bool mPressed = false;
  float mLowValue = 0.0f, mHighValue = 100.0f;
  AM_ClientTies<AM_RangeSliderTies> mClients{*this};
  float mSlideSpeed = 0.0f, mSlideTarget = 0.0f, mSlideWidth = 0.0f;
  bool mZoomToggled = false;
  float mSavedLow = 0.0f, mSavedHigh = 0.0f;
  AM_View_Property mProperties[6];
};
