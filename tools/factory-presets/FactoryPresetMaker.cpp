/*
 * Turns one merged sound into preset text by driving a bare engine. makePresetText engages the
 * engine, sends each setting through apply in list order and reads the state back with stateOf.
 * That text is then put behind the meta comment, loaded into the same engine and read back a
 * second time, so the result is what the engine itself writes. The first failing step fills error
 * and gives an empty text.
 */
#include "FactoryPresetMaker.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "AM_TextUtils.h"
#include "ParameterInfo.h"
#include "Trommelux_AudioMan.h"

namespace FactoryPresets {

namespace {

class BareEngine : public Trommelux_AudioMan {
 protected:
  // Every sound states what it needs: nothing comes from the built-in default sound.
  void loadDefaultState() override {}
};

// The whole text has to be consumed, so "0.5x" is refused, and so is "+1", since from_chars takes
// no plus sign. "inf" and "nan" do parse and are turned away by the isfinite test.
bool isNumber(std::string_view text, float& value) {
  const auto [rest, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  return status == std::errc() && rest == text.data() + text.size() && std::isfinite(value);
}

std::string describe(const Sound& sound, const Setting& setting) {
  return sound.origin + " (" + sound.name + "), line " + std::to_string(setting.line) + ", " +
         setting.module + ":" + setting.parameter;
}

bool setOne(BareEngine& engine, const std::string& module, const std::string& parameter,
            const std::string& value, std::string& why) {
  const ParameterInfo* record = engine.findParameter(module.c_str(), parameter.c_str());
  if (!record) {
    why = "no such parameter";
    return false;
  }
  const std::int32_t index = engine.getParameterID(module.c_str(), parameter.c_str());
  // A value name of the parameter first (the voice counts are named "2" .. "8"), else a number.
  ValueNameView names;
  const std::int32_t count = engine.getValueStrings(index, names, false);
  bool named = false;
  for (std::int32_t i = 0; i < count && !named; ++i) named = value == names.name(i);
  float number = 0.f;
  // The engine turns a value name into its number; only a text that matches no name is read as a
  // number. For a parameter with a value named "2", the text "2" therefore means that name,
  // whatever number stands behind it.
  if (named ? !engine.getValueForText(index, value.c_str(), number, false)
            : !isNumber(value, number)) {
    why = "\"" + value + "\" is neither a value name nor a number";
    return false;
  }
  if (number < record->minValue || number > record->maxValue) {
    why = value + " lies outside " + std::to_string(record->minValue) + " .. " +
          std::to_string(record->maxValue);
    return false;
  }
  engine.setParameterValue(index, number, false);
  return true;
}

bool apply(BareEngine& engine, const Sound& sound, const Setting& setting, std::string& error) {
  std::string why;
  bool done = false;
  std::vector<double> numbers;
  if (setting.module == "MMap1" && setting.parameter == "Stps") {
    // The mapper's steps: a list of values, or one cycle of partials.
    std::vector<float> steps;
    constexpr std::string_view kHarmonics = "harmonics ";
    if (setting.value.rfind(kHarmonics, 0) == 0 &&
        parseNumberList(std::string_view(setting.value).substr(kHarmonics.size()), numbers)) {
      steps = harmonicCycle(numbers, 128);
    } else if (parseNumberList(setting.value, numbers) && numbers.size() <= 128) {
      for (const double v : numbers) steps.push_back(float(v));
    }
    const std::int32_t index = engine.getParameterID("MMap1", "Stps");
    // all_of is true for an empty list, so the empty test is needed: steps stays empty when the
    // list did not parse or held more than 128 numbers.
    const bool inRange = !steps.empty() && std::all_of(steps.begin(), steps.end(), [](float v) {
      return v >= -1.f && v <= 1.f;
    });
    if (index < 0 || !inRange) {
      why = "takes up to 128 numbers from -1 to 1, or \"harmonics\" and a list of partials";
    } else {
      // Shorter lists are filled up with zeros: 3 numbers get 125 zeros, and the block handed over
      // has 128 * 4 = 512 bytes.
      steps.resize(128, 0.f);
      engine.setParameterValueComplex(index, steps.data(), std::int32_t(steps.size() * 4));
      done = true;
    }
  } else if (setting.module == "Seq1" && setting.parameter.size() == 2 &&
             setting.parameter[0] == 'V' && setting.parameter[1] >= '1' &&
             setting.parameter[1] <= '8') {
    // A snapshot's steps in one line.
    if (!parseNumberList(setting.value, numbers) || numbers.size() > 16) {
      why = "takes up to 16 step values";
    } else {
      done = true;
      // "48, 0, 52, 0" sets V1_1 to V1_4 and leaves V1_5 onward as they were. The loop stops at
      // the first refused step, whose reason is in why.
      for (std::size_t i = 0; i < numbers.size() && done; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", numbers[i]);
        done = setOne(engine, "Seq1", setting.parameter + "_" + std::to_string(i + 1), text, why);
      }
    }
  } else {
    done = setOne(engine, setting.module, setting.parameter, setting.value, why);
  }
  if (!done) error = describe(sound, setting) + ": " + why;
  return done;
}

std::string stateOf(BareEngine& engine) {
  std::int32_t length = 0;
  const AM_StateText state = engine.getStateInfo(length, 0, nullptr);
  if (!state) return {};
  // strnlen stops at the first zero byte, so a terminator counted in length does not end up in the
  // string.
  return std::string(state->data(), ::strnlen(state->data(), std::size_t(length)));
}

}  // namespace

std::string metaComment(const Sound& sound) {
  struct Field {
    const char* key;
    const std::string& value;
    bool escaped;
  };
  const Field fields[] = {{"Bank", sound.bank, true},
                          {"Author", sound.author, true},
                          {"Description", sound.description, true},
                          {"Usage", sound.usage, true},
                          {"Categories", sound.categories, false},
                          {"Features", sound.features, false},
                          {"Character", sound.character, false}};
  std::string text = "/*@Meta\n\n";
  for (const Field& field : fields) {
    if (field.value.empty()) continue;
    text += std::string(field.key) + ":\n'";
    text += field.escaped ? AM_STD::escapeCommentString(field.value) : field.value;
    text += "'\n\n";
  }
  return text + "*/\n\n";
}

std::string makePresetText(const Sound& sound, std::string& error) {
  BareEngine engine;
  engine.engage();
  for (const Setting& setting : sound.settings)
    if (!apply(engine, sound, setting, error)) return {};
  const std::string settings = stateOf(engine);
  // The meta comment goes in through the engine's reader, so that the engine writes it back.
  const std::string withMeta = metaComment(sound) + settings;
  if (settings.empty() || !engine.setStateInfo(withMeta.data(), std::int32_t(withMeta.size()), 0)) {
    error = sound.origin + " (" + sound.name + "): the engine refused the settings";
    return {};
  }
  std::string text = stateOf(engine);
  // The reread state has to begin with exactly the comment that went in, byte for byte; a
  // reordered key or a differently escaped text makes the sound fail here.
  if (text.rfind(metaComment(sound), 0) != 0) {
    error = sound.origin + " (" + sound.name + "): the engine did not keep the meta comment";
    return {};
  }
  return text;
}

}  // namespace FactoryPresets
