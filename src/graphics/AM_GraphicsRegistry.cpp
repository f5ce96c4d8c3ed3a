/*
 * Holds the editor's colour and graphic lists, with side tables that find objects by name, plus
 * info records and in-memory preferences. A colour or element is measured first, then linked into
 * the tree, then entered in mNodes, whose size is the running colour count, and in mFirstByName.
 * Graphics skip the measuring and go from the list into mGraphicsByName. A parent must be
 * registered before addElement is called on it, because its depth and last child are read from
 * mNodes.
 */
#include "AM_GraphicsRegistry.h"

#include "AM_Colour.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_MemoryContext.h"

namespace {

// Appends a node to a list kept by its first and last node; the first node joins the host, the
// others take it from their predecessor.
template <class Node>
void appendToList(Node*& first, Node*& last, Node* node, AM_ObjectHost* host) {
  if (!last) {
    first = node;
    node->setHost(host);
  } else {
    last->appendSibling(node);
  }
  last = node;
}

}  // namespace

AM_GraphicsRegistry::~AM_GraphicsRegistry() {
  delete mFirstColour;  // the tree deletes the later colours and every element
  delete mFirstGraphic;
}

AM_Colour* AM_GraphicsRegistry::findColour(const char* name) {
  if (!name) return mFirstColour;
  const auto hit = mFirstByName.find(name);
  return hit == mFirstByName.end() ? nullptr : hit->second;
}

// Counts node and its descendants, where depth is the level node has or would get. Level 8 is
// still counted; level 9 sets tooDeep, which ends the loops on every level above. The sum is then
// partial, so callers test tooDeep before using it.
std::int32_t AM_GraphicsRegistry::subtreeSize(const AM_Tree* node, std::int32_t depth,
                                              bool& tooDeep) const {
  if (depth > kMaxNesting) {
    tooDeep = true;
    return 0;
  }
  std::int32_t size = 1;
  for (const AM_Tree* child = node->firstChild(); child && !tooDeep; child = child->nextSibling())
    size += subtreeSize(child, depth + 1, tooDeep);
  return size;
}

bool AM_GraphicsRegistry::addColour(AM_Colour* colour) {
  if (!colour) return false;
  bool tooDeep = false;
  const std::int32_t size = subtreeSize(colour, 0, tooDeep);
  // The subtree is accepted or refused whole: with 8190 registered, a colour with one stop reaches
  // 8192 and fits, while one with two stops would make 8193.
  if (tooDeep || colourCount() + size > kMaxColours) {
    AM_STD::debugPrintf("ALERT: colour '%s' not added: more than %d colours or %d levels",
                        colour->getName(), kMaxColours, kMaxNesting);
    delete colour;
    return false;
  }
  appendToList(mFirstColour, mLastColour, colour, mHost);
  registerSubtree(colour, 0);
  return true;
}

bool AM_GraphicsRegistry::addElement(AM_Colour* parent, AM_Colour* element) {
  if (!element) return false;
  const auto owner = parent ? mNodes.find(parent) : mNodes.end();
  // An unregistered or null parent shares the tooDeep path, so owner is dereferenced only after it
  // is known to be valid.
  bool tooDeep = owner == mNodes.end();
  const std::int32_t depth = tooDeep ? 0 : owner->second.depth + 1;
  const std::int32_t size = tooDeep ? 0 : subtreeSize(element, depth, tooDeep);
  if (tooDeep || colourCount() + size > kMaxColours) {
    AM_STD::debugPrintf(
        "ALERT: element '%s' not added: unknown parent, more than %d colours or %d "
        "levels",
        element->getName(), kMaxColours, kMaxNesting);
    delete element;
    return false;
  }
  // Appending behind the remembered last child keeps long gradients linear.
  if (AM_Colour* last = owner->second.lastChild)
    last->appendSibling(element);
  else
    parent->appendChild(element);
  owner->second.lastChild = element;
  registerSubtree(element, depth);  // may rehash mNodes: owner is not used after this
  return true;
}

// Numbers a parent before its children and siblings in list order: a first colour with two stops
// gets 0, 1 and 2. The last child is looked up here so that a later addElement can append behind
// it without a walk.
void AM_GraphicsRegistry::registerSubtree(AM_Colour* colour, std::int32_t depth) {
  AM_Colour* lastChild = nullptr;
  for (AM_Tree* child = colour->firstChild(); child; child = child->nextSibling())
    if (auto* c = dynamic_cast<AM_Colour*>(child)) lastChild = c;
  // This entry must exist before index() runs, since before() reads sequence numbers from mNodes
  // and answers false for a node it cannot find.
  mNodes[colour] = Node{mSequence++, depth, lastChild};
  index(colour);
  for (AM_Tree* child = colour->firstChild(); child; child = child->nextSibling())
    if (auto* c = dynamic_cast<AM_Colour*>(child)) registerSubtree(c, depth + 1);
}

// An existing entry gives way only to a colour that precedes it in depth-first order, which
// happens when an element is added late to an early colour.
void AM_GraphicsRegistry::index(AM_Colour* colour) {
  auto [slot, inserted] = mFirstByName.try_emplace(colour->getName(), colour);
  if (!inserted && before(colour, slot->second)) slot->second = colour;
}

// Sequence numbers alone do not give depth-first order, so the two ancestor chains are compared at
// the first level where they differ. Say colours A and B have 0 and 1, then B gets element x (2)
// and A gets y (3): the chains part at A and B, 0 < 1, so y comes before x although 3 > 2.
bool AM_GraphicsRegistry::before(const AM_Tree* a, const AM_Tree* b) const {
  // Ancestor chains from the colour of the list down to the node; registration bounds their
  // length by kMaxNesting.
  constexpr std::int32_t kChain = kMaxNesting + 1;
  auto chainOf = [](const AM_Tree* node, const AM_Tree*(&chain)[kChain]) {
    const AM_Tree* reversed[kChain];
    std::int32_t length = 0;
    for (; node && length < kChain; node = node->parent()) reversed[length++] = node;
    for (std::int32_t i = 0; i < length; ++i) chain[i] = reversed[length - 1 - i];
    return length;
  };
  const AM_Tree* chainA[kChain];
  const AM_Tree* chainB[kChain];
  const std::int32_t lengthA = chainOf(a, chainA), lengthB = chainOf(b, chainB);
  for (std::int32_t i = 0; i < lengthA && i < lengthB; ++i) {
    if (chainA[i] == chainB[i]) continue;
    // Siblings (or two colours of the list): the one added first comes first.
    const auto na = mNodes.find(chainA[i]), nb = mNodes.find(chainB[i]);
    if (na == mNodes.end() || nb == mNodes.end()) return false;
    return na->second.sequence < nb->second.sequence;
  }
  return lengthA < lengthB;  // an ancestor comes before its descendants
}

void AM_GraphicsRegistry::addGraphic(AM_Graphic* graphic) {
  if (!graphic) return;
  appendToList(mFirstGraphic, mLastGraphic, graphic, mHost);
  indexGraphic(graphic);
}

// Under an unlisted parent nothing is done yet; addGraphic indexes the whole subtree once its top
// graphic is listed.
void AM_GraphicsRegistry::graphicAdded(AM_Graphic* parent, AM_Graphic* child) {
  if (parent && child && parent->isListed()) indexGraphic(child);
}

void AM_GraphicsRegistry::indexGraphic(AM_Graphic* graphic) {
  // Sub-graphics nest only a level or two (frames, derived graphics); their lists are walked in
  // a loop.
  if (graphic->isListed()) return;
  // The mark keeps a graphic from being entered twice. It also stops the descent at a listed
  // graphic, so children linked below one later must be reported through graphicAdded.
  graphic->setListed();
  mGraphicsByName[graphic->getName()].push_back(graphic);
  for (AM_Graphic* child = graphic->firstSubGraphic(); child; child = child->nextGraphic())
    indexGraphic(child);
}

AM_Graphic* AM_GraphicsRegistry::findGraphic(const char* name) {
  if (!name) return nullptr;
  const auto hit = mGraphicsByName.find(name);
  if (hit == mGraphicsByName.end()) return nullptr;
  AM_Graphic* fallback = nullptr;
  // With current theme 3 and entries of themes 0, 5 and 3, the third is returned; without it the
  // first; an entry of theme 5 alone gives null.
  for (AM_Graphic* graphic : hit->second) {
    if (graphic->themeId() == mThemeId) return graphic;
    if (!fallback && graphic->themeId() == 0) fallback = graphic;
  }
  return fallback;
}

AM_Context* AM_GraphicsRegistry::createOffscreenContext(std::int32_t width, std::int32_t height) {
  return new AM_MemoryContext(width, height);
}

AM_InfoRecord& AM_GraphicsRegistry::infoRecord(std::int32_t n) {
  return n >= 0 && n < kInfoRecords ? mInfo[n] : mInfo[kInfoRecords];
}

void AM_GraphicsRegistry::postInfo(std::int32_t n) {
  // The scratch record is never flagged or counted: mInfoPosts has no slot for it.
  if (n < 0 || n >= kInfoRecords) return;
  mInfo[n].flag = 1;
  ++mInfoPosts[n];
}

std::int32_t AM_GraphicsRegistry::infoPosts(std::int32_t n) const {
  return n >= 0 && n < kInfoRecords ? mInfoPosts[n] : 0;
}

namespace {

std::string preferenceKey(const char* section, const char* key) {
  return std::string(section ? section : "") + "/" + (key ? key : "");
}

}  // namespace

void AM_GraphicsRegistry::setPreference(const char* section, const char* key,
                                        const std::string& value) {
  mPreferences[preferenceKey(section, key)] = value;
}

// The pointer refers to the map's own string: adding other preferences leaves it valid, and
// setting the same key again changes the text behind it.
const std::string* AM_GraphicsRegistry::preference(const char* section, const char* key) const {
  const auto found = mPreferences.find(preferenceKey(section, key));
  return found == mPreferences.end() ? nullptr : &found->second;
}

std::int32_t AM_GraphicsRegistry::getPreferenceInt(const char* section, const char* key,
                                                   std::int32_t defaultValue) {
  // Starting from the default means it is also the result when the scan assigns nothing.
  std::int32_t value = defaultValue;
  if (const std::string* text = preference(section, key)) {
    AM_STD::sscanfArgs(text->c_str(), "%d", &value);
    return value;
  }
  setPreference(section, key, std::to_string(defaultValue));
  return value;
}

float AM_GraphicsRegistry::getPreferenceFloat(const char* section, const char* key,
                                              float defaultValue) {
  float value = defaultValue;
  if (const std::string* text = preference(section, key)) {
    AM_STD::sscanfArgs(text->c_str(), "%f", &value);
    return value;
  }
  // The longest float in "%f" form takes a sign, 39 digits, a point and 6 decimals, 47 characters
  // plus the final zero.
  char text[64];
  AM_STD::sprintf(text, "%f", double(defaultValue));
  setPreference(section, key, text);
  return value;
}
