/*
 * Gives the editor's controls a parameter table and values that are fetched from the effect by
 * value. Attaching copies module and parameter records into the base's tables, builds index maps
 * in both directions between internal and published numbering, and only then binds the view
 * manager. Later reads and writes look the record up first: chunks go through custom data,
 * parameters with an AAX id through normalised values, and custom data is also the fallback for
 * the rest. Value reads share one float and one byte buffer, so a returned pointer holds its value
 * only until the next read of that kind. Engine notices just set marks, which are taken up later.
 */
#include "AM_AAX_ViewInterface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AAX_CEffectGUI.h"
#include "AAX_IEffectParameters.h"
#include "AM_AAX_Parameters.h"
#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_ModuleDescription.h"
#include "AM_ThreadId.h"
#include "AM_ViewPresetList.h"
#include "ProcessDescription.h"

namespace {

using P = AM_AAX_Parameters;

// The fetched records as a provider, for the base's copy of the parameter table.
class FetchedRecords final : public AM_IParameterProvider {
 public:
  // Holds a reference, not a copy: the vector must outlive this object and keep its size while the
  // base reads from it.
  explicit FetchedRecords(const std::vector<ParameterInfo>& records) : mRecords(records) {}
  const ParameterInfo* getParameterInfo(std::int32_t index, bool) override {
    return index >= 0 && std::size_t(index) < mRecords.size() ? &mRecords[std::size_t(index)]
                                                              : nullptr;
  }
  std::int32_t getNumParameters(bool) override { return getNumAllParameters(); }
  std::int32_t getNumAllParameters() override { return std::int32_t(mRecords.size()); }
  std::int32_t getNumModuleInfos() override { return 0; }
  const AM_ModuleDescription* findModuleInfo(const char*) override { return nullptr; }
  const AM_ModuleDescription* getModuleInfo(std::int32_t) override { return nullptr; }
  float getParameterValue(std::int32_t, bool) override { return 0.f; }
  void setParameterValue(std::int32_t, float, bool) override {}

 private:
  const std::vector<ParameterInfo>& mRecords;
};

bool isChunk(const ParameterInfo& record) { return valueKind(record.valueType) == k_chunk; }

// A chunk's record carries its byte size in maxValue, so 256.0 gives 256. Values below 1, from
// 2.1e9 up, or NaN give 0, which keeps the float conversion in range and tells callers there is no
// usable size.
std::uint32_t chunkSize(const ParameterInfo& record) {
  const float size = record.maxValue;
  return size >= 1.f && size < 2.1e9f ? std::uint32_t(size) : 0u;
}

}  // namespace

AM_AAX_ViewInterface::AM_AAX_ViewInterface(AAX_IEffectParameters* effect,
                                           AAX_IViewContainer* container,
                                           std::uint64_t parentWindow)
    : mEffect(effect), mContainer(container), mParentWindow(parentWindow) {}

AM_AAX_ViewInterface::~AM_AAX_ViewInterface() { detach(); }

// Runs from viewManClosing and again from the destructor; mRegistered makes the second pass skip
// the effect. Passing size 0 and null withdraws the pointer registered in attachViewMan, which
// would otherwise dangle once this object is gone.
void AM_AAX_ViewInterface::detach() {
  // The effect waits for a notice in progress before it lets go of this provider.
  if (mRegistered && mEffect) mEffect->SetCustomData(P::k_ViewInterface, 0, nullptr);
  mRegistered = false;
  // Swapping with an empty vector releases the memory, where clear() would keep the capacity.
  // Chunk pointers handed out earlier are invalid from here on.
  std::vector<std::uint8_t>().swap(mChunk);
}

// Deregisters before the base closes, so the effect no longer holds this object as its link while
// the base shuts down.
void AM_AAX_ViewInterface::viewManClosing() {
  detach();
  AM_View_Interface::viewManClosing();
}

// One integer serves both ways: it goes in holding the property asked about and comes back holding
// that property's size. A short answer or a negative size counts as failure and leaves size
// untouched.
bool AM_AAX_ViewInterface::fetchSize(AAX_CTypeID what, std::uint32_t& size) {
  std::int32_t asked = std::int32_t(what);
  std::uint32_t written = 0;
  const AAX_Result result =
      mEffect->GetCustomData(P::k_PropertySize, sizeof asked, &asked, &written);
  if (result != AAX_SUCCESS || written != sizeof asked || asked < 0) {
    AM_STD::debugPrintf("well... AudioUnitGetProperty( editAU, %d, 0, 0, NULL, &size ) says %d",
                        std::int32_t(what), result);
    return false;
  }
  size = std::uint32_t(asked);
  return true;
}

// Only an answer of exactly the requested length counts, so a table whose size changed since
// fetchSize is refused rather than used half filled.
bool AM_AAX_ViewInterface::fetchBlock(AAX_CTypeID what, std::uint32_t size, void* into) {
  std::uint32_t written = 0;
  const AAX_Result result = mEffect->GetCustomData(what, size, into, &written);
  if (result != AAX_SUCCESS || written != size) {
    AM_STD::debugPrintf("well... AudioUnitGetProperty( editAU, %d, 0, 0, &info, &size ) says %d",
                        std::int32_t(what), result);
    return false;
  }
  return true;
}

// Works in a fixed order: fetch both tables, install the copies, size the index tables, bind the
// view manager, build the maps, and register with the effect last. Notices can therefore only
// arrive once everything they refer to exists.
void AM_AAX_ViewInterface::attachViewMan(AM_ViewMan* viewMan) {
  std::vector<AM_ModuleDescription> modules;
  bool fetched = false;
  std::uint32_t bytes = 0;
  if (mEffect && fetchSize(P::k_ModuleList, bytes)) {
    // The division rounds down to whole records, and the block is then requested by that rounded
    // size rather than by the reported byte count.
    modules.resize(bytes / sizeof(AM_ModuleDescription));
    // An empty list is a valid answer and needs no block request; the parameter table is still
    // fetched.
    if (modules.empty() ||
        fetchBlock(P::k_ModuleList, std::uint32_t(modules.size() * sizeof(AM_ModuleDescription)),
                   modules.data())) {
      if (fetchSize(P::k_ParamInfoList, bytes)) {
        mFetched.resize(bytes / sizeof(ParameterInfo));
        fetched =
            mFetched.empty() ||
            fetchBlock(P::k_ParamInfoList, std::uint32_t(mFetched.size() * sizeof(ParameterInfo)),
                       mFetched.data());
      }
    }
  }
  if (!fetched) {
    // Without the effect's tables the editor shows nothing of the instance and the effect never
    // hears of it; the view manager is still bound, so the editor opens and closes as usual.
    mFetched.clear();
    AM_View_Interface::attachViewMan(viewMan);
    return;
  }
  // The "in use" marks live in the base's own module table, never in the copied records.
  setModuleTable(std::move(modules));
  // Must come before mFetched is released below, since the provider only refers to that vector.
  copyParameterTable(*std::make_unique<FetchedRecords>(mFetched));
  const auto count = std::int32_t(mFetched.size());
  std::vector<ParameterInfo>().swap(mFetched);
  mMap.clear();
  // The length of this table doubles as the parameter count for getNumAllParameters and the bounds
  // check in getParameterInfo, so it covers every record, including those with no published
  // number.
  mAutomatable.assign(std::size_t(count), -1);
  AM_View_Interface::attachViewMan(viewMan);

  const ParameterInfo* selector = nullptr;
  for (std::int32_t i = 0; i < count; ++i) {
    const ParameterInfo* record = AM_View_Interface::getParameterInfo(i, false);
    if (!record) continue;
    // The effect names its AAX parameters by the engine's published numbering, which the
    // records carry: counting automatable records would drift from it wherever the engine
    // orders them otherwise.
    const std::int32_t published = record->publishedIndex;
    // Fills both directions at once. With three records published as 1, none and 0, mMap becomes
    // {2, 0} and mAutomatable {1, -1, 0}. Requiring published < count stops a stray number from
    // growing the map beyond the table; skipped numbers stay -1.
    if (!isChunk(*record) && (record->flags & k_automatable) && published >= 0 &&
        published < count) {
      if (std::size_t(published) >= mMap.size()) mMap.resize(std::size_t(published) + 1, -1);
      mMap[std::size_t(published)] = i;
      mAutomatable[std::size_t(i)] = published;
    }
    // Picks the integer modulation source with the widest range: a later record replaces the
    // current one only if its range encloses it. After 0..10, a record of 0..20 takes over, but
    // 5..30 then does not. On equal ranges the later record wins.
    if (valueKind(record->valueType) == k_int && (record->flags & k_modSource) &&
        (!selector ||
         (record->minValue <= selector->minValue && record->maxValue >= selector->maxValue)))
      selector = record;
  }
  if (!mMap.empty()) {
    AM_STD::debugPrintf("numAutomatable %d - numParams %d", std::int32_t(mMap.size()), count);
    setAutomationMap(mMap);
  }
  if (selector) createModulatorList(selector);

  // Pointers mean something only in the effect's own process: there the editor registers for
  // the effect's notices and may use the engine directly.
  std::uint64_t pid = 0, engine = 0;
  std::uint32_t written = 0;
  // The written count is checked too, so an effect that answers with fewer bytes is treated as
  // another process.
  const bool sameProcess =
      mEffect->GetCustomData(P::k_ProcessID, sizeof pid, &pid, &written) == AAX_SUCCESS &&
      written == sizeof pid && pid == AM_Platform::currentProcessId();
  // The engine's address is asked for only after the process matched. Returning here leaves
  // mEngine null and mRegistered false, while parameter access through the effect still works.
  if (!sameProcess ||
      mEffect->GetCustomData(P::k_AudioMan, sizeof engine, &engine, &written) != AAX_SUCCESS ||
      written != sizeof engine || engine == 0) {
    AM_STD::debugPrintf("Failed to fetch AM_AudioMan");
    return;
  }
  mEngine = reinterpret_cast<AM_AudioMan*>(std::uintptr_t(engine));
  // Sized before the effect can mark it.
  mChanged.resize(count);
  // The cast to AM_AAX_EditorLink matters: with two base classes that subobject can lie at another
  // address than this, and a void pointer loses the type needed to adjust it. Whoever receives it
  // must cast back to the same type.
  mRegistered = mEffect->SetCustomData(P::k_ViewInterface, sizeof(void*),
                                       static_cast<AM_AAX_EditorLink*>(this)) == AAX_SUCCESS;
}

AM_IParameterProvider* AM_AAX_ViewInterface::getAudioMan() { return mEngine; }

const ParameterInfo* AM_AAX_ViewInterface::getParameterInfo(std::int32_t index, bool automatable) {
  if (automatable) {
    if (index < 0 || std::size_t(index) >= mMap.size()) return nullptr;
    index = mMap[std::size_t(index)];  // -1 for a number no record has
  }
  // Before the tables are fetched mAutomatable is empty, so every index gives null here. The same
  // test catches the -1 of an unused published number.
  if (index < 0 || index >= std::int32_t(mAutomatable.size())) return nullptr;
  return AM_View_Interface::getParameterInfo(index, false);
}

std::int32_t AM_AAX_ViewInterface::getNumParameters(bool automatable) {
  // The automatable count is the highest published number plus one, gaps included, so
  // getParameterInfo(i, true) may still return null for an i below it.
  return automatable ? std::int32_t(mMap.size()) : getNumAllParameters();
}

std::int32_t AM_AAX_ViewInterface::getNumAllParameters() {
  return std::int32_t(mAutomatable.size());
}

std::int32_t AM_AAX_ViewInterface::getNumModuleInfos() { return getModuleCount(); }

std::int32_t AM_AAX_ViewInterface::automatableIndexOf(std::int32_t index) const {
  return index >= 0 && std::size_t(index) < mAutomatable.size() ? mAutomatable[std::size_t(index)]
                                                                : -1;
}

std::string AM_AAX_ViewInterface::aaxIdOf(std::int32_t index) const {
  const std::int32_t automatable = automatableIndexOf(index);
  return automatable < 0 ? std::string() : P::makeAAXParamID(automatable);
}

void AM_AAX_ViewInterface::resizeEditor(float width, float height) {
  if (mResizer) {
    // The resizer gets whole numbers, with halves rounded away from zero (640.5 becomes 641); the
    // container below gets the floats unchanged.
    mResizer(std::int32_t(std::lround(width)), std::int32_t(std::lround(height)));
    return;
  }
  if (!mContainer) return;
  mContainer->SetViewSize(AAX_Point{height, width});
}

// Sends the value to the effect by one of three routes, then always hands it to the base, even if
// there was no record or effect to send it to. value points to a float, or to chunkSize bytes for
// a chunk.
void AM_AAX_ViewInterface::view_setParameter(std::int32_t index, void* value) {
  const ParameterInfo* record = getParameterInfo(index, false);
  if (record && value && mEffect) {
    bool sent = false;
    if (isChunk(*record)) {
      mEffect->SetCustomData(AAX_CTypeID(index), chunkSize(*record), value);
      // Set whatever the effect answered, so a chunk never falls through to the float write below,
      // which would send only its first four bytes.
      sent = true;
    } else if (const std::string id = aaxIdOf(index); !id.empty()) {
      // For a range of -12 to 12, a value of 6 gives (6 + 12) / 24 = 0.75. Values outside the
      // range are clamped to 0 or 1, and a zero span gives 0 instead of dividing by zero.
      const float v = *static_cast<const float*>(value);
      const float span = record->maxValue - record->minValue;
      const double normalised =
          span != 0.f ? std::clamp(double((v - record->minValue) / span), 0.0, 1.0) : 0.0;
      // The host sends the value back to the effect, which sets the engine then. A record the
      // host has no parameter for (a meter) goes through custom data like any other.
      notifyHostInEdit(index, [&] {
        // sent is captured by reference and tested right after notifyHostInEdit, so this has to
        // run before that call returns.
        sent = mEffect->SetParameterNormalizedValue(id.c_str(), normalised) == AAX_SUCCESS;
      });
    }
    // Reached when the parameter has no AAX id and also when the host path did not report success;
    // the raw, unnormalised float is sent.
    if (!sent) mEffect->SetCustomData(AAX_CTypeID(index), sizeof(float), value);
  }
  AM_View_Interface::view_setParameter(index, value);
}

// The result points into mValue or mChunk, not into the engine: writing through it changes nothing
// there, and the next call may overwrite it. Null means no record, no effect or a chunk without a
// size.
void* AM_AAX_ViewInterface::getParameterValuePointer(std::int32_t index) {
  const ParameterInfo* record = getParameterInfo(index, false);
  if (!record || !mEffect) return nullptr;
  std::uint32_t written = 0;
  if (isChunk(*record)) {
    const std::uint32_t size = chunkSize(*record);
    if (size == 0) return nullptr;
    // The largest chunk asked for so far stays: a smaller one reuses it.
    if (mChunk.size() < size) {
      std::vector<std::uint8_t>().swap(mChunk);
      mChunk.resize(size);
    }
    // A failed read clears just the requested bytes, so the caller sees zeros instead of what an
    // earlier chunk left in the shared buffer.
    if (mEffect->GetCustomData(AAX_CTypeID(index), size, mChunk.data(), &written) != AAX_SUCCESS)
      std::fill(mChunk.begin(), mChunk.begin() + size, std::uint8_t(0));
    return mChunk.data();
  }
  if (const std::string id = aaxIdOf(index); !id.empty()) {
    double normalised = 0.0;
    if (mEffect->GetParameterNormalizedValue(id.c_str(), &normalised) == AAX_SUCCESS) {
      // Reverses the scaling in view_setParameter: 0.75 in a range of -12 to 12 gives -12 + 24 *
      // 0.75 = 6.
      mValue = record->maxValue == record->minValue
                   ? record->minValue
                   : record->minValue + (record->maxValue - record->minValue) * float(normalised);
      return &mValue;
    }
  }
  // Zeroed first because the result of the call is not checked: if the effect writes nothing, the
  // caller reads 0.
  mValue = 0.f;
  mEffect->GetCustomData(AAX_CTypeID(index), sizeof mValue, &mValue, &written);
  return &mValue;
}

void AM_AAX_ViewInterface::getParameterValueText(std::int32_t index, const void* value,
                                                 char (&out)[32]) {
  const ParameterInfo* record = getParameterInfo(index, false);
  if (!record || record->valueType != k_int || !mEffect) {
    AM_View_Interface::getParameterValueText(index, value, out);
    return;
  }
  // Null stands for the current value, read into the shared buffer and copied into the request
  // straight away.
  if (!value) value = getParameterValuePointer(index);
  P::ValueStringRecord request{};
  request.index = index;
  request.value = value ? *static_cast<const float*>(value) : 0.f;
  std::uint32_t written = 0;
  const AAX_Result result =
      mEffect->GetCustomData(P::k_ValueString, sizeof request, &request, &written);
  if (result != AAX_SUCCESS || written != sizeof request) {
    std::snprintf(out, sizeof out, "err %d", result);
    return;
  }
  // At most 31 characters are taken, which leaves the last byte of out for the terminator.
  std::snprintf(out, sizeof out, "%.*s", 31, request.text);
}

// Each begin needs its matching end, or the host keeps the parameter touched. Parameters without
// an AAX id have no host gesture and are ignored.
void AM_AAX_ViewInterface::setParameterEditing(std::int32_t index, bool begin) {
  const std::string id = aaxIdOf(index);
  if (id.empty() || !mEffect) return;
  if (begin)
    mEffect->TouchParameter(id.c_str());
  else
    mEffect->ReleaseParameter(id.c_str());
}

bool AM_AAX_ViewInterface::hostParameterClick(std::int32_t index, std::uint32_t modifiers) {
  // An exact match, not a mask test: a click with any further flag set is left to the editor.
  if (modifiers != kHostClickFlags || !mContainer) return false;
  const std::string id = aaxIdOf(index);
  if (id.empty()) return false;
  // Preset to the flags just matched, so they still reach the host if GetModifiers leaves the
  // variable alone.
  std::uint32_t held = kHostClickFlags;
  mContainer->GetModifiers(&held);
  mContainer->HandleParameterMouseDown(id.c_str(), held);
  return true;
}

void* AM_AAX_ViewInterface::getWindowHandle() {
  return reinterpret_cast<void*>(std::uintptr_t(mParentWindow));
}

// Fetches into a local record first, so out keeps its old content on any failure.
bool AM_AAX_ViewInterface::copyProcessDescription(ProcessDescription& out) {
  std::uint32_t written = 0;
  ProcessDescription fetched;
  if (!mEffect ||
      mEffect->GetCustomData(P::k_ProcessDescription, sizeof fetched, &fetched, &written) !=
          AAX_SUCCESS ||
      written != sizeof fetched) {
    AM_STD::debugPrintf("unable to retrieve plugin info...");
    return false;
  }
  out = fetched;
  return true;
}

// The name passed in is ignored; the preset is read back from the effect's own state.
void AM_AAX_ViewInterface::nativePresetChanged(const char*) { presentPresetChanged(); }

void AM_AAX_ViewInterface::presentPresetChanged() {
  const ParameterInfo* file = findParameter("PCore", "PFile");
  AM_ViewPresetList* presets = findPresetList("Presets");
  if (!file || !presets) return;
  const auto* text = static_cast<const char*>(getParameterValuePointer(file->ParamID));
  // The text may fill its chunk without a terminator, so the scan stops at the chunk's size, or at
  // 255 if that is smaller.
  const std::size_t limit = std::min<std::size_t>(255, chunkSize(*file));
  std::string name = text ? std::string(text, strnlen(text, limit)) : std::string();
  AM_STD::debugPrintf("AM_AAX_ViewInterface::presentPresetChanged() 1 %s", name.c_str());
  std::string extension;
  // The temporary copy keeps the input apart from name, which the same call also writes as its
  // output.
  if (!splitPresetFileName(std::string(name), name, extension)) return;
  presets->setPendingPreset(name, extension);
}

bool AM_AAX_ViewInterface::splitPresetFileName(const std::string& file, std::string& name,
                                               std::string& extension) {
  // "Lead.tfx" splits into "Lead" and ".tfx", and "a.b.tfx" into "a.b" and ".tfx"; ".hidden" stays
  // whole with an empty extension. When the name is too short, both outputs are left as they were.
  if (file.size() <= 4) return false;
  name = file;
  extension.clear();
  const std::size_t dot = file.rfind('.');
  if (dot != std::string::npos && dot >= 1) {
    extension = file.substr(dot);
    name.resize(dot);
  }
  return true;
}

// Both the list and the module are looked up by the same name, and the list must be of the module
// kind. On null nothing was sent, and setStateInfo applies the state without a selection.
const ParameterInfo* AM_AAX_ViewInterface::selectModule(const char* moduleName) {
  const AM_ViewPresetList* list = findPresetList(moduleName);
  if (!list || list->presetListKind() != AM_ViewPresetList::kKindModule) return nullptr;
  const AM_ModuleDescription* module = findModuleInfoByDisplayName(moduleName);
  const ParameterInfo* select = module ? findParameter("PCore", "SelMod") : nullptr;
  if (!select) return nullptr;
  float value = float(module->moduleId);
  view_setParameter(select->ParamID, &value);
  return select;
}

// The text lives in mStateText and is valid until the next call. An empty state gives an empty
// string with size 0, while a failure gives null with size 0. The added terminator is not counted
// in size.
const char* AM_AAX_ViewInterface::engineStateText(std::int32_t& size) {
  size = 0;
  std::uint32_t bytes = 0;
  if (!mEffect || !fetchSize(P::k_State, bytes)) return nullptr;
  AM_STD::debugPrintf("State size %d", std::int32_t(bytes));
  mStateText.assign(bytes, '\0');
  if (bytes > 0 && !fetchBlock(P::k_State, bytes, mStateText.data())) return nullptr;
  size = std::int32_t(bytes);
  return mStateText.c_str();
}

// The order matters: the module is selected first, the state is sent while that selection stands,
// and the selection is then reset to 0. Afterwards the controls are refreshed from the effect,
// since their values predate the new state.
void AM_AAX_ViewInterface::setStateInfo(const void* data, std::int32_t size,
                                        const char* moduleName) {
  if (!mEffect || !data || size < 0) return;
  const ParameterInfo* select = selectModule(moduleName);
  mEffect->SetCustomData(P::k_State, std::uint32_t(size), data);
  if (select) {
    float none = 0.f;
    view_setParameter(select->ParamID, &none);
  }
  const std::int32_t count = getNumAllParameters();
  for (std::int32_t i = 0; i < count; ++i) {
    const ParameterInfo* record = getParameterInfo(i, false);
    // Meters and records flagged transient or preset-only are left out of the refresh.
    if (!record || valueKind(record->valueType) == k_meter ||
        (record->flags & (k_transient | k_presetOnly)))
      continue;
    // The pointer refers to the shared buffers, so each value is passed on before the next one is
    // read.
    if (void* value = getParameterValuePointer(i)) extern_setParameter(i, value, false);
  }
}

void AM_AAX_ViewInterface::noteParameterChanged(std::int32_t index) { mChanged.mark(index); }

void AM_AAX_ViewInterface::notePresetChanged() { mPresetChanged.store(true); }

// exchange reads and clears the flag in one atomic step: a notice arriving during the update sets
// it again for the next call, and several notices before a call lead to a single update.
void AM_AAX_ViewInterface::takePresetNotice() {
  if (mPresetChanged.exchange(false)) presentPresetChanged();
}
