#pragma once

// Every control type of the GUI libraries, registered once before an editor reads its GUI
// description: the standard controls, the curve editors, the preset browser's views and the
// patching controls (patch cables, tables, the modulation assigner). The formats call it when they
// open an editor; calling it again is harmless.
void registerEditorControlTypes();

// What the plug-in's editor needs beyond its control types, set once where it is assembled: the
// preset manager makes the browser's preset lists (ModulePresetList) for the editor's preset
// views, and sound sets dropped, pasted or picked with "Install Soundset..." go to the archive
// receiver. Either is left alone when something set it already (a test's stand-in lists);
// calling it again is harmless.
void installEditorServices();
