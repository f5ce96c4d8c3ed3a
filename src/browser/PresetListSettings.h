#pragma once
// Small rules of a module's preset list: how far its folder tree opens (the editor preference
// "Folder Expansion Level" of section "PresetManager") and how a preset's extension is kept.
//
//   applyFolderExpansionLevel(*list.rootFolder(), folderExpansionLevel(store->value));
//
// Thread: [editor] for the tree; the texts: [any].
#include <string>
#include <string_view>

class PresetFolder;

// The level of a preference text: missing (null) 1; "none", "top level only", "one down", "two
// down", "three down" 0 to 4 and "all levels" 999 (exact); any other text a decimal number,
// -1 when anything follows it or there is none, 999 for 5 and above (negative numbers as they
// are: nothing below the root opens).
int folderExpansionLevel(const char* text);

// Expands the root and every folder down to the level's depth (top folders have depth 1);
// collapses every deeper folder.
void applyFolderExpansionLevel(PresetFolder& root, int level);

// The extension as the list keeps it: a leading dot added ("fxp" gives ".fxp"); one with its
// dot, and the empty extension, unchanged.
std::string presetExtensionWithDot(std::string_view extension);
