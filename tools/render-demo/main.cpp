// render-demo: draws a named scene of the drawing layer into a memory context (with a fixed-width
// test font) or, with --agg, into the window back end's AGG context (with FreeType text in Vera),
// and writes it as a PNG file.
//
//   render-demo --list
//   render-demo --scene shapes [--out shapes.png] [--scale 2] [--agg]
//
// Exit status 0 when the file was written, 1 when it could not be, 2 for a wrong command line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AM_AGG_Context.h"
#include "AM_GraphicsRegistry.h"
#include "DemoScenes.h"
#include "DemoTextContext.h"
#include "PngWriter.h"

namespace {

constexpr const char* kUsage =
    "usage: render-demo --scene NAME [--out FILE] [--scale 0.25..4] [--agg]\n"
    "       render-demo --list\n";

constexpr const char* kHelp =
    "Draws a named scene of the drawing layer into a PNG file (default NAME.png): among them\n"
    "galleries of the vector shapes and the image filters, a layered stack and a strip of the\n"
    "editor. The memory context draws text in a fixed-width test font; --agg draws through the\n"
    "window back end's AGG context with FreeType text. --list names the scenes.\n"
    "  e.g. render-demo --scene editor --agg --out editor.png --scale 2\n"
    "Exit status: 0 the file was written, 1 it could not be, 2 a wrong command line.\n";

int usage(const char* problem) {
  if (problem) std::fprintf(stderr, "render-demo: %s\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

bool parseScale(const char* text, float& scale) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != 0 || !(value >= 0.25 && value <= 4.0)) return false;
  scale = float(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* sceneName = nullptr;
  std::string out;
  float scale = 1.0f;
  bool agg = false;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--list") == 0) {
      for (const DemoScene& scene : demoScenes())
        std::printf("%-14s %s\n", scene.name, scene.description);
      return 0;
    }
    if (std::strcmp(argv[i], "--agg") == 0) {
      agg = true;
    } else if (std::strcmp(argv[i], "--scene") == 0 && hasValue) {
      sceneName = argv[++i];
    } else if (std::strcmp(argv[i], "--out") == 0 && hasValue) {
      out = argv[++i];
    } else if (std::strcmp(argv[i], "--scale") == 0 && hasValue) {
      if (!parseScale(argv[++i], scale)) return usage("the scale must be a number from 0.25 to 4");
    } else {
      return usage((std::string("unknown argument ") + argv[i]).c_str());
    }
  }
  if (!sceneName) return usage("no scene given");
  const DemoScene* scene = findDemoScene(sceneName);
  if (!scene) return usage((std::string("no scene named ") + sceneName + " (see --list)").c_str());
  if (out.empty()) out = std::string(scene->name) + ".png";

  DemoTextContext memory;
  AM_AGG_Context window;
  AM_Context& context = agg ? static_cast<AM_Context&>(window) : memory;
  context.setScale(scale);
  context.resize(std::int32_t(std::ceil(scene->width * scale)),
                 std::int32_t(std::ceil(scene->height * scale)));
  context.setClip({0.0f, 0.0f, float(scene->width), float(scene->height)});
  AM_GraphicsRegistry colours;
  loadDemoPalette(colours);
  scene->draw(context, colours);

  std::string error;
  if (!writePng(context, out, error)) {
    std::fprintf(stderr, "render-demo: %s: %s\n", out.c_str(), error.c_str());
    return 1;
  }
  return 0;
}
