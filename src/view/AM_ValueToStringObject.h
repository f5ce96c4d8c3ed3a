#pragma once
// The value-to-string formatters: small objects that turn a parameter value into the short text
// that value displays, the info display and menus show ("440Hz", "12.5ms", "50 : 50"). One
// object of each kind is registered process-wide with the controls registrar (registerVocabulary)
// under its kind name; a GUI description's PARAMETER line picks one for a port by that name, and
// a port that binds a continuous parameter without one gets "generic".
//
//   AM_ValueToStringObject* hertz = viewMan->findValueToString("hertz");
//   char text[32];
//   hertz->formatValue(viewMan, record, &value, text);   // 999.96 -> "1000Hz"
//
// Every kind formats integer values (value type 0) and continuous values (1 and 2) its own way and
// hands every other value type to the generic rules: type 5 (a modulation-source assignment)
// names the parameter it points at ("Module: Long Name"), anything else is "unknown value".
// "rounded" means floor(value + 0.5), "truncated" conversion toward zero; every text stays within
// the 32-byte buffer (NUL included). A null record leaves the buffer untouched.
//
// The kinds "percent", "mix" and "balance" print more decimals while the focus control was pressed
// with shift (its stored modifiers have bit 0).
//
// Each kind also reads a typed text back (parseValue): "2.5 s", "440Hz", "-6 dB", or a bare
// number in the kind's plain unit; the unit is one the kind writes (case and blanks do not
// matter), so a text in another unit is refused rather than misread.
//
//   float value = 0;
//   if (hertz->parseValue(viewMan, record, "1.2 kHz", value)) ...   // value 1200
//
// Thread: [editor]. The objects are shared by every editor of the process, which all run on the
// host's user-interface thread; they keep no state of a call.
#include <cstdint>
#include <initializer_list>

#include "AM_Object.h"

class AM_ViewMan;
struct ParameterInfo;

class AM_ValueToStringObject : public AM_Tree {
 public:
  static constexpr std::int32_t kTextSize = 32;
  // Named "noSetATValueToStringObject" until a name is given.
  AM_ValueToStringObject();
  explicit AM_ValueToStringObject(const char* name);
  ~AM_ValueToStringObject() override = default;

  // The kind name.
  const char* getName() const override { return mName; }
  void setName(const char* name);

  // This object when its name equals the name, else the search in its first child, then in its
  // next sibling (the later siblings are walked in a loop).
  virtual AM_ValueToStringObject* findFormatter(const char* name);
  // Whether a port bound to the record may use this formatter: every kind answers yes.
  virtual bool acceptsParameter(const ParameterInfo* /*record*/) { return true; }
  // Writes the text of the value (a float; for a chunk its bytes, which no kind reads).
  virtual void formatValue(AM_ViewMan* viewMan, const ParameterInfo* record, const void* value,
                           char (&out)[kTextSize]);
  // The value a typed text stands for: a number (a point as the decimal mark in every locale)
  // and, after optional blanks, one of the kind's units or none. False, with the value untouched,
  // for any other text, a number that is not finite, a null record or text, or a record of a
  // value type the kind does not show as a number. The value is not clamped to the range.
  virtual bool parseValue(AM_ViewMan* viewMan, const ParameterInfo* record, const char* text,
                          float& value);
  // The parameter whose value the text of the record's values also depends on (a mode that
  // chooses the unit), so that a shown value's text may change while the value stays; null when
  // the text follows the value alone. A readout watches that one value instead of formatting
  // its text again on every timer step.
  virtual const ParameterInfo* followedParameter(AM_ViewMan* /*viewMan*/,
                                                 const ParameterInfo& /*record*/) const {
    return nullptr;
  }

  // The generic rules, which every kind falls back to.
  static void formatGeneric(AM_ViewMan* viewMan, const ParameterInfo* record, const void* value,
                            char (&out)[kTextSize]);
  // Makes the twenty-three kinds in their registration order and hands each to the view manager's
  // registerValueToString (objects it refuses are deleted).
  static void registerAll(AM_ViewMan* viewMan);

  // One unit a kind reads, and what one of it is in the parameter's plain values.
  struct TypedUnit {
    const char* unit;  // lower case, no blanks; "" for a bare number
    double scale;
  };
  // A number followed by one of the units (compared without case and blanks), times the unit's
  // scale; false for any other text. Records of types above 2 are refused.
  static bool parseWithUnits(const ParameterInfo* record, const char* text,
                             std::initializer_list<TypedUnit> units, double& out);

 protected:
  // The value as a float (0 for a null pointer).
  static float valueOf(const void* value);
  // Whether the formatter should print fine (the focus control's stored modifiers have shift).
  static bool isFine(AM_ViewMan* viewMan);

 private:
  char mName[kTextSize] = {};
};

class AM_RatioValueToStringObject : public AM_ValueToStringObject {
 public:
  AM_RatioValueToStringObject() : AM_ValueToStringObject("ratio") {}
  void formatValue(AM_ViewMan* viewMan, const ParameterInfo* record, const void* value,
                   char (&out)[kTextSize]) override;
  bool parseValue(AM_ViewMan* viewMan, const ParameterInfo* record, const char* text,
                  float& value) override;
};

class AM_HertzValueToStringObject : public AM_ValueToStringObject {
 public:
  AM_HertzValueToStringObject() : AM_ValueToStringObject("hertz") {}
  void formatValue(AM_ViewMan* viewMan, const ParameterInfo* record, const void* value,
                   char (&out)[kTextSize]) override;
  bool parseValue(AM_ViewMan* viewMan, const ParameterInfo* record, const char* text,
                  float& value) override;
};

class AM_MsecValueToStringObject : public AM_ValueToStringObject {
 public:
  AM_MsecValueToStringObject() : AM_ValueToStringObject("msec") {}
  void formatValue(AM_ViewMan* viewMan, const ParameterInfo* record, const void* value,
                   char (&out)[kTextSize]) override;
  bool parseValue(AM_ViewMan* viewMan, const ParameterInfo* record, const char* text,
                  float& value) override;
};

class AM_PercentValueToStringObject : public AM_ValueToStringObject {
 public:
  AM_PercentValueToStringObject() : AM_ValueToStringObject("percent") {}
  void formatValue(AM_ViewMan* viewMan, const ParameterInfo* record, const void* value,
                   char (&out)[kTextSize]) override;
  bool parseValue(AM_ViewMan* viewMan, const ParameterInfo* record, const char* text,
                  float& value) override;
};

class AM_MixValueToStringObject : public AM_ValueToStringObject {
 public:
  AM_MixValueToStringObject() : AM_ValueToStringObject("mix") {}
  void formatValue(AM_ViewMan* viewMan, const ParameterInfo* record, const void* value,
                   char (&out)[kTextSize]) override;
};

class AM_BalanceValueToStringObject : public AM_ValueToStringObject {
 public:
  AM_BalanceValueToStringObject() : AM_ValueToStringObject("balance") {}
  void formatValue(AM_ViewMan* viewMan, const ParameterInfo* record, const void* value,
                   char (&out)[kTextSize]) override;
};

class AM_DBValueToStringObject : public AM_ValueToStringObject {
 public:
  AM_DBValueToStringObject() : AM_ValueToStringObject("dbval") {}
  void formatValue(AM_ViewMan* viewMan, const ParameterInfo* record, const void* value,
                   char (&out)[kTextSize]) override;
  bool parseValue(AM_ViewMan* viewMan, const ParameterInfo* record, const char* text,
                  float& value) override;
};

class AM_IpsValueToStringObject : public AM_ValueToStringObject {
 public:
  AM_IpsValueToStringObject() : AM_ValueToStringObject("ips") {}
  void formatValue(AM_ViewMan* viewMan, const ParameterInfo* record, const void* value,
                   char (&out)[kTextSize]) override;
  bool parseValue(AM_ViewMan* viewMan, const ParameterInfo* record, const char* text,
                  float& value) override;
};

// Two texts for integer values: the first for values up to 0 (truncated), the second above.
class AM_BtnValueToStringObject : public AM_ValueToStringObject {
 public:
  AM_BtnValueToStringObject(const char* name, const char* offText, const char* onText)
      : AM_ValueToStringObject(name), mOffText(offText), mOnText(onText) {}
  void formatValue(AM_ViewMan* viewMan, const ParameterInfo* record, const void* value,
                   char (&out)[kTextSize]) override;
  bool parseValue(AM_ViewMan* viewMan, const ParameterInfo* record, const char* text,
                  float& value) override;

 private:
  const char* mOffText;  // static texts
  const char* mOnText;
};

// The empty text for every value.
class AM_EmptyValueToStringObject : public AM_ValueToStringObject {
 public:
  AM_EmptyValueToStringObject() : AM_ValueToStringObject("empty") {}
  void formatValue(AM_ViewMan* viewMan, const ParameterInfo* record, const void* value,
                   char (&out)[kTextSize]) override;
};

// Semitones ("7st", "-0.50st"): whole values without decimals, others with two.
class AM_SemitonesValueToStringObject : public AM_ValueToStringObject {
 public:
  AM_SemitonesValueToStringObject() : AM_ValueToStringObject("semitones") {}
  void formatValue(AM_ViewMan* viewMan, const ParameterInfo* record, const void* value,
                   char (&out)[kTextSize]) override;
  bool parseValue(AM_ViewMan* viewMan, const ParameterInfo* record, const char* text,
                  float& value) override;
};

// Cents ("-12ct", "3.25ct"), written as semitones are.
class AM_CentsValueToStringObject : public AM_ValueToStringObject {
 public:
  AM_CentsValueToStringObject() : AM_ValueToStringObject("cents") {}
  void formatValue(AM_ViewMan* viewMan, const ParameterInfo* record, const void* value,
                   char (&out)[kTextSize]) override;
  bool parseValue(AM_ViewMan* viewMan, const ParameterInfo* record, const char* text,
                  float& value) override;
};

// A segment time of 0..100 whose time is 20 s x (value / 100)^3, as the envelopes run their
// stages: written as "msec" writes milliseconds (20 -> "160ms", 50 -> "2.50s"); a bare typed
// number is seconds.
class AM_EnvelopeTimeValueToStringObject : public AM_ValueToStringObject {
 public:
  AM_EnvelopeTimeValueToStringObject() : AM_ValueToStringObject("envtime") {}
  void formatValue(AM_ViewMan* viewMan, const ParameterInfo* record, const void* value,
                   char (&out)[kTextSize]) override;
  bool parseValue(AM_ViewMan* viewMan, const ParameterInfo* record, const char* text,
                  float& value) override;
  // The time in seconds of a value, and the value of a time.
  static double secondsOf(double value);
  static double valueOfSeconds(double seconds);
};

// A pitch in semitones whose frequency is 440 Hz x 2^((value - 81) / 12), as the filter's cutoff
// is tuned (0 -> "4.09Hz"), written as "hertz" writes hertz.
class AM_PitchHertzValueToStringObject : public AM_ValueToStringObject {
 public:
  AM_PitchHertzValueToStringObject() : AM_ValueToStringObject("pitchhz") {}
  void formatValue(AM_ViewMan* viewMan, const ParameterInfo* record, const void* value,
                   char (&out)[kTextSize]) override;
  bool parseValue(AM_ViewMan* viewMan, const ParameterInfo* record, const char* text,
                  float& value) override;
  static double hertzOf(double value);
  static double valueOfHertz(double hertz);
};

// A time in sixteenth notes, as a division of the bar at the host's tempo: "3/16" ("2.50/16"
// between whole sixteenths); "1/8", "1/4", "1/2" and "1/1" are read as their sixteenths, a bare
// number as sixteenths.
class AM_SixteenthsValueToStringObject : public AM_ValueToStringObject {
 public:
  AM_SixteenthsValueToStringObject() : AM_ValueToStringObject("sixteenths") {}
  void formatValue(AM_ViewMan* viewMan, const ParameterInfo* record, const void* value,
                   char (&out)[kTextSize]) override;
  bool parseValue(AM_ViewMan* viewMan, const ParameterInfo* record, const char* text,
                  float& value) override;
};

// A value whose unit another parameter of its module chooses, its mode: an oscillator's "Tune"
// by "TMode" (semitones "7st", ratios "8 : 1" and "1 : 8", "7.00Hz", clocked "0.88/beat"), its
// "Fine" by "FineTy" (cents at two per unit, hertz, per beat, ratio), its "FMDpt" by "FMRes"
// (cents or semitones at a source's full swing), the LFO's "Rate" by "Sync" (the length of a
// cycle: "250ms", "0.25 beats") and the glide by "PortaM" ("500ms", "500ms/oct"). The scales are
// the modules' own (ModeScales.h). The text and the reading of a typed text follow the mode's
// current value in the view interface; a typed text is read in the mode's unit (a bare number
// too). Without a mode parameter to read, the kind's default mode holds.
class AM_ModeValueToStringObject : public AM_ValueToStringObject {
 public:
  using ModeFormat = void (*)(std::int32_t mode, float value, char (&out)[kTextSize]);
  // The plain value of a typed text in the mode's unit; false to refuse it.
  using ModeParse = bool (*)(std::int32_t mode, const ParameterInfo* record, const char* text,
                             double& value);

  AM_ModeValueToStringObject(const char* name, const char* modeName, std::int32_t defaultMode,
                             ModeFormat format, ModeParse parse);
  void formatValue(AM_ViewMan* viewMan, const ParameterInfo* record, const void* value,
                   char (&out)[kTextSize]) override;
  bool parseValue(AM_ViewMan* viewMan, const ParameterInfo* record, const char* text,
                  float& value) override;
  // The mode parameter of the record's module, when the view interface has one.
  const ParameterInfo* followedParameter(AM_ViewMan* viewMan,
                                         const ParameterInfo& record) const override;
  // The current value (rounded) of the mode parameter of the record's module, else the default.
  std::int32_t modeOf(AM_ViewMan* viewMan, const ParameterInfo& record) const;

  // The kinds "tune", "finetune", "fmdepth", "lforate" and "glide", in that order.
  static void makeKinds(AM_ValueToStringObject* (&out)[5]);

 private:
  const char* mModeName;  // a static text
  std::int32_t mDefaultMode;
  ModeFormat mFormat;
  ModeParse mParse;
};
