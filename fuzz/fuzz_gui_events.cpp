// Fuzzes the editor's input routing: random event scripts (presses, drags, releases, clicks,
// double clicks, moves, wheel notches, keys with modifiers, menu choices and text entries) played
// on a fixture editor in normal or design mode (by the first byte), with undo and redo among the
// keys. Afterwards every control of the tree must be reachable exactly once from the root, with
// parent links that agree, and the tree must write and tear down cleanly.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "InputTestSupport.h"

namespace {

const char kFixture[] =
    "COLOUR name='panel' rgba='203040ff'\n"
    "GRAPHIC name='dot' path='1' type='circ'\n"
    "CONTROL type='Pane' name='P1' bounds='0 0 300 200' parent='root'\n"
    "PROPERTY control='P1' name='layer' id='1' value='two'\n"
    "CONTROL type='CollPane' name='C1' bounds='10 10 100 100' parent='P1'\n"
    "CONTROL type='Knob' name='K1' bounds='20 20 48 48' parent='C1'\n"
    "PARAMETER control='K1' port='One' module='Mod' parameter='P1'\n"
    "CONTROL type='Knob' name='K2' bounds='150 20 48 48' parent='P1' layerMask='2'\n"
    "PARAMETER control='K2' port='One' module='Mod' parameter='P2'\n"
    "PROPERTY control='K2' name='prototype' id='0' value='K1'\n"
    "CONTROL type='Display' name='D1' bounds='220 120 40 40' parent='P1'\n"
    "LISTENER control='D1' port='Follow' listento='K1' extport='One'\n"
    "CONTROL type='Label' name='L1' bounds='320 10 60 20' parent='root'\n"
    "CONTROL type='Pane' name='*i*XFormTools' bounds='300 200 90 90' parent='root'\n";

// Every control once, by a walk that stops at a repeat; false when the tree is not a tree.
bool treeIsSound(AM_ViewControl* root) {
  std::unordered_set<AM_ViewControl*> seen;
  std::vector<AM_ViewControl*> pending{root};
  while (!pending.empty()) {
    AM_ViewControl* node = pending.back();
    pending.pop_back();
    for (AM_ViewControl* c = node; c; c = c->nextControl()) {
      if (!seen.insert(c).second) return false;
      if (c->nextControl() && c->nextControl()->parentControl() != c->parentControl()) return false;
      if (AM_ViewControl* child = c->firstChildControl()) {
        if (child->parentControl() != c) return false;
        pending.push_back(child);
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool design = data[0] & 1;
  input_test::Desk d(design);
  d.viewMan->setKeyControlEnabled((data[0] & 2) != 0);
  d.viewMan->parseSetup(kFixture, std::int32_t(sizeof kFixture - 1), design);
  d.editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
  if (design) d.viewMan->setEditMode(true);
  for (std::size_t at = 1; at + 6 <= size && at < 1 + 6 * 400; at += 6) {
    const std::uint8_t kind = data[at] % 12;
    const AM_Point p{float(data[at + 1] | ((data[at + 2] & 1) << 8)) - 40.0f,
                     float(data[at + 3] | ((data[at + 4] & 1) << 8)) - 40.0f};
    const std::uint32_t mods = data[at + 5] & 0xF;
    switch (kind) {
      case 0:
        d.viewMan->handleMouseDown(p, mods);
        break;
      case 1:
        d.viewMan->handleMouseDrag(p);
        break;
      case 2:
        d.viewMan->handleMouseUp(p);
        break;
      case 3:
        d.click(p.x, p.y, mods);
        break;
      case 4:
        d.viewMan->handleMouseDoubleClick(p, mods);
        break;
      case 5:
        d.viewMan->handleMouseMove(p);
        break;
      case 6:
        d.viewMan->handleScrollWheel(p, (data[at + 5] & 0x10) ? 1.0f : -1.0f, mods);
        break;
      case 7:
        d.viewMan->handleKeyEvent(data[at + 1], mods);
        break;
      case 8:
        d.viewMan->menuChoices.push_back(data[at + 1] % 64);
        break;
      case 9: {
        const std::string text(reinterpret_cast<const char*>(data + at + 1), 4);
        d.viewMan->setTextEntryOpen();
        d.viewMan->setTextEntryText(text.c_str());
        d.viewMan->handleTextInputKey((data[at + 5] & 0x10) ? 13 : 27, 0);
        break;
      }
      case 10:
        d.viewMan->onTimer();
        break;
      default:
        d.viewMan->handleKeyEvent(data[at + 1] & 1 ? 'u' : 'r', 8);
        break;
    }
  }
  d.viewMan->commitUndo();
  if (!treeIsSound(d.viewMan->getRoot())) std::abort();
  std::string written;
  if (AM_ViewControl* first = d.viewMan->getRootView()->firstChildControl())
    first->writeSetupTree(&written);
  while (d.viewMan->undo()) {
  }
  if (!treeIsSound(d.viewMan->getRoot())) std::abort();
  return 0;
}
