/*
 * Supplies the editor with parameters from one of two sources behind the same interface. The file
 * source parses its text once into parallel arrays, and later calls only look up or change values
 * in them, apart from a small message ring that is filled by posting and emptied by reading. The
 * engine source forwards to a live session, keeps a float cache because the editor wants
 * addresses, and collects the engine's own changes until they are drained. Both tell floats from
 * chunks before touching a value, since the same untyped pointer carries either.
 */
#include "GuiParameterSource.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_FileView.h"
#include "AM_InterComObject.h"
#include "HostSession.h"
#include "ParameterInfo.h"
#include "SetupLine.h"
#include "Trommelux_AudioMan.h"

namespace {

// The whole text must be a number: "12x" stops the conversion at the x and fails. On failure `out`
// keeps its value, which lets callers preset a default.
bool parseFloat(const char* text, float& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  const float value = std::strtof(text, &end);
  if (*end != 0 || errno == ERANGE) return false;
  out = value;
  return true;
}

// Decimal, or hexadecimal after "0x".
bool parseWord(const char* text, std::uint32_t& out) {
  // strtoul would accept a minus sign and wrap the value round, so it is refused beforehand.
  if (!text || !*text || *text == '-') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text, &end, 0);
  // unsigned long has 64 bits on some platforms, so the 32-bit limit is checked as well as ERANGE.
  if (*end != 0 || errno == ERANGE || value > 0xFFFFFFFFul) return false;
  out = std::uint32_t(value);
  return true;
}

// Clearing the field and copying at most size - 1 characters keeps it terminated; a longer text is
// cut.
void copyName(char* field, std::size_t size, const char* text) {
  std::memset(field, 0, size);
  std::strncpy(field, text, size - 1);
}

}  // namespace

std::unique_ptr<GuiParamsFile> GuiParamsFile::read(const std::filesystem::path& path,
                                                   std::string& error) {
  const AM_FileView file = AM_FileView::open(path);
  if (!file) {
    error = path.string() + ": cannot be read";
    return nullptr;
  }
  auto source = std::unique_ptr<GuiParamsFile>(new GuiParamsFile);
  const char* text = file.data();
  const std::int32_t length = std::int32_t(file.size());
  SetupLine line;
  std::int32_t position = 0, lineNumber = 0;
  auto fail = [&](const std::string& what) {
    error = path.string() + " line " + std::to_string(lineNumber) + ": " + what;
    return nullptr;
  };
  while (position < length) {
    // Line numbers count line feeds up to where the next line starts.
    const std::int32_t start = position;
    line.reset();
    line.tokenize(position, text, length);
    lineNumber += 1;
    // With line feeds at offsets 4 and 9 and position now 10, the loop looks at offsets 0 to 8 and
    // adds one, so lineNumber grows by two in all. The final feed is already covered by the
    // increment above.
    for (std::int32_t i = start; i < position - 1; ++i)
      if (text[i] == '\n') ++lineNumber;
    const std::int32_t count = line.tokenCount();
    const char* keyword = line.token(0);
    // A line without a keyword is skipped only after it was counted, which keeps later error
    // messages on the right line.
    if (!keyword || !*keyword) continue;
    if (std::strcmp(keyword, "module") == 0) {
      if (count < 2 || !*line.token(1)) return fail("module without a name");
      AM_ModuleDescription module;
      copyName(module.idText, sizeof module.idText, line.token(1));
      copyName(module.displayName, sizeof module.displayName,
               count >= 3 && *line.token(2) ? line.token(2) : line.token(1));
      // The id is the module's place in mModules, so getModuleInfo(moduleId) finds it again.
      module.moduleId = std::int32_t(source->mModules.size());
      source->mModules.push_back(module);
    } else if (std::strcmp(keyword, "param") == 0) {
      if (count < 8) return fail("param needs MODULE SHORT 'LONG NAME' TYPE MIN MAX DEFAULT");
      // A module must be declared before its first param. The pointer goes into mModules and is
      // used only within this pass, before another module line can move the vector's storage.
      const AM_ModuleDescription* module = source->findModuleInfo(line.token(1));
      if (!module) return fail(std::string("unknown module ") + line.token(1));
      std::uint32_t type = 0, flags = 0;
      float minimum = 0, maximum = 0, defaultValue = 0, curveFactor = 0.5f;
      if (!parseWord(line.token(4), type)) return fail("TYPE is not a number");
      if (!parseFloat(line.token(5), minimum) || !parseFloat(line.token(6), maximum) ||
          !parseFloat(line.token(7), defaultValue))
        return fail("MIN, MAX and DEFAULT must be numbers");
      if (count >= 9 && !parseFloat(line.token(8), curveFactor))
        return fail("CURVE is not a number");
      if (count >= 10 && !parseWord(line.token(9), flags)) return fail("FLAGS is not a number");
      // The negated comparison also refuses NaN, which strtof accepts as a number.
      if (valueKind(type) == k_chunk && (!(maximum >= 1.0f) || maximum > float(kMaxChunkBytes)))
        return fail("a chunk's maximum is its byte size, 1 to 16777216");
      ParameterInfo record;
      makeParameterInfo(record, line.token(2), line.token(3), type, minimum, maximum, defaultValue,
                        "");
      // Flags and module id must be set before addRecord(), which derives the automatable table
      // and the local index from them.
      record.flags = flags;
      record.moduleID = module->moduleId;
      source->addRecord(record, defaultValue, curveFactor);
    } else {
      return fail(std::string("unknown keyword ") + keyword);
    }
  }
  // Added after the last line, so the file's own parameters keep the indices their order gives
  // them.
  if (!source->findModuleInfo("iCom")) source->addInterCom();
  return source;
}

// Appends to mRecords, mValues, mCurves and mChunks together, so an index valid in one is valid in
// all four. ParamID is that index.
void GuiParamsFile::addRecord(ParameterInfo record, float value, float curve) {
  record.ParamID = std::int32_t(mRecords.size());
  std::int32_t local = 0;
  for (const ParameterInfo& other : mRecords)
    if (other.moduleID == record.moduleID) ++local;
  // Counts the earlier records of the same module: its third parameter gets local index 2.
  record.localIndex = local;
  std::vector<unsigned char> chunk;
  // Other methods take an empty chunk to mean a float parameter. This relies on read() refusing a
  // chunk maximum below 1.
  if (valueKind(record.valueType) == k_chunk) chunk.assign(std::size_t(record.maxValue), 0);
  // The index is taken before the push: with two automatable parameters so far, the next one is
  // published as 2. Others get -1.
  record.publishedIndex = (record.flags & k_automatable) ? std::int32_t(mAutomatable.size()) : -1;
  if (record.flags & k_automatable) mAutomatable.push_back(record.ParamID);
  mRecords.push_back(record);
  mValues.push_back(value);
  mCurves.push_back(curve);
  mChunks.push_back(std::move(chunk));
}

void GuiParamsFile::addInterCom() {
  AM_ModuleDescription module;
  copyName(module.idText, sizeof module.idText, "iCom");
  copyName(module.displayName, sizeof module.displayName, "iCom");
  module.moduleId = std::int32_t(mModules.size());
  mModules.push_back(module);
  const float size = float(AM_InterComObject::kDefaultMessageSize - 1);
  ParameterInfo in, out, queued;
  makeParameterInfo(in, "iMSG", "intercom MSG", k_chunkText, 0.f, size, 1.f, "");
  makeParameterInfo(out, "iMSGt", "MSG transmit", k_chunkText, 0.f, size, 1.f, "");
  makeParameterInfo(queued, "MSGqd", "messages queued", k_meter, 0.f,
                    float(AM_InterComObject::kDefaultCapacity), 0.f, "");
  // The order matters, as the two indices below are counted back from the end. After three file
  // parameters these become 3, 4 and 5, so mNextIndex is 4 ("iMSGt") and mQueuedIndex is 5
  // ("MSGqd").
  for (ParameterInfo* record : {&in, &out, &queued}) {
    record->moduleID = module.moduleId;
    addRecord(*record, 0.0f, 0.5f);
  }
  mNextIndex = std::int32_t(mRecords.size()) - 2;
  mQueuedIndex = std::int32_t(mRecords.size()) - 1;
}

void GuiParamsFile::postEngineMessage(const char* addressees, const char* subject,
                                      const char* body) {
  // valuePointer() takes the same lock before it counts or removes messages.
  std::lock_guard<std::recursive_mutex> guard(AM_InterComObject::ringLock());
  // Addressees "a", subject "b" and body "c" become "\@a\#b\+c"; a null part is left empty.
  std::string text = std::string("\\@") + (addressees ? addressees : "") + "\\#" +
                     (subject ? subject : "") + "\\+" + (body ? body : "");
  // Longer messages are cut to the byte size that "iMSGt" declares.
  text.resize(std::min<std::size_t>(text.size(), AM_InterComObject::kDefaultMessageSize - 1));
  // As the engine's ring: a full ring loses its oldest message.
  if (std::int32_t(mRing.size()) >= AM_InterComObject::kDefaultCapacity - 1) mRing.pop_front();
  // Room was made above, so at most kDefaultCapacity - 1 messages are ever waiting.
  mRing.push_back(text);
}

// Turns either numbering into an index of the arrays, or -1 when out of range. With mAutomatable
// holding 2 and 5, automatable index 1 gives 5, while plain index 1 stays 1.
std::int32_t GuiParamsFile::internalIndex(std::int32_t index, bool automatable) const {
  if (automatable)
    return index >= 0 && std::size_t(index) < mAutomatable.size() ? mAutomatable[std::size_t(index)]
                                                                  : -1;
  return index >= 0 && std::size_t(index) < mRecords.size() ? index : -1;
}

// The pointer stays good for the object's lifetime, because records are added only during read().
const ParameterInfo* GuiParamsFile::getParameterInfo(std::int32_t index, bool automatable) {
  const std::int32_t i = internalIndex(index, automatable);
  return i < 0 ? nullptr : &mRecords[std::size_t(i)];
}

std::int32_t GuiParamsFile::getNumParameters(bool automatable) {
  return std::int32_t(automatable ? mAutomatable.size() : mRecords.size());
}

const AM_ModuleDescription* GuiParamsFile::findModuleInfo(const char* name) {
  for (const AM_ModuleDescription& module : mModules)
    if (name && std::strcmp(module.idText, name) == 0) return &module;
  return nullptr;
}

const AM_ModuleDescription* GuiParamsFile::getModuleInfo(std::int32_t index) {
  return index >= 0 && std::size_t(index) < mModules.size() ? &mModules[std::size_t(index)]
                                                            : nullptr;
}

// For a chunk this is the number stored when the record was added, as neither setter changes
// mValues there.
float GuiParamsFile::getParameterValue(std::int32_t index, bool automatable) {
  const std::int32_t i = internalIndex(index, automatable);
  return i < 0 ? 0.0f : mValues[std::size_t(i)];
}

void GuiParamsFile::setParameterValue(std::int32_t index, float value, bool automatable) {
  const std::int32_t i = internalIndex(index, automatable);
  // A chunk ignores a float; its bytes change through setValueFrom().
  if (i >= 0 && mChunks[std::size_t(i)].empty()) mValues[std::size_t(i)] = value;
}

void* GuiParamsFile::valuePointer(std::int32_t index) {
  if (index < 0 || std::size_t(index) >= mRecords.size()) return nullptr;
  // Both indices stay -1 when the file brings its own "iCom", and then this branch is not reached,
  // as index is at least 0 here.
  if (index == mQueuedIndex || index == mNextIndex) {
    std::lock_guard<std::recursive_mutex> guard(AM_InterComObject::ringLock());
    if (index == mQueuedIndex) {
      // The count is refreshed on each read, and the address stays the same.
      mValues[std::size_t(index)] = float(mRing.size());
      return &mValues[std::size_t(index)];
    }
    if (mRing.empty()) return nullptr;
    // The text is kept in mTaken because the ring's copy goes away with the pop. The pointer
    // handed out holds until the next message is taken, so callers must use it before reading
    // again.
    mTaken = mRing.front();
    mRing.pop_front();
    return mTaken.data();
  }
  std::vector<unsigned char>& chunk = mChunks[std::size_t(index)];
  return chunk.empty() ? static_cast<void*>(&mValues[std::size_t(index)]) : chunk.data();
}

// For a chunk, exactly its declared size is copied: with a maximum of 64, `value` must point to at
// least 64 readable bytes. Null or an unknown index changes nothing.
void GuiParamsFile::setValueFrom(std::int32_t index, const void* value) {
  if (index < 0 || std::size_t(index) >= mRecords.size() || !value) return;
  std::vector<unsigned char>& chunk = mChunks[std::size_t(index)];
  if (chunk.empty())
    mValues[std::size_t(index)] = *static_cast<const float*>(value);
  else
    std::memcpy(chunk.data(), value, chunk.size());
}

float GuiParamsFile::curve(std::int32_t index) {
  return index >= 0 && std::size_t(index) < mCurves.size() ? mCurves[std::size_t(index)] : 0.5f;
}

ProcessDescription GuiParamsFile::processDescription() {
  ProcessDescription description;
  std::strcpy(description.displayName, "Trommelux");
  std::strcpy(description.componentName, "Trommelux");
  std::strcpy(description.productName, "Trommelux");
  description.instrument = 1;
  return description;
}

// --- the product engine -----------------------------------------------------------------------

GuiEngineSource::GuiEngineSource() : mSession(std::make_unique<HostSession>(48000.0, 256, 120.0)) {
  // A negative count is raised to 0 first, as the conversion to size_t would make it huge.
  mValueCache.assign(std::size_t(std::max(mSession->engine().getNumAllParameters(), 0)), 0.0f);
  mChanged.resize(std::max(mSession->engine().getNumAllParameters(), 0));
  // Registered last, since a notice marks mChanged, which must have its size by then.
  mSession->engine().setHostCallback(&GuiEngineSource::engineNotice, this);
}

// May run on any thread, so it only marks indices and leaves the work to takeEngineChanges(). A
// program notice marks everything, as it names no single parameter.
void GuiEngineSource::engineNotice(std::int32_t type, std::uint32_t value, void* user) {
  auto* self = static_cast<GuiEngineSource*>(user);
  if (!self) return;
  if (type == AM_AudioMan::kNotifyParameter)
    self->mChanged.mark(std::int32_t(value));
  else if (type == AM_AudioMan::kNotifyProgram)
    self->mChanged.markAll();
}

void GuiEngineSource::takeEngineChanges(const std::function<void(std::int32_t)>& fn) {
  mChanged.drain(fn);
}

// Defaulted here because the header only declares HostSession, and unique_ptr needs the complete
// type to delete it.
GuiEngineSource::~GuiEngineSource() = default;

const ParameterInfo* GuiEngineSource::getParameterInfo(std::int32_t index, bool automatable) {
  return mSession->engine().getParameterInfo(index, automatable);
}
std::int32_t GuiEngineSource::getNumParameters(bool automatable) {
  return mSession->engine().getNumParameters(automatable);
}
std::int32_t GuiEngineSource::getNumAllParameters() {
  return mSession->engine().getNumAllParameters();
}
std::int32_t GuiEngineSource::getNumModuleInfos() { return mSession->engine().getNumModuleInfos(); }
const AM_ModuleDescription* GuiEngineSource::findModuleInfo(const char* name) {
  return mSession->engine().findModuleInfo(name);
}
const AM_ModuleDescription* GuiEngineSource::getModuleInfo(std::int32_t index) {
  return mSession->engine().getModuleInfo(index);
}
float GuiEngineSource::getParameterValue(std::int32_t index, bool automatable) {
  return mSession->engine().getParameterValue(index, automatable);
}
void GuiEngineSource::setParameterValue(std::int32_t index, float value, bool automatable) {
  mSession->engine().setParameterValue(index, value, automatable);
}
const char* GuiEngineSource::getValueStringForValue(std::int32_t index, float value,
                                                    bool automatable) {
  return mSession->engine().getValueStringForValue(index, value, automatable);
}
void GuiEngineSource::setEditorOpen(bool open) { mSession->engine().setEditorOpen(open); }

void* GuiEngineSource::valuePointer(std::int32_t index) {
  const ParameterInfo* record = getParameterInfo(index, false);
  if (!record || std::size_t(index) >= mValueCache.size()) return nullptr;
  if (valueKind(record->valueType) == k_chunk)
    return mSession->engine().getParameterValueComplex(index);
  // The engine returns floats by value, so the cache gives them an address. The content is as
  // fresh as the last call for this index, and writing through the pointer does not reach the
  // engine; setValueFrom() does that.
  mValueCache[std::size_t(index)] = mSession->engine().getParameterValue(index, false);
  return &mValueCache[std::size_t(index)];
}

void GuiEngineSource::setValueFrom(std::int32_t index, const void* value) {
  const ParameterInfo* record = getParameterInfo(index, false);
  if (!record || !value) return;
  // A chunk's maximum is its size in bytes, and `value` must hold that many. A negative maximum is
  // passed as 0.
  if (valueKind(record->valueType) == k_chunk)
    mSession->engine().setParameterValueComplex(index, value,
                                                std::int32_t(std::max(record->maxValue, 0.0f)));
  else
    mSession->engine().setParameterValue(index, *static_cast<const float*>(value), false);
}

ProcessDescription GuiEngineSource::processDescription() {
  return mSession->engine().getProcessDescription();
}

void GuiEngineSource::postEngineMessage(const char* addressees, const char* subject,
                                        const char* body) {
  mSession->engine().messageToInterCom(addressees, subject, body);
}

bool GuiEngineSource::loadState(const char* text, std::int32_t size) {
  if (!text || size <= 0) return false;
  std::string error;
  const bool loaded =
      mSession->loadStateText(std::string(text, strnlen(text, std::size_t(size))), error);
  if (!loaded) AM_STD::debugPrintf("the engine did not take the state: %s", error.c_str());
  return loaded;
}

bool GuiEngineSource::play(const std::string& notes, double seconds,
                           const std::function<void()>& step, std::vector<float>& left,
                           std::string& error) {
  HostEvents events;
  if (!parseNoteList(notes, mSession->sampleRate(), events, error)) return false;
  // Written as a negation so that NaN is refused too. Both checks come before rendering, so a
  // failure leaves `left` as it was.
  if (!(seconds >= 0.0 && seconds <= 600.0)) {
    error = "the tail is 0 to 600 seconds";
    return false;
  }
  // The session renders both channels; the right one is dropped on return.
  std::vector<float> right;
  // At 48000 Hz this is 1200 frames between steps.
  const auto frames25ms = std::int64_t(mSession->sampleRate() * 0.025);
  mSession->render(
      events, seconds, left, right,
      [&step](std::int64_t, std::int64_t) {
        if (step) step();
      },
      frames25ms);
  return true;
}

double GuiEngineSource::sampleRate() const { return mSession->sampleRate(); }

std::string GuiEngineSource::stateText() {
  std::int32_t length = 0;
  const AM_StateText state = mSession->engine().getStateInfo(length, 0, nullptr);
  if (!state || length <= 0) return {};
  // Copied out, so the result does not depend on the engine's state object. The smaller of the two
  // lengths keeps the copy within its data.
  return std::string(state->data(), std::min(std::size_t(length), state->size()));
}

bool GuiEngineSource::render(const HostEvents& events, double tailSeconds, std::vector<float>& left,
                             std::vector<float>& right) {
  // Uses the same session as play(), so the engine carries on from whatever was rendered before,
  // but no step runs in between.
  mSession->render(events, tailSeconds, left, right);
  return true;
}
