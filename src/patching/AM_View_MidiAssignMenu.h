#pragma once
// AM_View_MidiAssignMenu ("MidiAssignMenu"): the table of the instance's MIDI controller
// assignments, one row per assignment of the editor's copy of the map. Channel and controller
// are dragged, mode, type and target parameter chosen from menus; an add row makes a new
// assignment, the delete cell removes one and "Delete All" opens a confirming pane. The table
// never changes the engine's map: each edit goes to the engine's preferences as an InterCom
// message ("ADD_MIDI_ASSIGN", "SINGLE_MIDI_ASSIGN_CHANGED", "SINGLE_MIDI_ASSIGN_DELETED"), whose
// answer "MIDI_ASSIGN_MAP_CHANGED" (or a changed write count seen on the timer) reloads the copy.
//
//   CONTROL type='MidiAssignMenu' name='MidiTable' bounds='10 40 430 12' parent='root'
//   PROPERTY control='MidiTable' name='deleteAllPane' id='1' value='ConfirmDeleteAll'
//
// Thread: [editor].
#include <cstdint>
#include <string>
#include <vector>

#include "AM_MenuCommand.h"
#include "AM_View_AbstractTableControl.h"
#include "MidiAssignMap.h"

struct ParameterInfo;

class AM_View_MidiAssignMenu : public AM_View_AbstractTableControl {
 public:
  static const AM_ControlTraits kTraits;
  enum Column : std::int32_t { kParameter = 0, kChannel, kController, kMode, kType, kDelete };
  static constexpr std::int32_t kModeSelected = 6, kModeFineSelected = 7;
  static constexpr std::int32_t kTypeContinuous14 = 3;
  // Menu commands: mode and type items, the two "Last Clicked Control" items, parameters.
  static constexpr std::uint32_t kModeCommand = AM_MenuCommand::own(3);
  static constexpr std::uint32_t kTypeCommand = AM_MenuCommand::own(4);
  static constexpr std::uint32_t kLastClicked = AM_MenuCommand::own(5),
                                 kLastClickedFine = AM_MenuCommand::own(6);
  static constexpr std::uint32_t parameterCommand(std::int32_t index) {
    return AM_MenuCommand::encode(AM_MenuCommand::kConnectPort, index);
  }

  AM_View_MidiAssignMenu(AM_ViewMan* viewMan, const AM_Rect& bounds);

  std::int32_t getRowCount() override;
  void updateRows() override {}
  void setAddRowShown(bool show) override;
  void receiveCom(const char* subject, const char* body) override;
  void timer() override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;

  // The row's assignment (the add row: the new assignment); nothing for other rows.
  std::optional<MidiAssign> assignOfRow(std::int32_t row);
  // Stores a row's assignment (the add row: the new assignment) and, for an existing row, sends
  // it when asked.
  void storeRow(std::int32_t row, const MidiAssign& assign, bool send);
  const MidiAssign& newAssign() const { return mNew; }
  // What the cells show.
  std::string parameterText(std::int32_t row);
  static std::string channelText(std::int32_t channel);
  static std::string controllerText(std::int32_t controller, std::int32_t type);
  // Module names in menu order: "Osc 2" before "Osc 10".
  static bool moduleNameLess(const std::string& a, const std::string& b);
  const std::vector<std::string>& moduleNames() const { return mModuleNames; }
  std::int32_t lastModeOffered() const { return mLastMode; }

  // The interactions' entry points.
  void openModeMenu(const AM_Point& point, std::int32_t row);
  void openTypeMenu(const AM_Point& point, std::int32_t row);
  void openParameterMenu(const AM_Point& point, std::int32_t row);
  void deleteRow(std::int32_t row);
  void deleteAll();
  void markDragged() { mChangedByDragging = true; }

 private:
  // The assignment of a row whose menu opens at point, with the menu begun and the row kept
  // for the answer; none without a view manager or an assignment.
  std::optional<MidiAssign> beginRowMenu(const AM_Point& point, std::int32_t row);
  MidiAssignMap* map();
  void sendPreference(const char* subject, const std::string& body);
  std::string assignLine(const MidiAssign& assign);
  void sendChanged(std::int32_t row);
  void reloadFor(std::int32_t changeCount);
  void collectParameters();
  std::string moduleNameOf(const ParameterInfo& parameter);

  MidiAssign mNew;
  std::vector<const ParameterInfo*> mParameters;
  std::vector<std::string> mModuleNames;
  std::string mFlatModule;
  std::int32_t mFirstMode = 1, mLastMode = 3;
  std::int32_t mLastChangeCount = -1;
  std::int32_t mTicks = 0;
  bool mChangedByDragging = false;
  std::int32_t mMenuRow = -1;
};
