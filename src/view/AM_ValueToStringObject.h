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
#include <span>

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
                             std::span<const TypedUnit> units, double& out);
  static bool parseWithUnits(const ParameterInfo* record, const char* text,
                             std::initializer_list<TypedUnit> units, double& out) {
    return parseWithUnits(record, text, std::span(units.begin(), units.size()), out);
  }

 protected:
  // The value as a float (0 for a null pointer).
  static float valueOf(const void* value);
  // Whether the formatter should print fine (the focus control's stored modifiers have shift).
  static bool isFine(AM_ViewMan* viewMan);

 private:
  char mName[kTextSize] = {};
};

// The kinds that write a number in one unit and read it back, each a row of a table: how it writes
// an integer (value type 0) and a continuous value (1, 2), and which units a typed text may carry
// besides none (a bare number is in the plain unit). "Tiers a, b": no decimal from a on, one from
// b on, else two; "pitch-like": whole values without decimals, others with two.
//   "ratio": integers "3:1", else tiers 10, 2 ("12 : 1", "4.0 : 1", "1.50 : 1"). Reads ":1".
//   "hertz": integers "440Hz", else tiers 100, 10 ("55.5Hz", "4.40Hz"); from 1000 on kilohertz
//     with two decimals ("1.00kHz"). Reads "hz", "khz".
//   "msec": as "hertz" in "ms" and "s", tiers 100, 1 ("12.5ms", "0.50ms", "1.50s").
//   "percent": integers "50%", else none from 10 on, one below ("12%", "5.3%"); fine "12.50%".
//     Reads "%".
//   "mix": the two shares ("70 : 30"), with two decimals when not whole or fine.
//   "balance": left and right, each twice its distance from the far end, at most 100
//     ("100 : 50"); fine with one decimal.
//   "dbval": integers "-6dB", else tiers 99.9999, 10 of the magnitude ("-100dB", "-12.3dB").
//     Reads "db".
//   "ips": integers "3ips", else tiers 50, 10 of the magnitude ("-12.3ips"). Reads "ips".
//   "semitones", "cents": pitch-like ("7st", "-0.50st"; "-12ct", "3.25ct"). Read "st", "semi",
//     "semitones"; "ct", "cent", "cents".
//   "envtime": a segment time of 0..100 whose time is 20 s x (value / 100)^3, as the envelopes
//     run their stages, written as "msec" writes milliseconds (20 -> "160ms", 50 -> "2.50s").
//     Reads "s", "ms"; a bare number is seconds.
//   "pitchhz": a pitch in semitones whose frequency is 440 Hz x 2^((value - 81) / 12), as the
//     filter's cutoff is tuned, written as "hertz" writes hertz (0 -> "4.09Hz"). Reads "hz",
//     "khz"; no frequency of 0 Hz or below.
//   "sixteenths": a time in sixteenth notes, as a division of the bar at the host's tempo,
//     pitch-like ("3/16", "2.50/16"). Reads "/16", and "/8", "/4", "/2", "/1" as their sixteenths.
// "mix", "balance" and the kinds from "semitones" on write integer and continuous values alike. A
// name the table lacks gets the generic rules.
class AM_UnitValueToStringObject : public AM_ValueToStringObject {
 public:
  struct Kind;  // a row of the table

  explicit AM_UnitValueToStringObject(const char* name);
  void formatValue(AM_ViewMan* viewMan, const ParameterInfo* record, const void* value,
                   char (&out)[kTextSize]) override;
  bool parseValue(AM_ViewMan* viewMan, const ParameterInfo* record, const char* text,
                  float& value) override;

 private:
  const Kind* mKind;  // null for a name the table lacks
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
