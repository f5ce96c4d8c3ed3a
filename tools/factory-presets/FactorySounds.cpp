/*
 * Reads sound lists into Sound records and supplies the small parsers and the waveform maths that
 * go with them. parseSoundList walks the text once, line by line: a section line appends a Sound,
 * and the lines after it fill that last one until the next section. merged then lays a sound over
 * the base, giving a settings list to be applied from front to back. parsePitch and
 * parseNumberList check texts and hand out their numbers.
 */
#include "FactorySounds.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <set>

namespace FactoryPresets {

namespace {

// Dropping '\r' lets a list with CRLF line ends parse like one with LF. The result points into the
// caller's text and is valid only as long as that is.
std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A preset's name becomes its file's name: no path separators, no dot at the start, nothing a
// file system or the meta comment could misread.
bool usableName(std::string_view name) {
  if (name.empty() || name.size() > 60 || name.front() == '.' || name.front() == ' ' ||
      name.back() == ' ')
    return false;
  // The cast to an unsigned byte keeps UTF-8 letters usable: a byte such as 0xC3 would be negative
  // as a signed char and count as a control character.
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || c == '\\' || c == '\'' || c == ':' || std::uint8_t(c) < 0x20;
  });
}

std::string* metaField(Sound& sound, std::string_view key) {
  if (key == "Author") return &sound.author;
  if (key == "Description") return &sound.description;
  if (key == "Usage") return &sound.usage;
  if (key == "Categories") return &sound.categories;
  if (key == "Features") return &sound.features;
  if (key == "Character") return &sound.character;
  return nullptr;
}

}  // namespace

bool parseSoundList(std::string_view text, const std::string& fileName, const std::string& bank,
                    std::vector<Sound>& sounds, std::string& error) {
  std::set<std::string> names;
  std::int32_t lineNumber = 0;
  std::size_t at = 0;
  // The <= lets the last line through when it has no line break, and at becomes size + 1 after it,
  // which ends the loop. A text ending in a break yields one more, empty line, which is skipped.
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    ++lineNumber;
    const std::string_view line = trimmed(text.substr(at, end - at));
    at = end + 1;
    const std::string where = fileName + ":" + std::to_string(lineNumber);
    if (line.empty() || line.front() == '#') continue;

    if (line.front() == '[') {
      if (line.back() != ']') {
        error = where + ": a section line ends with ']'";
        return false;
      }
      const std::string name(trimmed(line.substr(1, line.size() - 2)));
      if (!usableName(name)) {
        error = where + ": \"" + name + "\" cannot be a preset's name";
        return false;
      }
      if (!names.insert(name).second) {
        error = where + ": a second sound named \"" + name + "\"";
        return false;
      }
      Sound sound;
      sound.name = name;
      sound.bank = bank;
      sound.origin = where;
      sounds.push_back(std::move(sound));
      continue;
    }
    if (sounds.empty()) {
      error = where + ": a line before the first [sound]";
      return false;
    }
    Sound& sound = sounds.back();
    const std::size_t colon = line.find(':');
    const std::size_t equals = line.find('=');
    if (colon == std::string_view::npos) {
      error = where + ": neither \"Key: text\" nor \"Module:Parameter = value\"";
      return false;
    }
    // Meta keys are tried before the '=' test, so their text may hold '=' and further colons.
    if (std::string* field = metaField(sound, trimmed(line.substr(0, colon)))) {
      *field = std::string(trimmed(line.substr(colon + 1)));
      continue;
    }
    if (trimmed(line.substr(0, colon)) == "Pitch") {
      sound.pitch = std::string(trimmed(line.substr(colon + 1)));
      Pitch pitch;
      if (sound.pitch.empty() || !parsePitch(sound.pitch, pitch)) {
        error = where +
                ": \"Pitch:\" takes intervals in semitones from the key (\"0, 12\"), or "
                "\"untuned:\" and the reason";
        return false;
      }
      continue;
    }
    if (equals == std::string_view::npos || equals < colon) {
      error = where + ": \"" + std::string(line.substr(0, colon)) +
              "\" is no meta key, and a setting needs \"Module:Parameter = value\"";
      return false;
    }
    Setting setting;
    setting.module = std::string(trimmed(line.substr(0, colon)));
    // In "Osc1:PDWv1 = Square" the colon is at 4 and '=' at 11, so the 6 characters from 5 on are
    // taken and trimmed to "PDWv1".
    setting.parameter = std::string(trimmed(line.substr(colon + 1, equals - colon - 1)));
    setting.value = std::string(trimmed(line.substr(equals + 1)));
    setting.line = lineNumber;
    if (setting.module.empty() || setting.parameter.empty() || setting.value.empty()) {
      error = where + ": a setting needs a module, a parameter and a value";
      return false;
    }
    sound.settings.push_back(std::move(setting));
  }
  return true;
}

Sound merged(const Sound& base, const Sound& sound) {
  Sound out = sound;
  // An empty field counts as not given, so a sound cannot blank a text the base sets. Name, bank
  // and origin stay the sound's own.
  for (const auto field : {&Sound::author, &Sound::description, &Sound::usage, &Sound::categories,
                           &Sound::features, &Sound::character, &Sound::pitch})
    if (out.*field == "") out.*field = base.*field;
  out.settings = base.settings;
  out.settings.insert(out.settings.end(), sound.settings.begin(), sound.settings.end());
  return out;
}

bool parsePitch(std::string_view text, Pitch& pitch) {
  pitch = Pitch{};
  text = trimmed(text);
  if (text.empty()) {
    pitch.intervals = {0.0};
    return true;
  }
  constexpr std::string_view kUntuned = "untuned:";
  if (text.rfind(kUntuned, 0) == 0) {
    pitch.untunedBecause = std::string(trimmed(text.substr(kUntuned.size())));
    return !pitch.untunedBecause.empty();
  }
  return parseNumberList(text, pitch.intervals) &&
         std::all_of(pitch.intervals.begin(), pitch.intervals.end(),
                     [](double v) { return std::fabs(v) <= 48.0; });
}

bool parseNumberList(std::string_view text, std::vector<double>& numbers) {
  numbers.clear();
  std::size_t at = 0;
  // Each pass needs a number: "1,,2" and "1," fail on the empty piece, the latter because at then
  // equals the size and the loop runs once more. After a failure numbers holds what was read
  // before it.
  while (at <= text.size()) {
    std::size_t end = text.find(',', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = trimmed(text.substr(at, end - at));
    double value = 0.0;
    const auto [rest, status] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (piece.empty() || status != std::errc() || rest != piece.data() + piece.size() ||
        !std::isfinite(value))
      return false;
    numbers.push_back(value);
    at = end + 1;
  }
  return !numbers.empty();
}

// Sums the sines step by step, then divides by the peak. With count 4 and partials {1} the result
// is 0, 1, 0, -1 up to rounding. No partials give zeros, as the division is skipped, and a count
// below 1 yields one step.
std::vector<float> harmonicCycle(const std::vector<double>& partials, std::int32_t count) {
  std::vector<double> cycle(std::size_t(std::max(count, 1)), 0.0);
  for (std::size_t i = 0; i < cycle.size(); ++i)
    for (std::size_t k = 0; k < partials.size(); ++k)
      cycle[i] += partials[k] * std::sin(2.0 * std::numbers::pi * double(k + 1) * double(i) /
                                         double(cycle.size()));
  double largest = 0.0;
  for (const double v : cycle) largest = std::max(largest, std::fabs(v));
  std::vector<float> out;
  for (const double v : cycle) out.push_back(float(largest > 0.0 ? v / largest : 0.0));
  return out;
}

}  // namespace FactoryPresets
