#pragma once
// AM_AAX_ViewInterface: the AAX editor's parameter provider, through which the editor's controls
// see the instance. In AAX the editor reaches its effect parameters only through the SDK, so it
// keeps its own copies of the module descriptions and parameter records (fetched through the
// custom-data channel when the view manager attaches), reads and writes automatable parameters
// through the host's normalised values and every other parameter through custom data. Only when
// the effect runs in this process does it register itself with the effect (the effect's
// notices of engine changes) and keep the engine's address.
//
// Notices from the effect (AM_AAX_EditorLink) come from the engine's threads: they mark a
// changed-parameter set, which the editor's timer step drains into extern_setParameter, and a
// preset flag, which the GUI's idle turns into presentPresetChanged. Nothing touches a control
// off the editor thread.
//
// Thread: [editor] for everything but the two notices [any].
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "AAX_Types.h"
#include "AM_AAX_EditorLink.h"
#include "AM_ChangedParameterSet.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

class AAX_IEffectParameters;
class AAX_IViewContainer;
class AM_AudioMan;
struct ProcessDescription;

class AM_AAX_ViewInterface final : public AM_View_Interface, public AM_AAX_EditorLink {
 public:
  // The flags of a mouse-down the host takes over (its automation menu): Control, Alt and the
  // secondary button or Super key.
  static constexpr std::uint32_t kHostClickFlags = 14;

  // container: the host's view container, asked for resizes, modifiers and the host's clicks;
  // parentWindow: the host's window the editor lives in.
  AM_AAX_ViewInterface(AAX_IEffectParameters* effect, AAX_IViewContainer* container,
                       std::uint64_t parentWindow);
  ~AM_AAX_ViewInterface() override;

  // --- AM_View_Interface ----------------------------------------------------------------------
  // The copy at the index; with the automatable selector the copy at map[index]. Null without
  // copies, and for the automatable selector without a map.
  const ParameterInfo* getParameterInfo(std::int32_t index, bool automatable) override;
  std::int32_t getNumParameters(bool automatable) override;
  std::int32_t getNumAllParameters() override;
  std::int32_t getNumModuleInfos() override;
  // Through the resizer the GUI set (its window, which asks the container), else straight to the
  // container; the container is told height first.
  void resizeEditor(float width, float height) override;
  void viewManClosing() override;
  // Copies, map, modulation sources; registration and the engine in the same process only.
  void attachViewMan(AM_ViewMan* viewMan) override;
  // The engine, in the effect's process only; null otherwise.
  AM_IParameterProvider* getAudioMan() override;
  // To the effect (a host parameter's normalised value inside TouchParameter and
  // ReleaseParameter: the gesture's, else its own), then the echo to the controls.
  void view_setParameter(std::int32_t index, void* value) override;
  // Flags exactly 14: the host's handler gets the parameter with the host's modifiers.
  bool hostParameterClick(std::int32_t index, std::uint32_t modifiers) override;
  // Integer parameters as the effect names them ("err %d" when it cannot); others as the base.
  void getParameterValueText(std::int32_t index, const void* value, char (&out)[32]) override;
  void* getParameterValuePointer(std::int32_t index) override;
  void setParameterEditing(std::int32_t index, bool begin) override;
  void* getWindowHandle() override;
  void nativePresetChanged(const char* name) override;
  // The preset file the state names ("PCore" "PFile") becomes the "Presets" list's current one.
  void presentPresetChanged() override;
  void setStateInfo(const void* data, std::int32_t size, const char* moduleName) override;
  const char* getPresetExtension() const override { return "tfx"; }

  // --- AM_AAX_EditorLink [any] ----------------------------------------------------------------
  void noteParameterChanged(std::int32_t index) override;
  void notePresetChanged() override;

  // The set the effect's parameter notices mark; the editor's timer step drains it into
  // extern_setParameter (AM_PluginEditor).
  AM_ChangedParameterSet& changedParameters() { return mChanged; }
  // [editor] A preset change the effect noticed since the last call reaches the preset list
  // (presentPresetChanged).
  void takePresetNotice();
  // [editor] The engine's process description through custom data; false (logged) when the
  // effect does not give it.
  bool copyProcessDescription(ProcessDescription& out);

  // The preset of a file name "PFile" holds: the text before its last dot (a dot that starts
  // the name is part of it) and the extension from that dot on. False for names of 4 characters
  // or less, which name no preset.
  static bool splitPresetFileName(const std::string& file, std::string& name,
                                  std::string& extension);

  // How a new editor size reaches the editor's window (set while the window lives).
  void setResizer(std::function<void(std::int32_t, std::int32_t)> resizer) {
    mResizer = std::move(resizer);
  }

  AM_AudioMan* engine() const { return mEngine; }
  bool registeredWithEffect() const { return mRegistered; }
  // The AAX parameter id of an internal index; empty when the parameter has none.
  std::string aaxIdOf(std::int32_t index) const;
  // The chunk buffer's address and capacity (what a chunk parameter's value getter answers).
  const std::uint8_t* chunkBuffer() const { return mChunk.data(); }
  std::size_t chunkCapacity() const { return mChunk.size(); }

 protected:
  const char* engineStateText(std::int32_t& size) override;

 private:
  bool fetchSize(AAX_CTypeID what, std::uint32_t& size);
  bool fetchBlock(AAX_CTypeID what, std::uint32_t size, void* into);
  // The automatable index of an internal index; -1 when it has none.
  std::int32_t automatableIndexOf(std::int32_t index) const;
  // "SelMod" set to the module of a module list (returns the record), or null.
  const ParameterInfo* selectModule(const char* moduleName);
  void detach();

  AAX_IEffectParameters* mEffect;
  AAX_IViewContainer* mContainer;
  std::uint64_t mParentWindow;
  std::vector<ParameterInfo> mFetched;
  std::vector<std::int32_t> mMap;          // automatable index -> internal index
  std::vector<std::int32_t> mAutomatable;  // internal index -> automatable index or -1
  float mValue = 0.f;
  std::vector<std::uint8_t> mChunk;
  std::string mStateText;
  AM_AudioMan* mEngine = nullptr;
  bool mRegistered = false;
  std::function<void(std::int32_t, std::int32_t)> mResizer;
  AM_ChangedParameterSet mChanged;
  std::atomic<bool> mPresetChanged{false};
};
