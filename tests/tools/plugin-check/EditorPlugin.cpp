// A small VST2 instrument with an X11 editor, for the checker's own tests of its editor checks:
// one parameter, shown as a green bar across the editor's width (what D21 reads back). Built
// sound, and in broken variants: TRX_EDITOR_KEEPS_HANDLER leaves its X error handler installed in
// the host (I39 must see it), TRX_EDITOR_DRAWS_FROM_AUTOMATION draws the bar straight from
// setParameter on whatever thread the host automates from (D21 must see it),
// TRX_EDITOR_LEAKS_WINDOW never destroys its window (I38 must see it).
#include <X11/Xlib.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "VstInterface.h"

using namespace vst2;

namespace {

constexpr int kWidth = 400, kHeight = 300;

int quietErrors(Display*, XErrorEvent*) { return 0; }

struct Editor {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  float drawn = -1.f;
};

struct Plugin {
  AEffect effect{};
  std::atomic<float> value{0.5f};
  std::mutex drawing;  // the editor's own calls, so that the broken variant's stay orderly
  Editor* editor = nullptr;
  float chunk = 0.f;  // the state handed to the host: the value
};

Plugin* of(AEffect* e) { return static_cast<Plugin*>(e->object); }

void draw(Plugin& p) {
  std::lock_guard<std::mutex> hold(p.drawing);
  Editor* ed = p.editor;
  if (!ed) return;
  const float v = p.value.load();
  const int bar = int(std::lround(v * kWidth));
  XSetForeground(ed->display, ed->gc, 0x000000);
  XFillRectangle(ed->display, ed->window, ed->gc, bar, 0, unsigned(kWidth - bar), kHeight);
  XSetForeground(ed->display, ed->gc, 0x00ff00);
  if (bar > 0) XFillRectangle(ed->display, ed->window, ed->gc, 0, 0, unsigned(bar), kHeight);
  XFlush(ed->display);
  ed->drawn = v;
}

bool openEditor(Plugin& p, Window parent) {
  auto before = XSetErrorHandler(&quietErrors);
  auto* ed = new Editor;
  ed->display = XOpenDisplay(nullptr);
  if (!ed->display) {
    delete ed;
    XSetErrorHandler(before);
    return false;
  }
  ed->window = XCreateSimpleWindow(ed->display, parent, 0, 0, kWidth, kHeight, 0, 0, 0);
  XSelectInput(ed->display, ed->window, ExposureMask);
  ed->gc = XCreateGC(ed->display, ed->window, 0, nullptr);
  XMapWindow(ed->display, ed->window);
  XSync(ed->display, False);
  {
    std::lock_guard<std::mutex> hold(p.drawing);
    p.editor = ed;
  }
  draw(p);
#ifndef TRX_EDITOR_KEEPS_HANDLER
  XSetErrorHandler(before);
#else
  (void)before;
#endif
  return true;
}

void closeEditor(Plugin& p) {
  Editor* ed = nullptr;
  {
    std::lock_guard<std::mutex> hold(p.drawing);
    ed = p.editor;
    p.editor = nullptr;
  }
  if (!ed) return;
  auto before = XSetErrorHandler(&quietErrors);
  XFreeGC(ed->display, ed->gc);
#ifndef TRX_EDITOR_LEAKS_WINDOW
  XDestroyWindow(ed->display, ed->window);
  XSync(ed->display, False);
  XCloseDisplay(ed->display);
#endif
  XSetErrorHandler(before);
  delete ed;
}

void idle(Plugin& p) {
  bool redraw = false;
  {
    std::lock_guard<std::mutex> hold(p.drawing);
    Editor* ed = p.editor;
    if (!ed) return;
    while (XPending(ed->display)) {
      XEvent e;
      XNextEvent(ed->display, &e);
      redraw = redraw || e.type == Expose;
    }
    redraw = redraw || ed->drawn != p.value.load();
  }
  if (redraw) draw(p);
}

VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32, VstIntPtr value, void* ptr, float) {
  Plugin& p = *of(e);
  static ERect rect{0, 0, kHeight, kWidth};
  switch (opcode) {
    case effClose:
      closeEditor(p);
      delete &p;
      return 1;
    case effGetParamName:
      std::strcpy(static_cast<char*>(ptr), "Level");
      return 1;
    case effGetEffectName:
      std::strcpy(static_cast<char*>(ptr), "EditorFixture");
      return 1;
    case effGetVendorString:
      std::strcpy(static_cast<char*>(ptr), "Checker");
      return 1;
    case effGetChunk:
      p.chunk = p.value.load();
      *static_cast<void**>(ptr) = &p.chunk;
      return sizeof p.chunk;
    case effSetChunk:
      if (value == sizeof(float)) {
        float v = 0.f;
        std::memcpy(&v, ptr, sizeof v);
        if (v >= 0.f && v <= 1.f) p.value.store(v);
      }
      return 1;
    case effEditGetRect:
      *static_cast<ERect**>(ptr) = &rect;
      return 1;
    case effEditOpen:
      return openEditor(p, Window(reinterpret_cast<std::uintptr_t>(ptr))) ? 1 : 0;
    case effEditClose:
      closeEditor(p);
      return 1;
    case effEditIdle:
      idle(p);
      return 1;
    default:
      return 0;
  }
}

void setParameter(AEffect* e, VstInt32 index, float value) {
  if (index != 0) return;
  of(e)->value.store(value);
#ifdef TRX_EDITOR_DRAWS_FROM_AUTOMATION
  draw(*of(e));
#endif
}

float getParameter(AEffect* e, VstInt32 index) { return index == 0 ? of(e)->value.load() : 0.f; }

void processReplacing(AEffect*, float**, float** outputs, VstInt32 frames) {
  for (int c = 0; c < 2; ++c)
    for (VstInt32 k = 0; k < frames; ++k) outputs[c][k] = 0.f;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback) {
  auto* p = new Plugin;
  AEffect& e = p->effect;
  e.magic = kEffectMagic;
  e.dispatcher = &dispatch;
  e.setParameter = &setParameter;
  e.getParameter = &getParameter;
  e.processReplacing = &processReplacing;
  e.numParams = 1;
  e.numOutputs = 2;
  e.flags = effFlagsHasEditor | effFlagsCanReplacing | effFlagsIsSynth | effFlagsProgramChunks;
  e.object = p;
  e.uniqueID = 0x45644678;
  return &e;
}
