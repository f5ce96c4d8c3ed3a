#pragma once
// The layout of the instrument's default state text, shared by the built-in text, its generator
// and its tests: productLayout turns a state text the engine wrote into the built-in default state
// (the "#AM=Vendrak" header of the product family and sections for the family's modules this
// product does not build, those of absent modules repeating the lines of a built one);
// engineLayout undoes what the engine would not write itself, so a written-back text can be
// compared with the built-in one. The built-in text is stored in the engine's layout and laid out
// once when first asked for.
//
// Thread: [any]; pure functions over constant tables.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace TrommeluxDefaults {

// Every module section of the product family, in the order of the text; the second name is
// the built module whose parameter lines an absent one repeats (empty: no lines).
struct Section {
  const char* id;
  const char* built;  // itself when the product builds it
};
inline constexpr Section kSections[] = {
    {"main", "main"},     {"PCore", "PCore"},   {"VCC", "VCC"},       {"ENV1", "ENV1"},
    {"ENV2", "ENV2"},     {"ENV3", "ENV1"},     {"ENV4", "ENV1"},     {"LFO1", "LFO1"},
    {"LFO2", "LFO1"},     {"Ramp1", ""},        {"Ramp2", ""},        {"MMap1", "MMap1"},
    {"MMap2", "MMap1"},   {"PhsIV", "PhsIV"},   {"Osc1", "Osc1"},     {"Osc2", "Osc2"},
    {"Osc3", "Osc1"},     {"Osc4", "Osc2"},     {"Multi1", "Multi1"}, {"Multi2", "Multi2"},
    {"Multi3", "Multi1"}, {"Multi4", "Multi2"}, {"Filt1", "Filt1"},   {"Filt2", "Filt1"},
    {"Filt3", "Filt1"},   {"Filt4", "Filt1"},   {"Lag1", "Lag1"},     {"Lag2", "Lag1"},
    {"VCA1", "VCA1"},     {"VCA2", "VCA2"},     {"Seq1", "Seq1"},     {"Scope1", "Scope1"},
    {"FXGrid", ""},       {"SpRev1", ""},       {"Dist1", ""},        {"Phase1", ""},
    {"Delay1", "Delay1"},
};

struct Parsed {
  std::string head;                                           // up to the first section
  std::vector<std::pair<std::string, std::string>> sections;  // id, lines
  std::string tail;                                           // from the packed section on
};

inline Parsed parse(std::string_view text) {
  Parsed parsed;
  std::size_t binary = text.find("\n\n// Section for ugly compressed binary Data");
  if (binary == std::string_view::npos) binary = text.size();
  parsed.tail = std::string(text.substr(binary));
  const std::string_view body = text.substr(0, binary);
  std::size_t at = 0;
  while (at < body.size()) {
    std::size_t end = body.find('\n', at);
    end = end == std::string_view::npos ? body.size() : end + 1;
    const std::string_view line = body.substr(at, end - at);
    if (line.substr(0, 4) == "#cm=") {
      std::string id(line.substr(4));
      while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
      parsed.sections.emplace_back(id, std::string());
    } else if (parsed.sections.empty()) {
      parsed.head += line;
    } else {
      parsed.sections.back().second += line;
    }
    at = end;
  }
  return parsed;
}

inline const std::string* sectionLines(const Parsed& parsed, std::string_view id) {
  for (const auto& [name, lines] : parsed.sections)
    if (name == id) return &lines;
  return nullptr;
}

// Lines without those of data blocks ("Label=", which number chunks of the packed section).
inline std::string withoutLabels(const std::string& lines) {
  std::string out;
  std::size_t at = 0;
  while (at < lines.size()) {
    std::size_t end = lines.find('\n', at);
    end = end == std::string::npos ? lines.size() : end + 1;
    const std::string_view line(lines.data() + at, end - at);
    if (line.substr(0, 6) != "Label=") out += line;
    at = end;
  }
  return out;
}

inline std::string replaceHeader(std::string head, std::string_view product) {
  const std::size_t at = head.find("#AM=");
  if (at == std::string::npos) return head;
  const std::size_t end = head.find('\n', at);
  head.replace(at + 4, (end == std::string::npos ? head.size() : end) - at - 4, product);
  return head;
}

inline std::string productLayout(std::string_view written) {
  const Parsed parsed = parse(written);
  std::string text = replaceHeader(parsed.head, "Vendrak");
  for (const Section& section : kSections) {
    text += "#cm=";
    text += section.id;
    text += '\n';
    const std::string* lines = sectionLines(parsed, section.built);
    if (!lines) continue;
    if (std::string_view(section.id) == section.built)
      text += *lines;
    else
      text += withoutLabels(*lines);
  }
  return text + parsed.tail;
}

// The text as this product's engine writes it: its own header and only the sections of modules
// it builds.
inline std::string engineLayout(std::string_view builtIn, std::string_view product) {
  const Parsed parsed = parse(builtIn);
  std::string text = replaceHeader(parsed.head, product);
  for (const auto& [id, lines] : parsed.sections) {
    bool built = false;
    for (const Section& section : kSections)
      if (id == section.id) built = id == section.built;
    if (!built) continue;
    text += "#cm=" + id + "\n" + lines;
  }
  return text + parsed.tail;
}

}  // namespace TrommeluxDefaults
