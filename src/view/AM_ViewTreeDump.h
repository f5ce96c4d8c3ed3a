#pragma once
// The tree dump of a control tree: one line per control, depth first, with its type, name,
// absolute bounds, layer mask, visibility, layers, editing flags, bound ports and label text.
// trommelux-gui writes it (--tree) and tests compare dumps line by line, so the format (described
// at the top of AM_ViewTreeDump.cpp) is a contract.
//
// Thread: [editor].
#include <string>

class AM_ViewControl;

// The dump of a control, its subtree and its following siblings.
std::string dumpControlTree(AM_ViewControl* root);
