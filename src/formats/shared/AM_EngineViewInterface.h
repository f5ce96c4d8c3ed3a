#pragma once
// AM_EngineViewInterface: what the view interfaces of the formats whose editor runs beside its
// engine (VST 2, VST 3) do the same way. A derived interface names its engine (engine(), null
// once the engine is gone) and keeps its own value paths to engine and host; this part answers
// the engine-backed questions: the parameter provider, the sound's edited mark, the state text
// for the editor's preset saves, the preset file a restored state names, and the state as a
// program file.
//
//   class MyView : public AM_EngineViewInterface {
//     AM_AudioMan* engine() const override { return mEffect.engine(); }
//     ...
//   };
//
// Thread: [editor], as the view interface.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AM_View_Interface.h"

class AM_AudioMan;

class AM_EngineViewInterface : public AM_View_Interface {
 public:
  // The engine; null without one.
  AM_IParameterProvider* getAudioMan() override;
  // The engine's edited mark; false, and nothing set, without an engine.
  bool soundEdited() override;
  void setSoundEdited(bool edited) override;

  // A preset file name's name and extension: names of 4 characters or less give nothing (false);
  // otherwise cut at the last "." (the extension empty when there is none).
  static bool splitPresetFileName(const std::string& text, std::string& name,
                                  std::string& extension);

 protected:
  virtual AM_AudioMan* engine() const = 0;

  // The engine's state text (valid until the next call); null without an engine or a state.
  const char* engineStateText(std::int32_t& size) override;
  // The preset file the engine's state names ("PCore" "PFile", at most 255 characters) becomes
  // the "Presets" list's pending preset; nothing when either is missing or the name is too short
  // to split. `caller` names the interface in the log line.
  void pendPresetOfState(const char* caller);
  // The engine's state as a program file (AM_PresetFile::makeFxp) named after the "Presets"
  // list's current preset ("init" without one); empty without a state.
  std::vector<char> stateAsProgramFile();

 private:
  std::shared_ptr<const std::vector<char>> mStateText;  // what engineStateText handed out last
};
