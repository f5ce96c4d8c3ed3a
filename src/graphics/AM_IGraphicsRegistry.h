#pragma once
// AM_IGraphicsRegistry: what colours and graphics need of the editor that owns them (the view
// manager implements it): instance numbers, the object host, and the lists of named colours and
// graphics with their lookup by name.
//
// Ownership: addColour, addElement and addGraphic hand the object to the registry, which deletes
// it with itself.
//
// Thread: [editor].
#include <cstdint>

class AM_Colour;
class AM_GuiObject;
class AM_ObjectHost;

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

  // Appends a graphic to the graphic list and hosts it.
  virtual void addGraphic(AM_GuiObject* graphic) = 0;
};
