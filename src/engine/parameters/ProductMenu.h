#pragma once
// ProductMenu: the named menus products define in static tables, above all "ModulationMenu",
// which lists a product's modulation sources in display order with their names and separators.
// The editor's value displays and menus and the engine look a menu up by key and product name;
// typed text picks an entry with findItemByNamePrefix.
//
//   const ProductMenu* menu = findModulationMenuEntry("ModulationMenu", "Trommelux");
//   const ProductMenuEntry* e = findItemByNamePrefix(menu, "lt");   // "LFO Triangle"
//
// Entry ids are modulation-source indices as the engine numbers them in tree order (0 "none");
// -1 marks a separator ("-") and the closing entry (empty name).
//
// Thread: [any]. The list is filled once, on first use, and never changes afterwards.
#include <cstdint>
#include <string>
#include <vector>

struct ProductMenuEntry {
  std::int32_t id = -1;
  std::string name;
};

struct ProductMenu {
  std::string product;
  std::string menuKey;
  std::vector<ProductMenuEntry> entries;
};

// [any] Every registered menu (the products' tables, in registration order).
const std::vector<ProductMenu>& productMenus();

// [any] The menu of that key for the product; when the product is empty or has none, the menu
// of that key registered without a product; null otherwise.
const ProductMenu* findModulationMenuEntry(std::string menuKey, std::string product);

// [any] The entry typed text abbreviates: its first character must start the entry's name, the
// others must follow in the name in order (ASCII letters without case). The entry where the
// last character is found earliest wins (ties: the earlier entry; positions of 64 or more never
// win). Null for no match, a null menu or a null text.
const ProductMenuEntry* findItemByNamePrefix(const ProductMenu* menu, const char* text);

// Makes a 32-byte name slot empty and answers it.
char* clearNameSlot(char* slot);
