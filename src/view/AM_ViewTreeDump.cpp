// The tree dump of a control tree, as trommelux-gui writes it (--tree FILE, script command "tree
// FILE"). Later tests compare dumps line by line, so this format is a contract: extend it only by
// new fields at the end of a line, never by changing or reordering these.
//
// One line per control, depth first (a control, then its children, then its following
// siblings), starting at the root control; each line ends with a line feed:
//
//   <indent><type> <name> <x> <y> <width> <height> mask=<hex> visible=<0|1>
//   layers=<current>/<count> flags=<hex>[ port=<Module>:<Parameter>]...[ text=<text>][
//   value=<text>]
//
//   indent     two blanks per level below the root control
//   type       the registered type name in single quotes ('Pane', 'Button On-Off'); - for a
//              control without one (the root view)
//   name       the control's name in single quotes
//   x y w h    the absolute bounds, each with two decimals
//   mask       the layer mask, lower-case hexadecimal without prefix
//   visible    the visible byte (1 shown, 0 hidden)
//   layers     the current layer and the number of layers (0/0 for controls without layers)
//   flags      the editing flags word, lower-case hexadecimal without prefix
//   port       one field per bound port in port order: the module's name and the parameter's
//              short name of the parameter the port shows
//   text       for controls that show a text (labels, buttons, state buttons' captions), the
//              text in single quotes
//   value      for controls that show their parameter's value as a text (readouts, choices)
//              or the current preset's name (the preset bar, a preset saver),
//              that text in single quotes
//
// Example:
//
//   'Pane' 'editRootControl' 0.00 0.00 1200.00 600.00 mask=ffffffff visible=1 layers=0/1 flags=0
//     - 'root' 0.00 0.00 1200.00 600.00 mask=1 visible=1 layers=0/0 flags=4b0000
//       'Knob' 'K1' 10.00 20.00 48.00 48.00 mask=ffffffff visible=1 layers=0/0 flags=0
//       port=Filt:Cut
#include "AM_ViewTreeDump.h"

#include <vector>

#include "AM_Format.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"
#include "AM_View_ITextControl.h"
#include "AM_View_IValueText.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

void dumpLine(std::string& out, AM_ViewControl* control, std::int32_t depth) {
  out.append(std::size_t(depth) * 2, ' ');
  const char* type = control->getTypeName();
  out += type ? AM_STD::format("'%s'", type) : std::string("-");
  const AM_Rect& b = control->bounds();
  out +=
      AM_STD::format(" '%s' %.2f %.2f %.2f %.2f mask=%x visible=%d layers=%d/%d flags=%x",
                     control->getName(), double(b.x), double(b.y), double(b.width),
                     double(b.height), control->getLayerMask(), control->isVisible(false) ? 1 : 0,
                     control->getCurrentLayer(), control->getLayerCount(), control->getFlags());
  AM_ViewMan* viewMan = control->getViewMan();
  AM_View_Interface* provider = viewMan ? viewMan->getViewInterface() : nullptr;
  for (std::int32_t i = 0; i < control->getNumPorts(); ++i) {
    const ParameterPort* port = control->getPort(i);
    if (!port || !port->parameter) continue;
    const ParameterInfo* shown =
        provider
            ? provider->getParameterInfo(port->parameter->ParamID - port->parameterOffset, false)
            : port->parameter;
    if (!shown) shown = port->parameter;
    const AM_ModuleDescription* module =
        provider ? provider->getModuleInfo(shown->moduleID) : nullptr;
    out += AM_STD::format(" port=%s:%s", module ? module->idText : "?", shown->shortName);
  }
  if (auto* text = dynamic_cast<AM_View_ITextControl*>(control)) {
    const char* shown = text->getControlText();
    out += AM_STD::format(" text='%s'", shown ? shown : "");
  }
  if (auto* typed = dynamic_cast<AM_View_IValueText*>(control))
    out += AM_STD::format(" value='%s'", typed->shownValueText().c_str());
  out += '\n';
}

}  // namespace

std::string dumpControlTree(AM_ViewControl* root) {
  std::string out;
  // (control, depth) pairs still to write; siblings pushed before children so that children come
  // out first, without recursion.
  std::vector<std::pair<AM_ViewControl*, std::int32_t>> pending;
  if (root) pending.emplace_back(root, 0);
  while (!pending.empty()) {
    auto [control, depth] = pending.back();
    pending.pop_back();
    dumpLine(out, control, depth);
    if (AM_ViewControl* next = control->nextControl()) pending.emplace_back(next, depth);
    if (AM_ViewControl* child = control->firstChildControl())
      pending.emplace_back(child, depth + 1);
  }
  return out;
}
