#pragma once
// AM_VST_View_Interface: the VST2 editor's parameter provider, the bridge between the editor's
// controls and the effect. A control's change goes to the engine and, for a host-automatable
// parameter, to the host as automation (audioMasterAutomate, always between beginEdit and
// endEdit: a gesture's, or its own around a single value); the engine's changes come back to the
// controls through extern_setParameter; preset names and preset loads pass between the editor's
// "Presets" list and the effect's one program.
//
//   AM_VST_View_Interface view(effect, [&](float w, float h) { editor.setSize(w, h); });
//   AM_AGG_ViewMan viewMan(&view, hostWindow);     // attaches: the tables are copied then
//   effect.attachEditorView(&view);                // engine notices reach the controls
//
// The interface keeps its own copies of the engine's module descriptions and parameter records
// (the engine's records are never written: the modules' "in use" mark lives in the copies).
// Parameter numbers are internal unless said otherwise.
//
// Thread: [editor], the host's user-interface thread, for everything. Other threads never reach
// it: the effect marks their changes in its changed-parameter set and the editor's timer step
// hands them over (AM_VST_base::attachEditorView).
#include <cstdint>
#include <functional>
#include <vector>

#include "AM_EngineViewInterface.h"

class AM_AudioMan;
class AM_VST_base;

class AM_VST_View_Interface : public AM_EngineViewInterface {
 public:
  // resize: what the interface's resize request calls (the editor's setSize).
  AM_VST_View_Interface(AM_VST_base& effect, std::function<void(float, float)> resize);
  ~AM_VST_View_Interface() override;

  // Copies the engine's module descriptions and parameter records, builds the automatable map
  // and the modulation-source names, then the framework's part; the interface is attached after.
  void attachViewMan(AM_ViewMan* viewMan) override;
  bool isAttached() const { return mAttached; }

  void resizeEditor(float width, float height) override;
  // To the engine; for a host-automatable parameter also to the host (setParameterAutomated,
  // which sets the effect's parameter and sends audioMasterAutomate): the engine gets the value
  // twice, the same both times. Then the echo to the parameter's controls.
  void view_setParameter(std::int32_t index, void* value) override;
  // A chunk's data, else a cell holding the engine's current value (0 for a negative index).
  void* getParameterValuePointer(std::int32_t index) override;
  // beginEdit / endEdit of a host-automatable parameter's published index; nothing for others.
  void setParameterEditing(std::int32_t index, bool begin) override;
  // The engine's value of a parameter to its controls (an engine or host change).
  void pushEngineValue(std::int32_t index);

  // A restored state names a preset file ("PCore" "PFile", more than 4 characters): the
  // "Presets" list is told, through its pending preset, which it applies on its timer step.
  void presentPresetChanged() override;
  // A preset loaded by the editor: every control gets its value again at the next timer step,
  // the name display is told, and the effect's program takes the name.
  void nativePresetChanged(const char* name) override;
  // The host renamed the program (or the editor opened): the "Presets" list takes the name as
  // its current preset (extension "fxp") when it differs; the name display is told.
  void programNameChanged(const char* name);
  // A state for the engine (a module list selects its module through "PCore" "SelMod" around
  // the load); the host is asked to refresh its display.
  void setStateInfo(const void* data, std::int32_t size, const char* moduleName) override;
  bool stateWasSet() const { return mStateSet; }
  // The current state as a VST 2 program file (".fxp", opaque chunk, AM_PresetFile::makeFxp)
  // named after the current preset ("init" without one): empty without a state.
  std::vector<char> getStateAsProgramFile();

 protected:
  AM_AudioMan* engine() const override;

 private:
  AM_VST_base& mEffect;
  std::function<void(float, float)> mResize;
  float mValueCell = 0.0f;
  // The parameter view_setParameter is sending to the effect (its echo comes after), or -1.
  std::int32_t mSendingIndex = -1;
  bool mAttached = false;
  bool mStateSet = false;
};
