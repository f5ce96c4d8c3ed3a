/*
 * Answers the editor's engine-backed questions by asking engine() afresh on each call, so an
 * engine that is gone turns into null, false or an empty result. Two paths read the same
 * getStateInfo text: engineStateText lends it out and keeps it alive in mStateText, while
 * stateAsProgramFile hands it to makeFxp. pendPresetOfState carries a preset file name from the
 * engine's parameters to the preset list.
 */
#include "AM_EngineViewInterface.h"

#include <algorithm>
#include <cstring>

#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_PresetFile.h"
#include "AM_ViewPresetList.h"
#include "ParameterInfo.h"

namespace {

// The longest "PFile" text read (the core's preset file name).
constexpr std::size_t kMaxPresetFileText = 255;

}  // namespace

AM_IParameterProvider* AM_EngineViewInterface::getAudioMan() { return engine(); }

bool AM_EngineViewInterface::soundEdited() {
  const AM_AudioMan* audio = engine();
  return audio && audio->soundEdited();
}

void AM_EngineViewInterface::setSoundEdited(bool edited) {
  if (AM_AudioMan* audio = engine()) audio->setSoundEdited(edited);
}

bool AM_EngineViewInterface::splitPresetFileName(const std::string& text, std::string& name,
                                                 std::string& extension) {
  // On false the outputs stay untouched. "a.fxp" (5 characters) gives "a" and "fxp", "a.b.fxp"
  // gives "a.b" and "fxp", and ".fxp" is refused.
  if (text.size() <= 4) return false;
  const std::size_t dot = text.rfind('.');
  if (dot == std::string::npos) {
    name = text;
    extension.clear();
  } else {
    name = text.substr(0, dot);
    extension = text.substr(dot + 1);
  }
  return true;
}

const char* AM_EngineViewInterface::engineStateText(std::int32_t& size) {
  size = 0;
  AM_AudioMan* audio = engine();
  if (!audio) return nullptr;
  std::int32_t length = 0;
  // Assigning drops this object's hold on the previous text, so a pointer from an earlier call
  // must not be used after this.
  mStateText = audio->getStateInfo(length, 0, nullptr);
  if (!mStateText || length <= 0) return nullptr;
  // A length beyond the buffer is cut to it here, where stateAsProgramFile refuses such a state.
  size = std::min(length, std::int32_t(mStateText->size()));
  return mStateText->data();
}

void AM_EngineViewInterface::pendPresetOfState(const char* caller) {
  const ParameterInfo* file = findParameter("PCore", "PFile");
  AM_ViewPresetList* presets = findPresetList("Presets");
  if (!file || !presets) return;
  const auto* text = static_cast<const char*>(getParameterValuePointer(file->ParamID));
  if (!text) return;
  // maxValue bounds the read, so a text without a terminator is read no further; below 1 it gives
  // an empty text, which the split refuses.
  const std::size_t capacity = file->maxValue >= 1.0f ? std::size_t(file->maxValue) : 0;
  const std::string stored(text, ::strnlen(text, std::min(kMaxPresetFileText, capacity)));
  std::string name, extension;
  if (!splitPresetFileName(stored, name, extension)) return;
  AM_STD::debugPrintf("%s::presentPresetChanged %s %s", caller, name.c_str(), extension.c_str());
  presets->setPendingPreset(name, extension);
}

std::vector<char> AM_EngineViewInterface::stateAsProgramFile() {
  AM_AudioMan* audio = engine();
  if (!audio) return {};
  std::int32_t length = 0;
  const AM_StateText state = audio->getStateInfo(length, 0, nullptr);
  // A length past the text would write a cut-off state: no file rather than a broken one.
  if (!state || length <= 0 || std::size_t(length) > state->size()) return {};
  std::string name;
  if (AM_ViewPresetList* presets = findPresetList("Presets")) name = presets->currentPresetName();
  if (name.empty()) name = "init";
  return AM_PresetFile::makeFxp(state->data(), std::size_t(length), audio->getPluginID(),
                                std::uint32_t(std::max(audio->getNumParameters(true), 0)), name);
}
