#pragma once
// The galleries of render-demo: the eight vector shapes read from GUI description lines, the
// image filters of the drawing context one per tile, and a layered stack graphic with folders,
// effect layers, opacity and blend modes.
//
// Thread: [any] thread that owns the context.
class AM_GraphicsRegistry;
class AM_Context;

void drawShapeGallery(AM_Context& context, AM_GraphicsRegistry& colours);
void drawFilterGallery(AM_Context& context, AM_GraphicsRegistry& colours);
void drawStackScene(AM_Context& context, AM_GraphicsRegistry& colours);
