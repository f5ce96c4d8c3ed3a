// AM_AudioMan: the state text, the two-step state cache, the current preset name and folder,
// and preset files.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_FileView.h"
#include "AM_ParaMan.h"
#include "AM_PresetFile.h"
#include "AM_TextUtils.h"
#include "ParameterInfo.h"

namespace {

// The longest preset name or folder text handled here, terminator excluded.
constexpr std::size_t kMaxNameText = 255;

// The first line starting with key, from the key on; empty without one.
std::string_view lineWith(std::string_view text, std::string_view key) {
  for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1))
    if (at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r') {
      const std::size_t end = text.find_first_of("\r\n", at);
      return text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    }
  return {};
}

// The product named by the "#AM=" line, read as the state reader reads it.
std::string productOf(std::string_view text) {
  const std::string_view line = lineWith(text, "#AM=");
  std::string name;
  for (std::size_t p = 4; p < line.size() && name.size() < 31; ++p) {
    const auto c = static_cast<std::uint8_t>(line[p]);
    if (c < 0x20 || c > 0x7F) break;
    name += char(c);
  }
  return name;
}

}  // namespace

std::string AM_AudioMan::checkStateFits(const char* text, std::size_t length) const {
  const std::string_view whole(text, ::strnlen(text, length));
  const std::string product = productOf(whole);
  const char* own = mProcessDescription.productName;
  const bool ours = product == own;
  if (!ours && !findPresetAdapter(product.c_str()) && !readsStatesOf(product.c_str()))
    return "the state belongs to another product (" + product + ")";
  // Only an engine that knows its own version can tell a later one.
  const std::string_view version = lineWith(whole, "#Vers=");
  if (!version.empty() && mProcessDescription.versionCode > 0) {
    const std::uint32_t written =
        std::uint32_t(std::strtoul(std::string(version.substr(6)).c_str(), nullptr, 16));
    if ((written >> 16) > (std::uint32_t(mProcessDescription.versionCode) >> 16))
      return "the state was written by a later version";
  }
  return {};
}

std::string AM_AudioMan::checkHostState(const char* text, std::size_t length) const {
  if (!text || length == 0 || length > std::size_t(kMaxStateTextSize) || !mParaMan) return {};
  const std::string_view whole(text, ::strnlen(text, length));
  if (productOf(whole) != mProcessDescription.productName ||
      whole.find("$$$$") != std::string_view::npos)
    return {};
  // getStateInfo always writes the data blocks of the modules behind "$$$$": a host's copy
  // without them was cut short, and loading it would set every later value to its default.
  for (std::int32_t i = 0; i < mParaMan->parameterCount(); ++i) {
    const ParameterInfo* r = mParaMan->record(i);
    if (r && valueKind(r->valueType) == k_chunk && !(r->flags & (k_internal | k_transient)))
      return "the state is cut short (no data section)";
  }
  return {};
}

AM_StateText AM_AudioMan::getStateInfo(std::int32_t& length, std::int32_t flag,
                                       const char* firstLine) {
  length = 0;
  if (isRendering()) AM_STD::debugPrintf("ALERT getStateInfo INTERRUPTS RENDER");
  if (!mParaMan) return nullptr;
  // The manager's buffer is rewritten by its next getState: the copy is taken under the same
  // lock, so a caller keeps its text whatever another thread asks for next.
  std::lock_guard<std::recursive_mutex> guard(mStateLock);
  std::int32_t size = 0;
  const char* text = mParaMan->getState(size, flag, firstLine);
  if (!text || size <= 0) return nullptr;
  auto copy = std::make_shared<std::vector<char>>(text, text + size);
  copy->push_back(0);  // a terminator past the size, whatever the text holds
  length = size;
  return copy;
}

bool AM_AudioMan::setStateInfo(const char* text, std::int32_t length, std::uint8_t inSong) {
  if (!text || length <= 0 || !mParaMan) {
    AM_STD::debugPrintf("ERROR: setStateInfo refused an empty state");
    return false;
  }
  // A chunk that is no state text of ours (another plug-in's, random bytes, a damaged binary
  // section) would reset parameters line by line: it is refused before anything changes.
  // The size first: a hostile blob is refused before it is scanned.
  std::string problem = length > kMaxStateTextSize
                            ? "the state is larger than any this product writes"
                            : AM_PresetFile::checkStateText(text, std::size_t(length));
  if (problem.empty()) problem = checkStateFits(text, std::size_t(length));
  if (!problem.empty()) {
    AM_STD::debugPrintf("ERROR: setStateInfo refused the state: %s", problem.c_str());
    return false;
  }
  startOutputFade();  // the render holds the output silent, then fades it back in
  if (mStateLoadsBusy.fetch_add(1, std::memory_order_acq_rel) != 0)
    AM_STD::debugPrintf("ALERT: setStateInfo interrupts setStateInfo");
  if (isRendering()) AM_STD::debugPrintf("ALERT PRESET INTERRUPTS RENDER");
  {
    // A private copy ending with a zero byte: the reader may rely on the terminator.
    std::vector<char> copy(text, text + length);
    copy.push_back(0);
    std::lock_guard<std::recursive_mutex> guard(mStateLock);
    // The loaded sound is the state's own; a host state's "#edited=yes" line marks it again.
    setSoundEdited(false);
    mParaMan->setState(copy.data(), std::size_t(length), inSong ? 1 : 0);
  }
  mStateLoadsBusy.fetch_sub(1, std::memory_order_acq_rel);
  return true;
}

std::int32_t AM_AudioMan::prepareStateInfoCache(const char* firstLine) {
  std::lock_guard<std::recursive_mutex> guard(mStateLock);
  if (mStateCachePhase != 0) AM_STD::debugPrintf("stateInfoCachePhase not 0 during prepare");
  mStateCache.reset();
  std::int32_t size = 0;
  mStateCache = getStateInfo(size, 1, firstLine);
  if (!mStateCache) size = 0;
  mStateCachePhase = 1;
  return size;
}

AM_StateText AM_AudioMan::fetchStateInfoCache(std::int32_t& length) {
  std::lock_guard<std::recursive_mutex> guard(mStateLock);
  if (mStateCachePhase != 1) AM_STD::debugPrintf("stateInfoCachePhase not 1 during fetch");
  // The cached copy carries one terminator byte beyond the state's size.
  if (mStateCache && mStateCache->size() > 1) {
    length = std::int32_t(mStateCache->size() - 1);
    mStateCachePhase = 0;
    return mStateCache;
  }
  AM_STD::debugPrintf("stateInfoCache was empty during fetchStateInfo");
  length = 0;
  return nullptr;
}

std::int32_t AM_AudioMan::stateInfoCachePhase() const {
  std::lock_guard<std::recursive_mutex> guard(const_cast<std::recursive_mutex&>(mStateLock));
  return mStateCachePhase;
}

void AM_AudioMan::reloadState() {
  std::int32_t length = 0;
  const AM_StateText state = getStateInfo(length, 0, nullptr);
  if (state) setStateInfo(state->data(), length, 1);
}

void AM_AudioMan::importStateInfo() {
  AM_STD::debugPrintf("Call to deprecated method AM_AudioMan::importStateInfo()");
}

// --- preset name and folder -----------------------------------------------------------------

namespace {

// The text of a core text parameter (at most 255 characters), or false without the parameter.
bool coreText(AM_AudioMan& engine, const char* name, std::string& out) {
  const ParameterInfo* info = engine.findParameter("PCore", name);
  if (!info) return false;
  const auto* data = static_cast<const char*>(engine.getParameterValueComplex(info->ParamID));
  out.clear();
  if (!data) return true;
  const std::size_t capacity =
      std::min<std::size_t>(kMaxNameText, std::size_t(std::max(info->maxValue, 0.f)));
  out.assign(data, ::strnlen(data, capacity));
  return true;
}

// Sets a core text parameter, cut to its capacity minus one, handing over the full capacity.
void setCoreText(AM_AudioMan& engine, const ParameterInfo& info, const std::string& text) {
  const auto capacity = std::size_t(std::max(info.maxValue, 0.f));
  if (capacity == 0) return;
  std::vector<char> buffer(capacity, 0);
  AM_STD::copyTextToField(buffer.data(), capacity, std::string_view(text));
  engine.setParameterValueComplex(info.ParamID, buffer.data(), std::int32_t(capacity));
}

}  // namespace

void AM_AudioMan::getCurrentPresetName(char* buffer, std::int32_t size) {
  std::string name;
  if (!buffer || size <= 0) return;
  {
    // The text is copied while no state load or save of another thread rewrites it.
    std::lock_guard<std::recursive_mutex> guard(mStateLock);
    if (!coreText(*this, "PFile", name)) return;
  }
  size = std::min(size, std::int32_t(kMaxNameText + 1));
  char text[kMaxNameText + 1];
  AM_STD::copyTextToField(text, sizeof text, std::string_view(name));
  AM_STD::removeKnownExtension(text, kPresetExtensions);
  const std::size_t length = std::strlen(text);
  const bool unnamed = length == 0 || (text[0] == '.' && (length < 3 || text[1] == '.'));
  const char* shown = unnamed ? "initialize" : text;
  const std::size_t room = std::size_t(size) - 1;
  const std::size_t n = AM_STD::utf8CutLength(shown, room);
  std::memcpy(buffer, shown, n);
  buffer[n] = 0;
}

std::string AM_AudioMan::hostStateHeader(const char* programName) const {
  std::string header = std::string("#pgm=") + (programName ? programName : "");
  if (soundEdited()) header += "\n#edited=yes";
  return header;
}

void AM_AudioMan::setCurrentPresetName(const char* name) {
  const ParameterInfo* info = findParameter("PCore", "PFile");
  if (!info) return;
  char text[kMaxNameText + 1];
  AM_STD::copyTextToField(text, sizeof text, name);
  AM_STD::removeKnownExtension(text, kPresetExtensions);
  setCoreText(*this, *info, text);
}

const char* AM_AudioMan::getCurrentPresetFolder(char* buffer, std::int32_t size) {
  std::string folder;
  {
    std::lock_guard<std::recursive_mutex> guard(mStateLock);
    if (!coreText(*this, "PFold", folder)) return nullptr;
  }
  if (!buffer || size <= 0) return nullptr;
  const std::size_t n = AM_STD::utf8CutLength(folder, std::size_t(size) - 1);
  std::memcpy(buffer, folder.data(), n);
  buffer[n] = 0;
  return buffer;
}

// --- preset files ---------------------------------------------------------------------------

bool AM_AudioMan::loadPreset(const std::filesystem::path& path) {
  AM_STD::debugPrintf("void AM_AudioMan::loadPreset(%s)", path.string());
  const std::string extension = path.extension().string();
  std::string error;
  AM_FileView view;
  std::vector<char> nksState;
  const bool nks = extension == ".nksf" || extension == ".nksfx";
  if (extension == ".qvp" || extension == ".fxp") {
    view = AM_FileView::open(path);
    if (!view) error = "the file could not be read";
  }
  if (error.empty()) {
    const AM_PresetFile::Payload payload =
        nks ? AM_PresetFile::readNks(path, getPluginID(), nksState)
            : AM_PresetFile::extract(extension, view ? view.data() : nullptr,
                                     view ? std::size_t(view.size()) : 0);
    // A file whose text the engine refuses (damaged, another product's) is no preset: its
    // callers skip it rather than take the values that happen to be loaded for its own.
    if (payload.error.empty() && setStateInfo(payload.text, payload.length, 0)) return true;
    error = payload.error.empty() ? "the engine refused its state" : payload.error;
  }
  AM_STD::debugPrintf("ERROR: Could not load preset at '%s' - %s", path.string(), error);
  return false;
}
