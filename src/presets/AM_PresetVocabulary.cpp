/*
 * Defines the option-name tables and looks them up in both directions by walking to the empty
 * field, since a table carries no length.
 */
#include "AM_PresetVocabulary.h"

namespace AM_PresetVocabulary {

namespace {

// Position is the code, so inserting or reordering names changes the codes of those after them.
const NameField kScrollTypeFields[] = {"vertical", "horizontal", "auto", ""};
const NameField kAlignmentFields[] = {"none", "left", "right", ""};
const NameField kExpansionLevelFields[] = {"none",       "top level only", "one down", "two down",
                                           "three down", "all levels",     ""};

}  // namespace

const NameTable kScrollTypes{kScrollTypeFields};
const NameTable kAlignments{kAlignmentFields};
const NameTable kExpansionLevels{kExpansionLevelFields};

std::optional<std::string_view> nameOfCode(const NameTable& table, int code) {
  if (code < 0) return std::nullopt;
  for (int i = 0; table.fields[i][0] != 0; ++i)
    if (i == code) return std::string_view(table.fields[i]);
  return std::nullopt;
}

// Case matters, and an empty name finds nothing because the walk stops before comparing the ending
// field.
std::optional<int> codeOfName(const NameTable& table, std::string_view name) {
  for (int i = 0; table.fields[i][0] != 0; ++i)
    if (name == table.fields[i]) return i;
  return std::nullopt;
}

}  // namespace AM_PresetVocabulary
