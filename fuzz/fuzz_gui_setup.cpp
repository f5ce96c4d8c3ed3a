// Fuzzes the reader of GUI description texts: random texts parsed (editable or not, by the first
// byte) under a root that already holds one control of every registered type, fixture colours,
// a gradient and graphics, over a small parameter table; then the tree is written, read into a
// fresh editor and written again, as saving and reloading a layout does. The standard controls
// take part (the view tests' stand-ins keep the names they stand in for), the browser's and the
// patching tables.
#include <cstdint>
#include <string>

#include "AM_BrowserControls.h"
#include "AM_PatchingControls.h"
#include "AM_StandardControls.h"
#include "ViewTestSupport.h"

namespace {

const char kFixture[] =
    "COLOUR name='defaultBackground' rgba='203040ff'\n"
    "COLOUR name='defaultBorder' rgba='c0c0c0ff'\n"
    "COLOUR name='ramp' rgba='000000ff' location='0'\n"
    "COL_ELEMENT name='ramp end' parent='ramp' rgba='ff0000ff' location='1'\n"
    "GRAPHIC name='ring' path='1' type='tick ring'\n"
    "GRAPHIC name='dot' path='1' type='circ'\n"
    "GRAPHIC name='layers' path='8' type='stack'\n"
    "CONTROL type='Pane' name='P1' bounds='0 0 400 300' parent='root'\n"
    "PROPERTY control='P1' name='layer' id='1' value='two'\n"
    "PROPERTY control='P1' name='layer' id='2' value='-'\n"
    "CONTROL type='CollPane' name='C1' bounds='10 10 100 100' parent='P1'\n"
    "CONTROL type='RoundedPane' name='R1' bounds='200 10 100 100' parent='P1' layerMask='2'\n"
    "CONTROL type='Surface' name='S1' parent='P1'\n"
    "CONTROL type='Knob' name='K1' bounds='20 20 48 48' parent='C1'\n"
    "PARAMETER control='K1' port='Value' module='Mod' parameter='Cut'\n"
    "CONTROL type='Button On-Off' name='B1' parent='R1'\n"
    "CONTROL type='Display' name='D1' parent='P1'\n"
    "CONTROL type='Label' name='L1' parent='root'\n"
    "CONTROL type='ValueDisplay' name='V1' parent='P1'\n"
    "PARAMETER control='V1' port='meter / parameter' module='Mod' parameter='Lvl'\n"
    "CONTROL type='TextInput' name='T1' parent='P1'\n"
    "CONTROL type='Layout-Stack' name='St1' bounds='0 200 200 100' parent='root'\n"
    "CONTROL type='Header' name='H1' parent='St1'\n"
    "CONTROL type='Layout-Spacer' name='Sp1' parent='St1'\n"
    "CONTROL type='StateButton' name='SB1' parent='P1'\n"
    "CONTROL type='InfoDisplay' name='I1' parent='root'\n"
    "CONTROL type='PresetInspector' name='In1' bounds='400 0 200 300' parent='root'\n"
    "CONTROL type='PresetBrowser' name='PB1' bounds='0 0 300 200' parent='root'\n";

std::string writeTree(view_test::Editor& editor) {
  std::string out;
  if (AM_ViewControl* first = editor.rootView()->firstChildControl()) {
    first->writeSetupTree(&out);
    first->writeSetupLinksTree(&out);
  }
  return out;
}

void addParameters(view_test::Editor& editor) {
  editor.provider.addParameter(editor.module, "Cut", "Cutoff", k_float, 0, 100, 50);
  editor.provider.addParameter(editor.module, "Sel", "Select", k_int, 0, 3, 1);
  editor.provider.addParameter(editor.module, "Lvl", "Level", k_meter, 0, 1, 0);
  editor.viewInterface.attachViewMan(editor.viewMan.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool editable = data[0] & 1;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Before the editors are made: their vocabulary takes the creators registered by then.
  registerStandardControlTypes();
  registerBrowserControlTypes();
  registerPatchingControlTypes();
  std::string written;
  {
    view_test::Editor editor(800, 600);
    addParameters(editor);
    editor.parse(kFixture, true);
    editor.parse(text, editable);
    editor.editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    editor.screen.clear();
    editor.viewMan->getRoot()->drawInRect(&editor.screen, {0, 0, 800, 600}, true, true, true);
    written = writeTree(editor);
    (void)editor.dump();
  }
  view_test::Editor again(800, 600);
  addParameters(again);
  again.parse(written, true);
  (void)writeTree(again);
  return 0;
}
