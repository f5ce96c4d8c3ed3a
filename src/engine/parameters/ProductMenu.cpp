#include "ProductMenu.h"

#include <cstddef>

namespace {

// The instrument's modulation menu. The ids follow the engine's numbering of this product's
// tree: main circuit 1-4, voice circuit 5-12, ENV1 13, ENV2 14, LFO1 15-18 (triangle, square,
// random, sine), the mapper 19, the oscillator block's CV sources 20-21. Every source a selector
// reaches has an entry: a display shows a value by its entry's name, and offers only entries.
ProductMenu trommeluxModulationMenu() {
  return {"Trommelux",
          "ModulationMenu",
          {{0, "none"},
           {-1, "-"},
           {13, "Envelope1"},
           {14, "Envelope2"},
           {15, "LFO Triangle"},
           {16, "LFO Square"},
           {17, "LFO Random"},
           {18, "LFO Sine"},
           {19, "Mapping Gen"},
           {-1, "-"},
           {3, "Control A"},
           {4, "Control B"},
           {5, "Gate"},
           {8, "KeyFollow"},
           {9, "KeyFollow2"},
           {1, "ModWheel"},
           {2, "PitchWheel"},
           {7, "Pressure"},
           {6, "Velocity"},
           {-1, "-"},
           {10, "Alternate"},
           {11, "Random"},
           {12, "Constant"},
           {-1, "-"},
           {20, "CV1"},
           {21, "CV2"},
           {-1, ""}}};
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

constexpr std::size_t kScoreLimit = 64;

}  // namespace

const std::vector<ProductMenu>& productMenus() {
  static const std::vector<ProductMenu> menus = {trommeluxModulationMenu()};
  return menus;
}

const ProductMenu* findModulationMenuEntry(std::string menuKey, std::string product) {
  const std::vector<ProductMenu>& menus = productMenus();
  if (!product.empty()) {
    for (const ProductMenu& menu : menus)
      if (menu.menuKey == menuKey && menu.product == product) return &menu;
  }
  for (const ProductMenu& menu : menus)
    if (menu.menuKey == menuKey && menu.product.empty()) return &menu;
  return nullptr;
}

const ProductMenuEntry* findItemByNamePrefix(const ProductMenu* menu, const char* text) {
  if (!menu || !text) return nullptr;
  const std::string typed(text);
  const ProductMenuEntry* best = nullptr;
  std::size_t bestScore = kScoreLimit;
  for (const ProductMenuEntry& entry : menu->entries) {
    const std::string& name = entry.name;
    // Both empty also counts as equal first characters, as a C comparison of the terminators.
    const char first = name.empty() ? 0 : name[0];
    const char typedFirst = typed.empty() ? 0 : typed[0];
    if (lowerAscii(first) != lowerAscii(typedFirst)) continue;
    if (typed.size() <= 1) return &entry;
    std::size_t position = 0;
    bool all = true;
    for (std::size_t k = 1; k < typed.size(); ++k) {
      std::size_t p = position + 1;
      while (p < name.size() && lowerAscii(name[p]) != lowerAscii(typed[k])) ++p;
      if (p >= name.size()) {
        all = false;
        break;
      }
      position = p;
    }
    if (!all) continue;
    if (position < bestScore) {
      best = &entry;
      bestScore = position;
    }
  }
  return best;
}

char* clearNameSlot(char* slot) {
  if (slot) slot[0] = 0;
  return slot;
}
