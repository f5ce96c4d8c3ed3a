#include "AM_View_StackGraphic.h"

#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_IGraphicsRegistry.h"
#include "AM_View_StackElement.h"

namespace {

// Calls the function for the root and every layer below it, depth first (root, its first child
// with that child's layers, the next child, ...), following the tree's links: no allocation, no
// recursion.
template <class Visit>
void forEachLayer(AM_View_StackElement* root, Visit visit) {
  AM_View_StackElement* e = root;
  while (e) {
    visit(e);
    if (AM_View_StackElement* child = e->firstChildElement()) {
      e = child;
      continue;
    }
    while (e != root && !e->nextElement()) e = e->parentElement();
    e = e == root ? nullptr : e->nextElement();
  }
}

std::int32_t depthOf(const AM_View_StackElement* e) {
  std::int32_t depth = 0;
  for (const AM_View_StackElement* up = e->parentElement(); up; up = up->parentElement()) ++depth;
  return depth;
}

// True when the prepared size is the rectangle's (as prepare rounds it).
bool prepared(const AM_Rect& rect, const AM_Rect& size) {
  return size.width == float(truncToRange(rect.width, 0, AM_View_StackGraphic::kMaxPreparedSide)) &&
         size.height == float(truncToRange(rect.height, 0, AM_View_StackGraphic::kMaxPreparedSide));
}

bool inside(const AM_View_StackElement* e, const AM_View_StackElement* ancestor) {
  for (const AM_View_StackElement* up = e; up; up = up->parentElement())
    if (up == ancestor) return true;
  return false;
}

}  // namespace

AM_View_StackGraphic::AM_View_StackGraphic(AM_IGraphicsRegistry* registry, std::int32_t themeId)
    : AM_Graphic(registry, themeId) {
  setKind(kStack);
  mPathIndex = 8;
  // The first free "Stack <n>"; after a few tries the instance number, which no other stack of
  // the registry has, so that making many stacks stays linear.
  char name[32];
  AM_STD::sprintf(name, "Stack 1");
  for (std::int32_t n = 2; registry && registry->findGraphic(name); ++n) {
    if (n > 64) {
      AM_STD::sprintf(name, "Stack %d", instanceNumber());
      break;
    }
    AM_STD::sprintf(name, "Stack %d", n);
  }
  setName(name);
}

AM_View_StackGraphic::~AM_View_StackGraphic() {
  if (mReading && mReading != mRoot && !mReading->parent()) delete mReading;
  delete mRoot;
}

std::int32_t AM_View_StackGraphic::layerCount(bool foldersOnly) const {
  std::int32_t count = 0;
  forEachLayer(mRoot, [&](AM_View_StackElement* e) {
    if (!foldersOnly || e->isFolder()) ++count;
  });
  if (mReading && mReading != mRoot && !mReading->parent() &&
      (!foldersOnly || mReading->isFolder()))
    ++count;
  return count;
}

bool AM_View_StackGraphic::roomForLayer(bool folder) {
  if (!mNoRoomForLayers) mNoRoomForLayers = layerCount(false) >= kMaxLayers;
  if (folder && !mNoRoomForLayers && !mNoRoomForFolders)
    mNoRoomForFolders = layerCount(true) >= kMaxFolders;
  return !mNoRoomForLayers && !(folder && mNoRoomForFolders);
}

bool AM_View_StackGraphic::wouldShowItself(const AM_Graphic* graphic) const {
  // Every graphic is looked at once, so that stacks shown by many others stay linear.
  std::vector<const AM_Graphic*> pending{graphic};
  std::unordered_set<const AM_Graphic*> seen;
  while (!pending.empty()) {
    const AM_Graphic* g = pending.back();
    pending.pop_back();
    if (!g || !seen.insert(g).second) continue;
    if (g == this) return true;
    const auto* stack = dynamic_cast<const AM_View_StackGraphic*>(g);
    if (!stack) continue;
    forEachLayer(stack->mRoot, [&](AM_View_StackElement* e) {
      if (const auto* image = dynamic_cast<const AM_View_StackImage*>(e))
        pending.push_back(image->graphic());
    });
  }
  return false;
}

void AM_View_StackGraphic::paint(AM_Context* context, const AM_Rect& rect, float value,
                                 float /*angle*/, float /*alpha*/, AM_Colour* /*fill*/,
                                 AM_Colour* /*second*/) {
  if (!mRoot) {
    if (!mEmptyLogged) AM_STD::debugPrintf("trying to paint an empty paintWorkbench");
    mEmptyLogged = true;
    return;
  }
  if (mPainting) {
    // One of its own layers shows it: painting it again would never end.
    if (!mLoopLogged)
      AM_STD::debugPrintf("ALERT! Stack %s shows itself: the inner copy is left out", getName());
    mLoopLogged = true;
    return;
  }
  struct Painting {
    bool& flag;
    explicit Painting(bool& f) : flag(f) { flag = true; }
    ~Painting() { flag = false; }
  } painting(mPainting);
  if (context) {
    const float s = context->getScale();
    const bool asked =
        rect.width == mAsked.width && rect.height == mAsked.height && s == mAskedScale;
    if (!asked && !(prepared(rect, mPrepared) && s == mPreparedScale)) prepareAt(rect, s);
  }
  mRoot->render(nullptr, value);
  AM_Context* const own = mRoot->context(AM_View_StackFolder::kRenderContext);
  if (!context || !own) return;
  // Pixel for pixel: the picture was made at the target's scale, so it is never resampled
  // (a size of a fraction of a pixel draws the whole pixels it has). compositeInto takes
  // pixels in every back end (a back end's drawInto may take units).
  const float s = context->getScale();
  own->compositeInto(context, {rect.x * s, rect.y * s, float(own->width()), float(own->height())},
                     context->getCompositeMode());
}

void AM_View_StackGraphic::prepare(const AM_Rect& rect) {
  prepareAt(rect, registry() ? registry()->interfaceScale() : 1.0f);
}

void AM_View_StackGraphic::prepareAt(const AM_Rect& rect, float scale) {
  mAsked = rect;
  mAskedScale = scale;
  if (!(scale > 0.0f) || !std::isfinite(scale)) scale = 1.0f;
  const double limit = double(kMaxPreparedSide) / (scale > 0.0f ? scale : 1.0f);
  const std::int32_t width =
      truncToRange(std::fmin(double(rect.width), limit), 0, kMaxPreparedSide);
  const std::int32_t height =
      truncToRange(std::fmin(double(rect.height), limit), 0, kMaxPreparedSide);
  // Every folder holds three contexts of the prepared size.
  const double bytes = double(layerCount(true)) * AM_View_StackFolder::kContexts *
                       (double(scale) * width) * (double(scale) * height) * 4.0;
  if (bytes > double(kMaxPreparedBytes)) {
    AM_STD::debugPrintf("ALERT! Stack %s: its folders at %d x %d need more than %d MB", getName(),
                        width, height, std::int32_t(kMaxPreparedBytes >> 20));
    return;
  }
  mPrepared = {0.0f, 0.0f, float(width), float(height)};
  mPreparedScale = scale;
  forEachLayer(mRoot,
               [&](AM_View_StackElement* e) { e->prepare(width, height, scale, registry()); });
}

AM_View_StackFolder* AM_View_StackGraphic::ensureRoot() {
  if (!mRoot) mRoot = new AM_View_StackFolder();
  return mRoot;
}

AM_View_StackElement* AM_View_StackGraphic::getSelectedElement() {
  AM_View_StackElement* selected = nullptr;
  std::int32_t count = 0;
  forEachLayer(mRoot, [&](AM_View_StackElement* e) {
    if (!e->isSelected()) return;
    selected = e;
    ++count;
  });
  return count == 1 ? selected : nullptr;
}

bool AM_View_StackGraphic::insertElement(AM_View_StackElement* layer) {
  if (!layer || layer == mRoot) return false;
  bool loop = false;
  forEachLayer(layer, [&](AM_View_StackElement* e) {
    if (const auto* image = dynamic_cast<const AM_View_StackImage*>(e))
      loop = loop || wouldShowItself(image->graphic());
  });
  if (loop) {
    AM_STD::debugPrintf("ALERT! Stack %s: layer %s would show the stack inside itself", getName(),
                        layer->getName());
    return false;
  }
  const bool known = layer->parent() != nullptr;
  if (!known && !roomForLayer(layer->isFolder())) {
    AM_STD::debugPrintf("ALERT! Stack %s: no room for layer %s", getName(), layer->getName());
    return false;
  }
  if (!mRoot) mRoot = new AM_View_StackFolder();
  AM_View_StackElement* target = getSelectedElement();
  if (target == mRoot || (target && inside(target, layer))) target = nullptr;
  if (!target) target = mRoot->firstChildElement();
  if (target == layer) return true;
  if (target) {
    if (depthOf(target) + (layer->isFolder() ? 1 : 0) > kMaxDepth) return false;
    layer->moveBefore(target);
    if (mRoot->host()) layer->setHost(mRoot->host());
  } else {
    mRoot->appendChild(layer);
  }
  return true;
}

void AM_View_StackGraphic::setNumFrames(std::int32_t /*frames*/) {
  AM_STD::debugPrintf("AM_View_StackGraphic::setNumFrames()");
}

void AM_View_StackGraphic::bake() { AM_STD::debugPrintf("AM_View_StackGraphic::bake()"); }

void AM_View_StackGraphic::writeSetupLinks(std::string* out) {
  if (!out) return;
  std::int32_t id = 0;
  forEachLayer(mRoot, [&](AM_View_StackElement* e) { e->writeLines(*out, getName(), ++id); });
}

void AM_View_StackGraphic::startLayer(const char* kind, std::int32_t id, const char* value) {
  const bool folder = std::strcmp(kind, "Folder") == 0;
  if (!mRoot && !folder) {
    AM_STD::debugPrintf("ALERT! Stack %s: the first layer %s must be a folder", getName(), value);
    return;
  }
  if (!roomForLayer(folder)) {
    AM_STD::debugPrintf("ALERT! Stack %s: no room for layer %s", getName(), value);
    return;
  }
  AM_View_StackElement* layer = nullptr;
  if (folder) {
    layer = new AM_View_StackFolder();
    layer->setName(value);
  } else {
    auto* image = new AM_View_StackImage();
    AM_Graphic* graphic = registry() ? registry()->findGraphic(value) : nullptr;
    if (graphic && wouldShowItself(graphic)) {
      AM_STD::debugPrintf("ALERT! Stack %s: image %s would show the stack inside itself", getName(),
                          value);
      graphic = nullptr;
    }
    // A layer naming a graphic nobody has (or may not show) keeps no graphic and paints
    // nothing.
    image->setGraphic(graphic, nullptr);
    if (!graphic) image->setName(value);
    layer = image;
  }
  layer->setLayerId(id);
  mReadBefore = mReading;
  mReading = layer;
  mReadingId = id;
  if (!mRoot) mRoot = static_cast<AM_View_StackFolder*>(layer);
}

void AM_View_StackGraphic::readParent(const char* value) {
  AM_View_StackElement* const layer = mReading;
  if (layer == mRoot || layer->parent()) {
    AM_STD::debugPrintf("ALERT! Stack Element %s has a Parent already", layer->getName());
    return;
  }
  // The writer writes a layer right after its folder's earlier layers, so its folder is the
  // layer read before it or one of that layer's folders: searched there first, the nearest
  // first, duplicate names find the right folder. Then the whole tree.
  AM_View_StackElement* parent = nullptr;
  for (AM_View_StackElement* e = mReadBefore; e && !parent; e = e->parentElement())
    if (e->isFolder() && inside(e, mRoot) && std::strcmp(e->getName(), value) == 0) parent = e;
  if (!parent) {
    forEachLayer(mRoot, [&](AM_View_StackElement* e) {
      if (!parent && e->isFolder() && std::strcmp(e->getName(), value) == 0) parent = e;
    });
  }
  if (!parent) {
    AM_STD::debugPrintf("%s", mRoot->getName());
    forEachLayer(mRoot, [](AM_View_StackElement* e) { AM_STD::debugPrintf("%s", e->getName()); });
    AM_STD::debugPrintf("ALERT! Stack Element %s Parent %s without Stack", layer->getName(), value);
    return;
  }
  if (depthOf(parent) + 1 > kMaxDepth) {
    AM_STD::debugPrintf("ALERT! Stack Element %s Parent %s nests deeper than %d levels",
                        layer->getName(), value, kMaxDepth);
    return;
  }
  parent->appendChild(layer);
}

void AM_View_StackGraphic::setProperty(const char* name, std::int32_t id, const char* value) {
  if (!name) return;
  const char* text = value ? value : "";
  // Layer lines never change the stack's own properties.
  if (id == 0) {
    AM_Graphic::setProperty(name, id, text);
    return;
  }
  if (id != mReadingId && (std::strcmp(name, "Folder") == 0 || std::strcmp(name, "Image") == 0)) {
    if (mReading && mReading != mRoot && !mReading->parent()) {
      AM_STD::debugPrintf("ALERT! Stack Element %s has no Parent", mReading->getName());
      return;
    }
    startLayer(name, id, text);
    return;
  }
  if (!mReading) {
    AM_STD::debugPrintf("ALERT, starting properties without object created");
    return;
  }
  if (id != mReadingId) {
    AM_STD::debugPrintf("creating->createID %d != inID %d", mReadingId, id);
    return;
  }
  if (std::strcmp(name, "Parent") == 0) {
    readParent(text);
    return;
  }
  if (std::strcmp(name, "Bounds") == 0) {
    AM_Rect b = mReading->getBounds();
    AM_STD::sscanfArgs(text, "%f %f %f %f", &b.x, &b.y, &b.width, &b.height);
    AM_STD::debugPrintf("%s: %f %f %f %f", "Bounds", double(b.x), double(b.y), double(b.width),
                        double(b.height));
    mReading->setBounds(b);
  }
  AM_View_Property::Property_string(*mReading, name, text);
}
