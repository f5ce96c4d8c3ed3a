// AM_AudioMan: the engine's numbered messages and the InterCom messages the editor addresses to
// "AudioMan": audio preferences, preset changes, the plug-in's initial state and the editor's
// start.
#include <cstring>

#include "AM_AudioMan.h"
#include "AM_DataFolderRelocation.h"
#include "AM_DebugLog.h"
#include "AM_FolderService.h"
#include "AM_InterComObject.h"
#include "AM_ParameterAccess.h"
#include "AM_PreferencesAudio.h"

namespace {

// The fixed key and value fields of "COM_SET_AUDIO_PREF" (terminator included).
constexpr std::size_t kKeySize = 64;
// Each size counts the terminator, so the longest accepted value is 127 characters.
constexpr std::size_t kValueSize = 128;
constexpr std::size_t kReportSize = 128;

}  // namespace

// The result says whether the code is known, not whether anything was done: a null data pointer or
// an unsuitable sender still yields true, and only an unlisted code yields false.
bool AM_AudioMan::receiveMessage(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                 void* data) {
  switch (code) {
    case kMsgUserPointer:
      if (data) *static_cast<void**>(data) = mUserPointer;
      return true;
    case kMsgInterCom: {
      // The cast gives null for a null sender or one that carries no text command, and the message
      // is then dropped.
      auto* source = dynamic_cast<AM_TextCommandSource*>(sender);
      if (source) receiveInterCom(source->commandSubject(), source->commandBody());
      return true;
    }
    case kMsgHook32:
      receiveHookMessage(data);
      return true;
    case kMsgHook55:
      receiveHookMessage55(argument, data);
      return true;
    case kMsgHook65:
      receiveHookMessage(nullptr);
      return true;
    case kMsgSwingRestart:
      // "STrig" is a parameter the timer thread may set while a voice sends this on the audio
      // thread.
      if (mProcessInfo && AM_ParameterAccess::loadInt(&mProcessInfo->swingRestart) != 0) {
        mProcessInfo->triggerReference = mProcessInfo->songPosition;
        mProcessInfo->lastStep = 0.0;
      }
      return true;
    case kMsgPluginInitState:
      setPluginInitState(static_cast<const char*>(data));
      return true;
    default:
      return false;
  }
}

// Subjects are compared exactly, one after another, and a matching branch returns; an unknown
// subject falls through without a log line. A null body becomes an empty string so that the string
// functions below have something valid to read.
void AM_AudioMan::receiveInterCom(const char* subject, const char* body) {
  if (!subject) return;
  if (!body) body = "";

  if (std::strcmp(subject, "COM_SET_AUDIO_PREF") == 0) {
    // Only the first colon divides the text, so a value may hold colons itself: "a:b:c" gives key
    // "a" and value "b:c".
    const char* colon = std::strchr(body, ':');
    if (!colon) {
      AM_STD::debugPrintf(
          "error: AM_PreferencesAudio::decodeIntercomMessage no delimiter ':' found");
      return;
    }
    const std::size_t keyLength = std::size_t(colon - body);
    const std::size_t valueLength = std::strlen(colon + 1);
    // The copies below have no bounds of their own and rely on this test. A key of 63 characters
    // passes and one of 64 is refused, which keeps the last byte of the zero-filled array as
    // terminator.
    if (keyLength >= kKeySize || valueLength >= kValueSize) {
      AM_STD::debugPrintf(
          "error: AM_PreferencesAudio::decodeIntercomMessage key or value too long");
      return;
    }
    char key[kKeySize] = {};
    char value[kValueSize] = {};
    std::memcpy(key, body, keyLength);
    std::memcpy(value, colon + 1, valueLength);
    // This is tested after the split so that the log line can name the key.
    if (!mAudioPreferences) {
      AM_STD::debugPrintf("AM_AudioMan: no audio preferences for \"%s\"", key);
      return;
    }
    setPreference(key, value);
    return;
  }

  if (std::strcmp(subject, "COM_REQUEST_AUDIO_PREF") == 0) {
    char report[kReportSize] = {};
    // A report goes out only when the formatting succeeds; absent preferences and an unmatched
    // name both end at the log line below.
    if (mAudioPreferences && mAudioPreferences->formatPreference(report, sizeof report, body)) {
      messageToInterCom("ViewMan", "COM_AUDIO_PREF_STATE_REPORT", report);
      return;
    }
    AM_STD::debugPrintf(
        "AM_AudioMan received INTERCOM_MESSAGE_REQUEST_AUDIO_PREF but didn't find matching "
        "preference for message: %s",
        body);
    return;
  }

  if (std::strcmp(subject, "PRESET_CHANGED_VIA_GUI") == 0) {
    send(AM_AudioObject::k_typeAudioObject, kMsgPresetChangedViaGui, 0, nullptr);
    return;
  }

  if (std::strcmp(subject, "SET_PLUGIN_INIT_STATE") == 0) {
    // Message data travels as a plain void pointer, hence the cast; receiveMessage turns it back
    // into const text. The pointer is to the caller's own body, as no copy is made here.
    void* text = const_cast<char*>(body);
    receive(this, kMsgPluginInitState, 0, text);
    send(AM_AudioObject::k_typeAudioObject, kMsgPluginInitState, 0, text);
    return;
  }

  if (std::strcmp(subject, "COM_VIEW_INITIALIZED") == 0) {
    const char* maker = mProcessDescription.maker;
    const char* product = mProcessDescription.productName;
    // Both folders are looked up before either result is tested, so a failure of the first does
    // not keep the second from being created, and the user is asked once even if both fail.
    const auto data =
        SFindDirectory(AM_STD::kFolderData, 0, maker, product, "", AM_STD::kCreateMissing);
    const auto support =
        SFindDirectory(AM_STD::kFolderSupport, 0, maker, product, "", AM_STD::kCreateMissing);
    if (!data || !support) AM_STD::askForDataFolder(product);
    return;
  }
}
