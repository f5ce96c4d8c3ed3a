#pragma once
// AM_View_ModulationTable ("ModulationTable"): the places one modulation source (the watched
// source, PROPERTY watchedModSource) feeds through a module's own source selector. Each row is a
// selector set to the watched source with its depth as a bar ("Mod Depth", dragged sideways) and
// a number ("Mod Depth 2", dragged up and down); the delete cell sets the selector back to none;
// the add row offers the free selectors of every module. Rows follow the parameters: the timer
// rereads them every 16th tick, so a selector set elsewhere shows up or goes within 400 ms.
//
//   CONTROL type='ModulationTable' name='Lfo1Targets' bounds='10 40 430 12' parent='root'
//   PROPERTY control='Lfo1Targets' name='watchedModSource' id='1' value='LFO1'
//
// Buttons page it with its actions "next Page" and "previous Page":
//
//   PROPERTY control='Next' name='buttonAction' id='0' value='Lfo1Targets->next Page'
//
// Source names are the value texts of the widest selector, one per value from its minimum; a
// selector value v names entry v - minimum (checked against the list).
//
// Thread: [editor].
#include <cstdint>
#include <string>
#include <vector>

#include "AM_View_AbstractTableControl.h"

struct AM_ModuleDescription;
struct ParameterInfo;

struct ModulationTableRow {
  const ParameterInfo* selector = nullptr;
  const ParameterInfo* depth = nullptr;  // null: the selector has no depth parameter
  const AM_ModuleDescription* module = nullptr;
  float lastDepth = 0.0f;
};

class AM_View_ModulationTable : public AM_View_AbstractTableControl {
 public:
  static const AM_ControlTraits kTraits;
  enum Column : std::int32_t { kParameter = 0, kDepth, kDepthNumber, kDelete };
  static constexpr std::uint32_t kChooserCommand = 0x20005u;
  static constexpr std::uint32_t kSourceCommand = 0x10005u;

  AM_View_ModulationTable(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_ModulationTable() override;

  std::int32_t getRowCount() override { return std::int32_t(mRows.size()); }
  void updateRows() override;
  void setFollowerTable(AM_View_AbstractTableControl* table) override;
  void timer() override;
  void outputProperties(std::string* out) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;

  std::int32_t watchedSource() const { return mWatched; }
  const std::vector<std::string>& sourceNames() const { return mSourceNames; }
  // The source name of a selector value; empty when it names none.
  std::string sourceName(std::int32_t value) const;
  const std::vector<ModulationTableRow>& rows() const { return mRows; }
  const ModulationTableRow* row(std::int32_t index) const;
  // The candidates of the first table of the chain.
  std::vector<ModulationTableRow>& getCandidateList();
  static std::int32_t instanceCount();

  // The interactions' entry points.
  void openChooser(const AM_Point& point);
  void deleteRow(std::int32_t row);
  float parameterValue(const ParameterInfo* parameter);
  void setParameter(const ParameterInfo* parameter, float value);
  void beginParameterUndo(const ParameterInfo* parameter);
  void commitUndo();

 protected:
  void readTextProperty(const char* name, std::int32_t id, const char* value) override;

 private:
  void parseParameterList(std::vector<ModulationTableRow>* list);
  const AM_ModuleDescription* moduleOf(const ParameterInfo& parameter);
  void setWatchedSource(const char* text);

  std::int32_t mWatched = -1;
  std::vector<std::string> mSourceNames;
  std::int32_t mPoll = 0;
  std::vector<ModulationTableRow> mCandidates;
  std::vector<ModulationTableRow> mRows;
  std::int32_t mMinimum = 0, mMaximum = 0;
  std::vector<const ParameterInfo*> mMenuSelectors;
};
