#pragma once

// Every control type of the GUI libraries, registered once before an editor reads its GUI
// description: the standard controls and, as later libraries land, theirs. The formats call it
// when they open an editor; calling it again is harmless.
void registerEditorControlTypes();
