/*
 * Keeps one set of audio preference choices per product name and applies the MIDI-assign edits
 * that arrive as text messages. acquire() finds or creates the object in a process-wide table; the
 * constructor registers default values, then the preference file is read into them. Readers reach
 * the choices and the map through atomic pointers without a lock, which works because the option
 * count is fixed after construction. receiveCom() parses a message, edits the map, writes the file
 * and then calls sendUpdateMessage(), so listeners hear of a change after the write was tried.
 */
#include "AM_PreferencesAudio.h"

#include <cstring>
#include <vector>

#include "AM_AudioPrefEnums.h"
#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_Format.h"
#include "AM_InterComObject.h"
#include "AM_PreferenceFile.h"
#include "AM_SharedRegistry.h"
#include "AudioPreferenceExtractor.h"
#include "MidiAssignMap.h"

namespace {

std::atomic<std::int32_t> gInstanceCount{0};

AM_SharedRegistry<AM_PreferencesAudio>& registry() {
  // Allocated once and not deleted, so static destruction at exit does not take the table away
  // from a late release().
  static auto* table =
      new AM_SharedRegistry<AM_PreferencesAudio>(AM_PreferencesAudio::kMaxInstances);
  return *table;
}

// The longest body of "ADD_MIDI_ASSIGN" that is read.
constexpr std::size_t kMaxAssignText = 499;

// Taking the array by reference keeps sizeof at 32; a pointer parameter would give the size of a
// pointer. strnlen stops after 32 bytes, so a longer text is not read further. The text must not
// be null.
void copyName(char (&field)[32], const char* text) {
  AM_STD::copyTextToField(field, sizeof field,
                          std::string_view(text, ::strnlen(text, sizeof field)));
}

}  // namespace

AM_PreferencesAudio* AM_PreferencesAudio::acquire(const ProductIdentity& identity) {
  char name[32];
  copyName(name, identity.productName);
  return registry().acquire(
      name,
      [&] {
        auto* created = new AM_PreferencesAudio(identity);
        // The file is read while the table is locked, so a second engine of the product never
        // sees the options before they hold the file's values.
        AudioPreferenceExtractor extractor(*created);
        loadPreferences(identity, extractor);
        return created;
      },
      [] {},
      [&] {
        AM_STD::debugPrintf("ERROR more than %d %s AM_PreferencesAudio instances!", kMaxInstances,
                            name);
      });
}

void AM_PreferencesAudio::release(AM_PreferencesAudio* preferences) {
  registry().release(preferences);
}

std::int32_t AM_PreferencesAudio::instanceCount() { return gInstanceCount.load(); }

AM_PreferencesAudio::AM_PreferencesAudio(const ProductIdentity& identity) {
  copyName(mProductFolderName, identity.productFolderName);
  copyName(mMakerName, identity.makerName);
  copyName(mProductName, identity.productName);
  const std::int32_t count = gInstanceCount.fetch_add(1) + 1;
  AM_STD::debugPrintf("new instance of  AM_PreferencesAudio created for %s # %d", mProductName,
                      count);
  // The controller lists are built once per process.
  ControlADefaultCC::all();
  ControlBDefaultCC::all();
  // Registration order fixes the positions that option() and setOption() use. Position 2 depends
  // on the product: "Control A Default" for an instrument with assignable controls, "RT Latency
  // Compensation" for a product that is no instrument, and empty for other instruments. Look
  // options up by key where the product is not known.
  registerOption(MidiControlSmoothing::named("LIGHT"));
  registerOption(BaseLatency::named("YES"));
  if (identity.instrument && identity.assignableControls) {
    // The subscripts are list positions, not controller numbers: with "none" at 0, [2] is the
    // second controller name and [11] the eleventh. The list must hold at least that many, as
    // operator[] does not check.
    registerOption(ControlADefaultCC::all()[2]);
    registerOption(ControlBDefaultCC::all()[11]);
  }
  if (!identity.instrument) registerOption(RT_LatencyCompensation::named("NO"));
}

AM_PreferencesAudio::~AM_PreferencesAudio() {
  const std::int32_t count = gInstanceCount.fetch_sub(1) - 1;
  AM_STD::debugPrintf(
      "AM_PreferencesAudio::~AM_PreferencesAudio(), instanceCount after destruction: %d", count);
  {
    std::lock_guard<std::mutex> guard(mMapLock);
    mMidiAssignMap.reset();
  }
  setHost(nullptr);
}

void AM_PreferencesAudio::registerOption(const AudioPrefEnum* value) {
  // named() gives null for an unknown name; such an option is left out, and those registered after
  // it move down one position.
  if (!value || mOptionCount >= kMaxOptions) return;
  mOptions[mOptionCount++].store(value, std::memory_order_release);
}

const AudioPrefEnum* AM_PreferencesAudio::option(std::int32_t position) const {
  if (position < 0 || position >= mOptionCount) return nullptr;
  // The acquire load pairs with the release store in setOption(), so a reader on another thread
  // sees either the old or the new value, complete.
  return mOptions[position].load(std::memory_order_acquire);
}

void AM_PreferencesAudio::setOption(std::int32_t position, const AudioPrefEnum* value) {
  // The value must belong to the preference already at this position, which is not checked here:
  // findPreference() takes the key from the stored value, so a foreign value would answer to its
  // own key instead.
  if (position < 0 || position >= mOptionCount || !value) return;
  mOptions[position].store(value, std::memory_order_release);
}

const AudioPrefEnum* AM_PreferencesAudio::findPreference(const char* key) const {
  if (!key) return nullptr;
  for (std::int32_t i = 0; i < mOptionCount; ++i) {
    const AudioPrefEnum* value = option(i);
    if (value && value->getKey() == key) return value;
  }
  return nullptr;
}

bool AM_PreferencesAudio::formatPreference(char* target, std::size_t size, const char* key) const {
  const AudioPrefEnum* value = findPreference(key);
  // A null key ends here too, since findPreference() answers null for it. A result looks like
  // "SmoothMidiCtrls:LIGHT".
  if (!value || !target) return false;
  AM_STD::sprintf(target, size, "%s:%s", key, value->getName());
  return true;
}

MidiAssignMap* AM_PreferencesAudio::midiAssignMap() const {
  // The pointer is borrowed: it must not be used after setMidiAssignMap() replaces the map or the
  // object is destroyed.
  return mMapView.load(std::memory_order_acquire);
}

void AM_PreferencesAudio::setMidiAssignMap(std::unique_ptr<MidiAssignMap> map) {
  std::lock_guard<std::mutex> guard(mMapLock);
  // The view is stored first: after the move, map.get() would be null, and the assignment below
  // deletes the old map, which new readers must no longer be given.
  mMapView.store(map.get(), std::memory_order_release);
  mMidiAssignMap = std::move(map);
}

std::optional<std::filesystem::path> AM_PreferencesAudio::midiAssignFilePath() const {
  return makeMidiAssignFilePath(mMakerName, mProductName, mProductName);
}

void AM_PreferencesAudio::writeMidiAssignFile(MidiAssignMap& map, AM_IParameterProvider* provider,
                                              std::int32_t failureNumber) {
  const auto path = midiAssignFilePath();
  // A missing path counts as a failed write. The failure is only logged, and the map keeps its
  // change in memory. The number tells the caller: 1 changed, 2 added, 3 deleted.
  if (!path || !map.writeFile(*path, provider))
    AM_STD::debugPrintf("ERROR: Can't write MIDI Assign file. (%d)", failureNumber);
}

void AM_PreferencesAudio::receiveCom(const char* subject, const char* body,
                                     AM_InterComObject* interCom, AM_IParameterProvider* provider) {
  MidiAssignMap* map = midiAssignMap();
  if (!subject) subject = "";
  if (!body) body = "";
  AM_STD::debugPrintf("AM_PreferencesAudio::receiveCom %d, %s %s", map ? map->assignCount() : -1,
                      subject, body);
  const char* noProvider =
      "ERROR: AM_PreferencesAudio::receiveCom -> no parameter provider set, can't update midi "
      "assign";

  if (std::strcmp(subject, "SINGLE_MIDI_ASSIGN_CHANGED") == 0) {
    const char* arrow = std::strstr(body, "->");
    if (!arrow) {
      AM_STD::debugPrintf("ERROR: AM_PreferencesAudio::receiveCom no delimiter '->' found");
      return;
    }
    // For the body "3->line" the index is 3 and the assign text starts at arrow + 2. The start
    // value -1 lets a body without a number fail the range check below.
    std::int32_t index = -1;
    AM_STD::sscanfArgs(body, "%d", &index);
    if (!provider) {
      AM_STD::debugPrintf("%s", noProvider);
      return;
    }
    MidiAssign assign;
    const bool parsed = MidiAssignMap::parseLine(arrow + 2, &assign, provider);
    if (!map || index < 0 || index >= map->assignCount()) {
      AM_STD::debugPrintf("ERROR: AM_PreferencesAudio::receiveCom -> wtf are you sending me?");
      return;
    }
    // A text that names no assign would otherwise put a cleared assign (controller 0 on any
    // channel, parameter 0) in the map.
    if (!parsed) {
      AM_STD::debugPrintf("ERROR: AM_PreferencesAudio::receiveCom -> can't read midi assign '%s'",
                          arrow + 2);
      return;
    }
    if (!map->replaceAssign(index, assign)) {
      AM_STD::debugPrintf("ERROR: AM_PreferencesAudio::receiveCom -> wtf are you sending me?");
      return;
    }
    writeMidiAssignFile(*map, provider, 1);
    sendUpdateMessage(interCom);
    return;
  }

  if (std::strcmp(subject, "ADD_MIDI_ASSIGN") == 0) {
    char text[kMaxAssignText + 1];
    AM_STD::copyTextToField(text, sizeof text, body);
    if (!provider) {
      AM_STD::debugPrintf("%s", noProvider);
      return;
    }
    if (!map) return;
    MidiAssign assign;
    if (!MidiAssignMap::parseLine(text, &assign, provider)) {
      AM_STD::debugPrintf("ERROR: AM_PreferencesAudio::receiveCom -> can't read midi assign '%s'",
                          text);
      return;
    }
    if (!map->appendAssign(assign))
      AM_STD::debugPrintf("error: too many midi assigns. cannot set any more!");
    writeMidiAssignFile(*map, provider, 2);
    sendUpdateMessage(interCom);
    return;
  }

  if (std::strcmp(subject, "SINGLE_MIDI_ASSIGN_DELETED") == 0) {
    std::int32_t index = -1;
    AM_STD::sscanfArgs(body, "%d", &index);
    // The order matters: map is tested before it is used, and the index is left to
    // removeAssignAt(), whose false ends the message without a write or an update.
    if (!provider || !map || !map->removeAssignAt(index)) return;
    writeMidiAssignFile(*map, provider, 3);
    sendUpdateMessage(interCom);
  }
}

void AM_PreferencesAudio::sendUpdateMessage(AM_InterComObject* interCom) {
  // Sixteen bytes hold any 32-bit count: the longest, "-2147483648", needs 12 with its terminator.
  char counter[16];
  AM_STD::sprintf(counter, "%d", MidiAssignMap::writeCount());
  if (!interCom) {
    AM_STD::debugPrintf(
        "AM_PreferencesAudio::sendUpdateMessage: can't send message because intercom pointer is "
        "NULL!");
    return;
  }
  // If the message for "Preferences" comes back to receiveCom(), no branch there takes its
  // subject, so it starts no further round.
  for (const char* addressee : {"Preferences", "MidiLearnPane", "MidiAssignMenu"})
    interCom->postMessage(addressee, "MIDI_ASSIGN_MAP_CHANGED", counter);
  interCom->send(1, kMidiAssignsChanged, 0, nullptr);
}
