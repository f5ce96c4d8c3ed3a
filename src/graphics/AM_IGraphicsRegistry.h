#pragma once
// AM_IGraphicsRegistry: what colours and graphics need of the editor that owns them (the view
// manager implements it): instance numbers, the object host, the lists of named colours and
// graphics with their lookup by name, offscreen contexts, the interface scale and the info
// records through which shapes publish the value being edited.
//
// Ownership: addColour, addElement and addGraphic hand the object to the registry, which deletes
// it with itself. createOffscreenContext hands a new context to the caller.
//
// The editor's folders, preferences and modes that graphics and text controls read have plain
// answers here (no fonts folder, defaults, gamma index 2, not in edit mode); the view manager
// answers them from its own state.
//
// Thread: [editor].
#include <cstdint>
#include <string>

class AM_Colour;
class AM_Context;
class AM_Graphic;
class AM_ObjectHost;

// One info record: what an editor's info display shows about the object being edited.
struct AM_InfoRecord {
  void* object = nullptr;
  std::uint8_t flag = 0;
  char tag[32] = {};
  char text[40] = {};
};

class AM_IGraphicsRegistry {
 public:
  virtual ~AM_IGraphicsRegistry() = default;

  // The registry's instance counter, then raised by one.
  virtual std::int32_t nextInstanceNumber() = 0;
  // The host every registered object joins; may be null.
  virtual AM_ObjectHost* objectHost() = 0;

  // With a null name the first colour; otherwise the first colour or element of that name in
  // depth-first order (a colour, its elements, then the next colour); null when none.
  virtual AM_Colour* findColour(const char* name) = 0;
  // Appends a colour (with its elements, when it is a gradient) to the colour list and hosts it.
  // False, and the colour is deleted, when the registry is full.
  virtual bool addColour(AM_Colour* colour) = 0;
  // Appends an element as the last child of a registered colour (parent) and hosts it. False, and
  // the element is deleted, when the registry is full or the parent nests too deep.
  virtual bool addElement(AM_Colour* parent, AM_Colour* element) = 0;

  // Appends a graphic (with its sub-graphics) to the graphic list and hosts it.
  virtual void addGraphic(AM_Graphic* graphic) = 0;
  // A graphic added below a listed graphic (a frame, a derived graphic) is found by name too.
  virtual void graphicAdded(AM_Graphic* parent, AM_Graphic* child) = 0;
  // The graphic of that name and the current theme id, else of that name and theme id 0; null
  // when neither exists (or the name is null).
  virtual AM_Graphic* findGraphic(const char* name) = 0;
  // The id of the theme whose graphics lookups prefer (0 outside themes).
  virtual std::int32_t currentThemeId() const = 0;

  // A new offscreen context of that size in pixels, owned by the caller.
  virtual AM_Context* createOffscreenContext(std::int32_t width, std::int32_t height) = 0;
  // The interface scale of the editor (1 at 1200 x 600).
  virtual float interfaceScale() const = 0;

  // Record n (0 .. kInfoRecords - 1; any other n gives a scratch record nobody shows).
  static constexpr std::int32_t kInfoRecords = 8;
  virtual AM_InfoRecord& infoRecord(std::int32_t n) = 0;
  // Sets record n's flag and hands it to the editor's info display, when it has one.
  virtual void postInfo(std::int32_t n) = 0;

  // The editor's "Fonts" folder; empty when it is not set.
  virtual std::string fontsFolder() const { return {}; }
  // The preference of that section and key; a missing one is stored with the default, which is
  // returned.
  virtual std::int32_t getPreferenceInt(const char* /*section*/, const char* /*key*/,
                                        std::int32_t defaultValue) {
    return defaultValue;
  }
  virtual float getPreferenceFloat(const char* /*section*/, const char* /*key*/,
                                   float defaultValue) {
    return defaultValue;
  }
  // The graphics-gamma index 0 .. 4 of the preference "Graphics Gamma" (2 when undefined).
  virtual std::int32_t graphicsGamma() const { return 2; }
  // Whether the editor is in design (edit) mode.
  virtual bool isEditMode() const { return false; }
};
