#pragma once
// The "editor" scene of render-demo: a strip of the editor as the window's back end draws it,
// with labels in Vera, knobs and sliders, a PNG image decoded from a file at its own size and
// scaled (through the pixmap cache and its scaled copies), a turned copy of it, and translucent
// overlays.
//
// Thread: [any] thread that owns the context.
class AM_Context;
class AM_GraphicsRegistry;

void drawEditorScene(AM_Context& context, AM_GraphicsRegistry& colours);
