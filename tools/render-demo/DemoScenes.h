#pragma once
// The named scenes of render-demo: each draws into a context of its own size (times the scale)
// with colours read from GUI description lines, so a person can look at the drawing layer's
// output and tests can compare it with committed images.
//
// Thread: [any] thread that owns the context.
#include <cstdint>
#include <vector>

class AM_Context;
class AM_GraphicsRegistry;

struct DemoScene {
  const char* name;
  const char* description;
  std::int32_t width;  // context units; the context is width x scale pixels wide
  std::int32_t height;
  void (*draw)(AM_Context& context, AM_GraphicsRegistry& colours);
};

const std::vector<DemoScene>& demoScenes();
// Null when no scene has the name.
const DemoScene* findDemoScene(const char* name);
// The colours every scene paints with, read from GUI description lines.
void loadDemoPalette(AM_GraphicsRegistry& colours);
