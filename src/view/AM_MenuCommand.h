#pragma once
// AM_MenuCommand: the command word a menu item carries (AM_ViewMenuItem::value) and hands back
// when it is chosen. The low 16 bits are the kind, the high 16 bits an argument (an index, a
// slot, a port or a control's own command number). The words travel through menus and may be
// stored, so a kind keeps its number for good: add kinds, never renumber them.
//
//   v.addMenuItem(0, AM_MenuCommand::encode(AM_MenuCommand::kSetColour, slot), "none", 0, 0, 0);
//   v.addMenuItem(0, AM_MenuCommand::own(3), "save", 0, 0, 0);
//   const AM_MenuCommand command = AM_MenuCommand::decode(item.value);
//   if (command.kind == AM_MenuCommand::kOwn) perform(command.argument);
//
// The same kind may mean a little different things in different menus (kOwn is every control's
// own numbered command); the owner tag and the item's data tell the menus apart.
//
// Thread: [any]; constants and pure functions.
#include <cstdint>

struct AM_MenuCommand {
  enum Kind : std::int32_t {
    kNone = 0,  // a title, a separator or a submenu header
    // The control base's design menu.
    kCreateControl = 1,  // data: the control type record
    kRenameControl = 2,
    kAddModuleControls = 3,  // argument: the module
    kSetGraphic = 4,         // argument: the graphic slot; data: the graphic
    // A control's or view's own command: the argument says which.
    kOwn = 5,
    kConnectPort = 6,           // argument: the port; data: the parameter
    kShowModuleParameters = 7,  // argument: the module
    kSelectChildren = 8,
    kToggleLocked = 11,
    kArrange = 12,      // argument 1: send to back; otherwise bring to front
    kSelectLayer = 13,  // argument: the layer
    kAddLayer = 14,
    kToggleLayer = 15,  // argument: the layer bit, 32 and above: all layers
    // The item's data is the choice (a control, a formatter, a pane, a link target).
    kChooseData = 16,
    kSetColour = 18,      // argument: the colour slot; data: the colour
    kListenToPort = 20,   // argument: the listener port; data: the offered port
    kSizeToFit = 21,      // data: the graphic
    kReassignPorts = 22,  // argument: the module
    // The argument is the index of the chosen entry of a list (a value, a skin, a mode).
    kChooseIndex = 23,
    // The control base's parameter menu.
    kAssignMeta = 24,    // argument: the port (high byte) and the meta target (low byte)
    kSetParameter = 25,  // argument: the value, signed; data: the parameter
    kMidiLearn = 26,     // data: the parameter
    kMidiUnlearn = 27,   // data: the parameter
    kLockParameters = 28,
    kWheelRaster = 29,  // argument 1: toggles the "MouseWheel Raster" preference
    // The look menus.
    kAntialiasing = 30,
    kGamma = 31,  // argument: the gamma step
    // The parameter menu's "Enter Value...": data: the parameter.
    kEnterValue = 32,
  };

  std::int32_t kind = kNone;  // the low 16 bits: a Kind, or a kind this build does not know
  std::int32_t argument = 0;  // the high 16 bits, 0 to 65535

  static constexpr std::uint32_t encode(std::int32_t kind, std::int32_t argument) {
    return (std::uint32_t(argument) << 16) | (std::uint32_t(kind) & 0xFFFFu);
  }
  // A control's own numbered command.
  static constexpr std::uint32_t own(std::int32_t number) { return encode(kOwn, number); }
  // An "assign to" item: the parameter port and the meta target share the argument.
  static constexpr std::uint32_t assignMeta(std::int32_t port, std::int32_t metaTarget) {
    return encode(kAssignMeta, ((port & 0xFF) << 8) | (metaTarget & 0xFF));
  }
  static constexpr AM_MenuCommand decode(std::uint32_t word) {
    return {std::int32_t(word & 0xFFFFu), std::int32_t(word >> 16)};
  }
  // A menu item's value as the model keeps it.
  static constexpr AM_MenuCommand decode(std::int32_t value) {
    return decode(std::uint32_t(value));
  }
  // Whether a menu item's value is this kind of command.
  static constexpr bool isKind(std::int32_t value, Kind kind) { return decode(value).kind == kind; }

  constexpr std::uint32_t word() const { return encode(kind, argument); }
  // The argument read as a signed 16-bit number (kSetParameter values, the "none" index -1).
  constexpr std::int32_t signedArgument() const {
    return std::int32_t(std::int16_t(std::uint16_t(argument)));
  }
  constexpr std::int32_t port() const { return argument >> 8; }
  constexpr std::int32_t metaTarget() const { return argument & 0xFF; }

  friend constexpr bool operator==(const AM_MenuCommand&, const AM_MenuCommand&) = default;
};
