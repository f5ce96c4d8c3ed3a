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
// Graphics are indexed by name too: findGraphic costs the same however many graphics there are.
// Among graphics of one name and theme the one listed first is found (sub-graphics count from
// when they are added to a listed graphic).
//
// Names are taken as they are when an object is added; renaming a registered colour or graphic
// is not reflected in the index.
//
// Offscreen contexts are memory contexts; info records are kept and counted, as the editor's info
// display would show them.
//
// Thread: [editor].
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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
  void addGraphic(AM_Graphic* graphic) override;
  void graphicAdded(AM_Graphic* parent, AM_Graphic* child) override;
  AM_Graphic* findGraphic(const char* name) override;
  std::int32_t currentThemeId() const override { return mThemeId; }
  void setCurrentThemeId(std::int32_t id) { mThemeId = id; }
  AM_Context* createOffscreenContext(std::int32_t width, std::int32_t height) override;
  float interfaceScale() const override { return mScale; }
  void setInterfaceScale(float scale) { mScale = scale; }
  AM_InfoRecord& infoRecord(std::int32_t n) override;
  void postInfo(std::int32_t n) override;
  // How often record n was posted.
  std::int32_t infoPosts(std::int32_t n) const;

  std::string fontsFolder() const override { return mFontsFolder; }
  void setFontsFolder(const std::string& folder) { mFontsFolder = folder; }
  // Preferences kept in memory as "section/key" texts, as the editor stores them.
  std::int32_t getPreferenceInt(const char* section, const char* key,
                                std::int32_t defaultValue) override;
  float getPreferenceFloat(const char* section, const char* key, float defaultValue) override;
  void setPreference(const char* section, const char* key, const std::string& value);
  // The stored text of a preference; null when it is missing.
  const std::string* preference(const char* section, const char* key) const;
  std::int32_t graphicsGamma() const override { return mGraphicsGamma; }
  void setGraphicsGamma(std::int32_t index) { mGraphicsGamma = index; }
  bool isEditMode() const override { return mEditMode; }
  void setEditMode(bool on) { mEditMode = on; }

  AM_Colour* firstColour() const { return mFirstColour; }
  AM_Graphic* firstGraphic() const { return mFirstGraphic; }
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
  AM_Graphic* mFirstGraphic = nullptr;  // owns the list
  AM_Graphic* mLastGraphic = nullptr;
  std::unordered_map<const AM_Tree*, Node> mNodes;
  std::unordered_map<std::string, AM_Colour*> mFirstByName;  // depth-first first of each name
  std::unordered_map<std::string, std::vector<AM_Graphic*>> mGraphicsByName;
  std::int32_t mThemeId = 0;
  float mScale = 1.0f;
  AM_InfoRecord mInfo[kInfoRecords + 1];  // the last one is the scratch record
  std::int32_t mInfoPosts[kInfoRecords] = {};
  std::string mFontsFolder;
  std::unordered_map<std::string, std::string> mPreferences;
  std::int32_t mGraphicsGamma = 2;
  bool mEditMode = false;

  // Indexes the graphic and its sub-graphics (those not indexed yet).
  void indexGraphic(AM_Graphic* graphic);
};
