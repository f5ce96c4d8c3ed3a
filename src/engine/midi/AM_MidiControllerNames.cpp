/*
 * Builds the name tables at compile time: constinit makes compilation fail if a table would need
 * code at start-up. The mode names are literals, while the channel and controller names come from
 * small generators that share one digit writer. That writer adds no terminator, so the generators
 * must start from zeroed entries.
 */
#include "AM_MidiControllerNames.h"

namespace {

// Writes a number of up to three digits, padded with leading zeros to minDigits; answers the
// number of characters written.
constexpr std::int32_t putNumber(char* out, std::int32_t value, std::int32_t minDigits) {
  char digits[4] = {};
  std::int32_t count = 0;
  // Digits come out lowest first and are reversed below. The do loop gives value 0 its one digit.
  do {
    digits[count++] = char('0' + value % 10);
    value /= 10;
  } while (value > 0 && count < 3);
  while (count < minDigits && count < 3) digits[count++] = '0';
  for (std::int32_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

constexpr std::array<ValueName, kMidiChannelNameCount> makeChannelNames() {
  std::array<ValueName, kMidiChannelNameCount> names{};
  for (std::int32_t i = 0; i < kMidiChannelNameCount; ++i) putNumber(names[i].text, i + 1, 1);
  return names;
}

constexpr std::array<ValueName, kMidiControllerNumberNameCount> makeNumberNames() {
  std::array<ValueName, kMidiControllerNumberNameCount> names{};
  for (std::int32_t i = 0; i < 127; ++i) putNumber(names[i].text, i + 1, 1);
  // Index 127 + k pairs controller k with k + 32: k = 5 writes "05", then '+' at position 2 and
  // "37" behind it, giving "05+37".
  for (std::int32_t k = 0; k < 32; ++k) {
    char* out = names[127 + k].text;
    std::int32_t n = putNumber(out, k, 2);
    out[n++] = '+';
    putNumber(out + n, k + 32, 1);
  }
  return names;
}

}  // namespace

constinit const std::array<ValueName, kControllerModeCount> ControllerModeNames = {
    {{"Encoder127"}, {"Encoder64"}, {"Continuous7bit"}, {"Continuous14bit"}}};
constinit const std::array<ValueName, kMidiChannelNameCount> MidiChannelNames = makeChannelNames();
constinit const std::array<ValueName, kMidiControllerNumberNameCount> MidiControllerNumberNames =
    makeNumberNames();
