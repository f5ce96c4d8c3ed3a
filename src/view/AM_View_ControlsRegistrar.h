#pragma once
// The controls registry: the process-wide list of control types that GUI descriptions name in
// their CONTROL lines ("Knob", "Rotary Switch", "Pane"), each with its default size, the caption
// placement of default controls and the creator that makes an instance.
//
// Two process-wide tables work together:
//  - the creator table, which each GUI library fills at start-up with the types it implements
//    (a list of controlRow entries, AM_ControlTraits.h; this library's list is in
//    AM_ViewControlTypes.cpp, the standard controls' in src/controls/AM_StandardControls.cpp);
//  - the registrar (AM_View_ControlsRegistrar), which every view manager's registerVocabulary
//    fills with every type of the creator table, ordered by the place each type's traits give it
//    in the design menu (AM_ControlTraits::designMenuOrder), with the default size and caption
//    its traits declare. The order stays the same whatever order the libraries arrive in.
//
//   registerControlRows(std::array{controlRow<AM_View_Knob>()});   // the creator table
//   viewMan->registerVocabulary();             // registers the known types
//   viewMan->createControl("Knob", nullptr);   // (0, 0, 48, 48)
//
// The registrar is made by the first view manager of the process (getInstance) and deleted with
// the last one (release); the next editor makes a fresh one ("AM_View_ControlsRegistrar
// instanceCounter: %d" counts them). It also keeps the value-to-string objects, hosted in its
// own object host of 256 entries. The creator table lives for the process.
//
// Thread: [editor]. The registry has no lock: all editors of the process open and close on the
// host's user-interface thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "AM_ControlTraits.h"
#include "AM_ViewControl.h"

class AM_ObjectHost;
class AM_ValueToStringObject;

struct ControlTypeInfo {
  char typeName[32] = {};
  float defaultWidth = 0.0f;
  float defaultHeight = 0.0f;
  // Bits 8-13: the caption code (an alignment code) of the label a default control gets.
  std::uint32_t flags = 0;
  AM_ControlCreator creator = nullptr;
  ControlTypeInfo* next = nullptr;
  std::int32_t objectSize = 0;
};

class AM_View_ControlsRegistrar {
 public:
  // The registrar, made on first use (logs the creation count).
  static AM_View_ControlsRegistrar* getInstance();
  // Deletes the registrar (the last view manager of the process); the next getInstance makes a
  // new one.
  static void release();
  static bool exists();

  // The creator table (process-wide, never emptied): a name added again replaces its row.
  static void addCreator(const AM_ControlRegistration& row);
  // A record of every type in the creator table (with its object size), in design-menu order.
  static std::vector<ControlTypeInfo> creatableTypes();
  // The creator of that name (and its object size); null when no linked library makes the type.
  static AM_ControlCreator findCreator(const char* typeName, std::int32_t* objectSize = nullptr);
  // Takes a name out of the creator table (tests remove the stand-ins they added).
  static void removeCreator(const char* typeName);

  virtual ~AM_View_ControlsRegistrar();
  AM_View_ControlsRegistrar(const AM_View_ControlsRegistrar&) = delete;
  AM_View_ControlsRegistrar& operator=(const AM_View_ControlsRegistrar&) = delete;

  // Appends a copy of the record with the object size; a name registered already is logged
  // ("warning: control type already registered ...") and ignored.
  void registerControlType(const ControlTypeInfo& record, std::int32_t objectSize);
  const ControlTypeInfo* findType(const char* typeName) const;
  const ControlTypeInfo* firstType() const {
    return mTypes.empty() ? nullptr : mTypes.front().get();
  }
  // The object size of the first type with that creator; 0 when none.
  std::int32_t objectSizeOf(AM_ControlCreator creator) const;
  std::int32_t typeCount() const { return std::int32_t(mTypes.size()); }

  // Value-to-string objects (formatters found by their kind names): the first becomes the head,
  // later ones are appended as its siblings and hosted, unless findFormatter finds the name
  // already (logged; the caller keeps a refused object).
  bool registerValueToString(AM_ValueToStringObject* object);
  // findFormatter from the head; null when none.
  AM_ValueToStringObject* findValueToString(const char* name) const;
  AM_ValueToStringObject* firstValueToString() const { return mFirstValueToString; }
  AM_ObjectHost* objectHost() const { return mHost.get(); }

 private:
  AM_View_ControlsRegistrar();

  // The registered copies in order, chained through their next links for the readers of the list.
  std::vector<std::unique_ptr<ControlTypeInfo>> mTypes;
  AM_ValueToStringObject* mFirstValueToString = nullptr;  // owned chain
  std::unique_ptr<AM_ObjectHost> mHost;
};
