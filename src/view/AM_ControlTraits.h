#pragma once
// What a control class declares once: AM_ControlTraits holds its type name, its place in the
// design menu, the size and caption of a control the design menu creates, its parameter and
// listener ports, its colour and graphic slot names, the timer chain and its flags; the
// constructor hands it to AM_ViewControl::setup, and a library's control list registers the
// class with controlRow. Nothing else repeats the type name, the tables or the naming rule.
//
//   // AM_View_Meter.h
//   class AM_View_Meter : public AM_ViewControl {
//    public:
//     static const AM_ControlTraits kTraits;
//     AM_View_Meter(AM_ViewMan* v, const AM_Rect& r) : AM_ViewControl(v, r) { setup(kTraits); }
//   };
//   // AM_View_Meter.cpp, next to the tables
//   const AM_ControlTraits AM_View_Meter::kTraits{.typeName = "Meter", .designMenuOrder = 100,
//                                                  .defaultWidth = 103, .defaultHeight = 16,
//                                                  .caption = AM_CaptionPlacement::kCentredBelow,
//                                                  .ports = kMeterPorts,
//                                                  .colourSlots = kMeterColourNames,
//                                                  .inTimerChain = true};
//   // the library's list (src/controls/AM_StandardControls.cpp)
//   controlRow<AM_View_Meter>(),
//
// Designated initialisers name what differs from the defaults, in the order declared below.
// The tables the spans point at must outlive every control (namespace-scope arrays).
//
// Thread: [editor] (registration runs at start-up on the thread that opens editors).
#include <cstdint>
#include <span>

#include "AM_GraphicsTypes.h"
#include "ParameterPort.h"

class AM_ViewControl;
class AM_ViewMan;

// Makes a control of a registered type for a view manager with its bounds.
using AM_ControlCreator = AM_ViewControl* (*)(AM_ViewMan* viewMan, const AM_Rect& bounds);

// The name a new control starts with.
enum class AM_ControlNaming : std::uint8_t {
  // "<type name> <instance number>" ("Knob 3").
  kTypeAndInstance,
  // "<type name> <n>" with n a number drawn from the view manager after the instance number:
  // the buttons have always done so, and the controls made after them are named by the count.
  kTypeAndNextNumber,
  // The base's "Control <instance number>": the class names itself (the root view, a base that
  // its subclasses name).
  kUnnamed,
};

// Where the caption label of a control the design menu creates goes.
enum class AM_CaptionPlacement : std::uint8_t {
  kNone,
  kCentredBelow,
  kLeftBelow,
};

struct AM_ControlTraits {
  // The name GUI descriptions use in CONTROL lines, and the stem of instance names.
  const char* typeName = nullptr;
  // The type's place in the design menu's list of types: ascending, one number per type name
  // (a library's list may register the class under a further name with a place of its own).
  // Numbers step by ten so that a new type fits between two. 0: not placed.
  std::int32_t designMenuOrder = 0;
  // The bounds of a control made without bounds (the design menu's "create"), and its caption.
  float defaultWidth = 0.0f;
  float defaultHeight = 0.0f;
  AM_CaptionPlacement caption = AM_CaptionPlacement::kNone;
  std::span<const ParameterPortDescription> ports{};
  // Ports that follow another control's port (listenToPort).
  std::span<const ParameterPortDescription> listenerPorts{};
  // Slot i takes the view manager's colour / graphic "default<name i>" at construction.
  std::span<const char[32]> colourSlots{};
  std::span<const char[32]> graphicSlots{};
  // ORed into the message mask (AM_ViewMessages.h: surface kind, state-listener chain ...).
  std::uint32_t messageFlags = 0;
  // Ticks with the editor timer (timer()).
  bool inTimerChain = false;
  // A wheel run is one host edit and one undo step (beginWheelGesture / endWheelGesture).
  bool takesWheelGestures = false;
  // Holds children: no default graphics, children drawn and hit inside it.
  bool container = false;
  AM_ControlNaming naming = AM_ControlNaming::kTypeAndInstance;
};

// The creator of a class whose constructor takes (view manager, bounds).
template <class Control>
AM_ViewControl* makeControl(AM_ViewMan* viewMan, const AM_Rect& bounds) {
  return new Control(viewMan, bounds);
}

// One row of a library's control list: the creator table entry of a type name, with the traits
// the class declares (what a control the creator makes has, its default size and caption) and
// the type's place in the design menu.
struct AM_ControlRegistration {
  const char* typeName;
  AM_ControlCreator creator;
  std::int32_t objectSize;
  const AM_ControlTraits* traits;
  std::int32_t designMenuOrder;
};

// The row of a class under its traits' type name, made by makeControl unless the class has a
// creator of its own.
template <class Control>
AM_ControlRegistration controlRow(AM_ControlCreator creator = &makeControl<Control>) {
  return {Control::kTraits.typeName, creator, std::int32_t(sizeof(Control)), &Control::kTraits,
          Control::kTraits.designMenuOrder};
}

// A further type name one class is made under (a pane made collapsible or rounded), with its own
// place in the design menu.
template <class Control>
AM_ControlRegistration controlRow(const char* typeName, AM_ControlCreator creator,
                                  std::int32_t designMenuOrder) {
  return {typeName, creator, std::int32_t(sizeof(Control)), &Control::kTraits, designMenuOrder};
}

// Puts each row into the controls registrar's creator table (AM_View_ControlsRegistrar.h).
void registerControlRows(std::span<const AM_ControlRegistration> rows);
