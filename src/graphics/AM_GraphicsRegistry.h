#pragma once
// AM_GraphicsRegistry: the lists of named colours and graphics of one editor, with an index so
// that looking up a name costs the same however many colours a GUI description defines. The view
// manager keeps one and answers AM_IGraphicsRegistry through it; tests and tools use it alone.
//
// The colour list is bounded: at most kMaxColours colours and elements in all, and elements
// nested at most kMaxNesting deep (a gradient's stops are depth 1). What would exceed it is
// refused and logged, so a hostile GUI description cannot grow the lists, or the stack that
// walks them, without limit.
//
// Names are taken as they are when an object is added; renaming a registered colour is not
// reflected in the index.
//
// Thread: [editor].
#include <cstdint>
#include <string>
#include <unordered_map>

#include "AM_IGraphicsRegistry.h"

class AM_Tree;

class AM_GraphicsRegistry : public AM_IGraphicsRegistry {
 public:
  static constexpr std::int32_t kMaxColours = 8192;
  static constexpr std::int32_t kMaxNesting = 8;

  explicit AM_GraphicsRegistry(AM_ObjectHost* host = nullptr) : mHost(host) {}
  AM_GraphicsRegistry(const AM_GraphicsRegistry&) = delete;
  AM_GraphicsRegistry& operator=(const AM_GraphicsRegistry&) = delete;
  // Deletes every colour and graphic.
  ~AM_GraphicsRegistry() override;

  std::int32_t nextInstanceNumber() override { return mInstanceCounter++; }
  AM_ObjectHost* objectHost() override { return mHost; }
  AM_Colour* findColour(const char* name) override;
  bool addColour(AM_Colour* colour) override;
  bool addElement(AM_Colour* parent, AM_Colour* element) override;
  void addGraphic(AM_GuiObject* graphic) override;

  AM_Colour* firstColour() const { return mFirstColour; }
  AM_GuiObject* firstGraphic() const { return mFirstGraphic; }
  std::int32_t colourCount() const { return static_cast<std::int32_t>(mNodes.size()); }

 private:
  struct Node {
    std::uint64_t sequence;  // order of addition; siblings are only ever appended
    std::int32_t depth;      // 0 for a colour of the list, 1 for its elements, ...
    AM_Colour* lastChild;
  };

  // Records a colour and its subtree (depth first), indexing their names.
  void registerSubtree(AM_Colour* colour, std::int32_t depth);
  void index(AM_Colour* colour);
  // True when a comes before b in depth-first order.
  bool before(const AM_Tree* a, const AM_Tree* b) const;
  std::int32_t subtreeSize(const AM_Tree* node, std::int32_t depth, bool& tooDeep) const;

  AM_ObjectHost* mHost;
  std::int32_t mInstanceCounter = 0;
  std::uint64_t mSequence = 0;
  AM_Colour* mFirstColour = nullptr;  // owns the list
  AM_Colour* mLastColour = nullptr;
  AM_GuiObject* mFirstGraphic = nullptr;  // owns the list
  AM_GuiObject* mLastGraphic = nullptr;
  std::unordered_map<const AM_Tree*, Node> mNodes;
  std::unordered_map<std::string, AM_Colour*> mFirstByName;  // depth-first first of each name
};
