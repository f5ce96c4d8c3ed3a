#pragma once
// Test support: the value texts a format's view interface gives for whole-number parameters, the
// same in every format: a parameter with value names reads as the name (the engine's value or a
// given one rounded to the nearest), a value outside the names and a parameter without names as
// the number.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace trx_test {

// wave: a whole-number parameter without names; mode: one with names for at least 0 to 3.
template <class View, class Engine>
void expectWholeNumberValueTexts(View& view, Engine& engine, std::int32_t wave, std::int32_t mode) {
  engine.setParameterValue(mode, 3.0f, false);
  const std::string third = engine.getValueString(mode, false);
  ASSERT_NE(third, "n/a");
  struct Case {
    std::int32_t index;
    bool current;  // the engine's value instead of a given one
    float value;
    std::string text;
  };
  const Case cases[] = {
      {mode, true, 0.0f, third},
      {mode, false, 2.6f, third},  // rounded to the nearest name
      {mode, false, 99.0f, "99"},  // outside the names
      {wave, false, 2.4f, "2"},    // no names: the number
  };
  for (const Case& c : cases) {
    char text[32] = {};
    view.getParameterValueText(c.index, c.current ? nullptr : &c.value, text);
    EXPECT_EQ(std::string(text), c.text) << c.index << " " << c.value;
  }
}

}  // namespace trx_test
