#pragma once
// AAX parameters as the plug-in declares them to the host: a value with its taper (how the
// normalised 0..1 value the host automates maps to the real value) and its display (the text
// the host shows). The plug-in builds them in its EffectInit and hands them to the parameter
// manager, which owns them.
//
//   auto* p = new AAX_CParameter<float>("1a", "Cutoff", 0.5f, AAX_CLinearTaperDelegate<float>(0,
//   1),
//                                       AAX_CNumberDisplayDelegate<float>(2), true);
//   p->SetNumberOfSteps(100);
//   manager.AddParameter(p);
//
// Two directions: the host moves a parameter with SetNormalizedValue (no echo to the host); the
// plug-in sets a value with SetValueWith* and the parameter tells the host through the
// manager's automation sink, as automation.
//
// Thread: the value is one atomic, so setters and getters are [any]; the declaration calls
// (steps, type, sink) run while the plug-in initialises [host].
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>

#include "AAX_Types.h"
#include "AM_Format.h"

// The host side of automation: told (id, normalised value) whenever the plug-in sets a value.
class AAX_AutomationSink {
 public:
  virtual ~AAX_AutomationSink() = default;
  virtual void parameterSetByPlugIn(const std::string& id, double normalized) = 0;
  // A gesture on the parameter began (true) or ended (false); hosts that record no gestures
  // ignore it.
  virtual void parameterTouched(const std::string& /*id*/, bool /*touched*/) {}
};

template <typename T>
class AAX_ITaperDelegate {
 public:
  virtual ~AAX_ITaperDelegate() = default;
  virtual std::unique_ptr<AAX_ITaperDelegate<T>> clone() const = 0;
  virtual T normalizedToReal(double normalized) const = 0;
  virtual double realToNormalized(T value) const = 0;
};

template <typename T>
class AAX_IDisplayDelegate {
 public:
  virtual ~AAX_IDisplayDelegate() = default;
  virtual std::unique_ptr<AAX_IDisplayDelegate<T>> clone() const = 0;
  virtual std::string valueToString(T value) const = 0;
};

// Linear from minimum to maximum; integer values round to the nearest whole number. A range of
// one value maps every normalised value onto it and that value onto 0.
template <typename T>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T> {
 public:
  AAX_CLinearTaperDelegate(T minimum, T maximum) : mMin(minimum), mMax(maximum) {}
  std::unique_ptr<AAX_ITaperDelegate<T>> clone() const override {
    return std::make_unique<AAX_CLinearTaperDelegate<T>>(*this);
  }
  T normalizedToReal(double x) const override {
    x = x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
    const double v = double(mMin) + x * (double(mMax) - double(mMin));
    if constexpr (std::is_integral_v<T>) return T(std::floor(v + 0.5));
    return T(v);
  }
  double realToNormalized(T value) const override {
    const double span = double(mMax) - double(mMin);
    if (!(span > 0.0)) return 0.0;
    const double x = (double(value) - double(mMin)) / span;
    return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
  }
  T minimum() const { return mMin; }
  T maximum() const { return mMax; }

 private:
  T mMin, mMax;
};

// Off below one half, on from one half.
class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<bool> {
 public:
  std::unique_ptr<AAX_ITaperDelegate<bool>> clone() const override {
    return std::make_unique<AAX_CBinaryTaperDelegate>(*this);
  }
  bool normalizedToReal(double x) const override { return x >= 0.5; }
  double realToNormalized(bool value) const override { return value ? 1.0 : 0.0; }
};

class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<bool> {
 public:
  AAX_CBinaryDisplayDelegate(const char* offText, const char* onText)
      : mOff(offText ? offText : ""), mOn(onText ? onText : "") {}
  std::unique_ptr<AAX_IDisplayDelegate<bool>> clone() const override {
    return std::make_unique<AAX_CBinaryDisplayDelegate>(*this);
  }
  std::string valueToString(bool value) const override { return value ? mOn : mOff; }

 private:
  std::string mOff, mOn;
};

// A number with `precision` decimals (whole numbers print without).
template <typename T>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T> {
 public:
  explicit AAX_CNumberDisplayDelegate(std::int32_t precision) : mPrecision(precision) {}
  std::unique_ptr<AAX_IDisplayDelegate<T>> clone() const override {
    return std::make_unique<AAX_CNumberDisplayDelegate<T>>(*this);
  }
  std::string valueToString(T value) const override {
    // The same text in every locale (a host's decimal comma would not read back).
    char text[AM_STD::kFixedTextRoom + 1];
    if constexpr (std::is_integral_v<T>)
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    else
      text[AM_STD::fixedToText(text, double(value),
                               std::clamp(int(mPrecision), 0, AM_STD::kMaxDecimals))] = 0;
    return text;
  }
  std::int32_t precision() const { return mPrecision; }

 private:
  std::int32_t mPrecision;
};

class AAX_IParameter {
 public:
  AAX_IParameter(const char* id, const char* name, bool automatable)
      : mId(id ? id : ""), mName(name ? name : ""), mAutomatable(automatable) {}
  virtual ~AAX_IParameter() = default;
  AAX_IParameter(const AAX_IParameter&) = delete;
  AAX_IParameter& operator=(const AAX_IParameter&) = delete;

  const std::string& Identifier() const { return mId; }
  const std::string& Name() const { return mName; }
  bool Automatable() const { return mAutomatable; }

  // [any] The host's move: no echo through the automation sink.
  void SetNormalizedValue(double x) {
    if (std::isnan(x)) return;  // no clamp holds a NaN back
    mNormalized.store(x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x), std::memory_order_relaxed);
  }
  double GetNormalizedValue() const { return mNormalized.load(std::memory_order_relaxed); }
  // [any] The plug-in's (its editor's) move of the normalised value: the host hears it as
  // automation, as of the SetValueWith* calls. A NaN is dropped.
  void RequestNormalizedValue(double x) {
    if (std::isnan(x)) return;
    storeFromPlugIn(x);
  }
  // [any] A gesture on the parameter begins and ends.
  void Touch() {
    if (mSink) mSink->parameterTouched(mId, true);
  }
  void Release() {
    if (mSink) mSink->parameterTouched(mId, false);
  }
  virtual double GetNormalizedDefaultValue() const = 0;
  // [any] The value as the parameter's own type converts it; false when the type differs.
  virtual bool GetValueAsBool(bool* out) const = 0;
  virtual bool GetValueAsInt32(std::int32_t* out) const = 0;
  virtual bool GetValueAsFloat(float* out) const = 0;
  // [any] The plug-in's sets; the host hears of them as automation. False for another type.
  virtual bool SetValueWithBool(bool value) = 0;
  virtual bool SetValueWithInt32(std::int32_t value) = 0;
  virtual bool SetValueWithFloat(float value) = 0;
  // The current value through the display delegate.
  virtual std::string ValueText() const = 0;

  void SetNumberOfSteps(std::uint32_t steps) { mSteps = steps; }
  std::uint32_t GetNumberOfSteps() const { return mSteps; }
  void SetType(AAX_ParameterType type) { mType = type; }
  AAX_ParameterType GetType() const { return mType; }
  void SetAutomationSink(AAX_AutomationSink* sink) { mSink = sink; }

 protected:
  void storeFromPlugIn(double normalized) {
    SetNormalizedValue(normalized);
    if (mSink) mSink->parameterSetByPlugIn(mId, GetNormalizedValue());
  }

 private:
  std::string mId, mName;
  bool mAutomatable;
  std::atomic<double> mNormalized{0.0};
  std::uint32_t mSteps = 0;
  AAX_ParameterType mType = AAX_ParameterType::Continuous;
  AAX_AutomationSink* mSink = nullptr;
};

template <typename T>
class AAX_CParameter : public AAX_IParameter {
 public:
  AAX_CParameter(const char* id, const char* name, T defaultValue,
                 const AAX_ITaperDelegate<T>& taper, const AAX_IDisplayDelegate<T>& display,
                 bool automatable)
      : AAX_IParameter(id, name, automatable),
        mTaper(taper.clone()),
        mDisplay(display.clone()),
        mDefault(mTaper->realToNormalized(defaultValue)) {
    SetNormalizedValue(mDefault);
  }

  T GetValue() const { return mTaper->normalizedToReal(GetNormalizedValue()); }
  double GetNormalizedDefaultValue() const override { return mDefault; }
  T GetDefaultValue() const { return mTaper->normalizedToReal(mDefault); }

  bool GetValueAsBool(bool* out) const override { return get(out); }
  bool GetValueAsInt32(std::int32_t* out) const override { return get(out); }
  bool GetValueAsFloat(float* out) const override { return get(out); }
  bool SetValueWithBool(bool value) override { return set(value); }
  bool SetValueWithInt32(std::int32_t value) override { return set(value); }
  bool SetValueWithFloat(float value) override { return set(value); }
  std::string ValueText() const override { return mDisplay->valueToString(GetValue()); }

 private:
  template <typename U>
  bool get(U* out) const {
    if constexpr (!std::is_same_v<T, U>) {
      (void)out;
      return false;
    } else {
      if (!out) return false;
      *out = GetValue();
      return true;
    }
  }
  template <typename U>
  bool set(U value) {
    if constexpr (!std::is_same_v<T, U>) {
      (void)value;
      return false;
    } else {
      storeFromPlugIn(mTaper->realToNormalized(value));
      return true;
    }
  }

  std::unique_ptr<AAX_ITaperDelegate<T>> mTaper;
  std::unique_ptr<AAX_IDisplayDelegate<T>> mDisplay;
  double mDefault;
};
