// The parameter manager: the preset/state text writer (createSetting, getState) and its two line
// procedures.
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "AM_AtomicFile.h"
#include "AM_AudioMan.h"
#include "AM_BinaryText.h"
#include "AM_DebugLog.h"
#include "AM_FolderService.h"
#include "AM_Format.h"
#include "AM_MemoryRecord.h"
#include "AM_ParaMan.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"
#include "AM_TextUtils.h"

using Core = AM_CoreParameterTable;
namespace PA = AM_ParameterAccess;

namespace {

// The single argument is the byte count of the raw chunk block, before its encoding as text.
constexpr char kSectionHeader[] =
    "\n\n// Section for ugly compressed binary Data\n// DON'T TOUCH THIS\n\n$$$$%d\n";
// The header with the widest size number, a line feed and the two closing zero bytes.
constexpr std::size_t kSectionRoom = sizeof kSectionHeader + 16;

// Meta texts in writing order: key, index of the manager's meta buffer, whether it is escaped.
struct WriterMetaKey {
  const char* key;
  std::int32_t buffer;
  bool escaped;
};
// Each key ends with an opening quote that writeMeta closes after the text. The buffer numbers
// index mMetaTexts and mMetaSizes alike.
constexpr WriterMetaKey kWriterMetaKeys[] = {
    {"Bank:\n'", 6, true},       {"Author:\n'", 0, true},      {"Description:\n'", 1, true},
    {"Usage:\n'", 2, true},      {"Categories:\n'", 3, false}, {"Features:\n'", 4, false},
    {"Character:\n'", 5, false},
};

// 5 becomes 8, while 8 stays 8.
std::size_t roundUp4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

// The first name of a short-name field (an alias list keeps its names one after the other).
const char* firstName(const ParameterInfo& r) { return r.shortName; }

}  // namespace

// Adds the piece's length without its terminator, so the caller must start the counter at zero and
// add room for one terminator itself.
void measureSettingLine(AM_ParaMan* manager, const char* piece, void* user) {
  (void)manager;
  if (piece && user) *static_cast<std::int32_t*>(user) += std::int32_t(std::strlen(piece));
}

// Each piece is copied with its terminator, which the next piece overwrites, so the text is a
// valid string after every call. A piece that doesn't fit is dropped whole, yet a shorter one
// after it may still be appended; a text with overflow set can therefore have gaps and must be
// discarded.
void appendSettingLine(AM_ParaMan* manager, const char* piece, void* user) {
  (void)manager;
  auto* out = static_cast<AM_SettingText*>(user);
  if (!piece || !out || !out->text) return;
  const std::size_t length = std::strlen(piece);
  // The 1 is the terminator: with capacity 10 and length 6, a piece of 3 characters just fits and
  // one of 4 overflows.
  if (out->length + length + 1 > out->capacity) {
    out->overflow = true;
    return;
  }
  std::memcpy(out->text + out->length, piece, length + 1);
  out->length += length;
}

// One pass of the writer over the parameter table.
class AM_ParaMan::StateWriter {
 public:
  StateWriter(AM_ParaMan& manager, inParamReportProc proc, void* user)
      : pm(manager), mProc(proc), mUser(user) {}

  void run();

 private:
  // Pieces from putf point into mLine, which the next line overwrites, so a procedure that wants
  // to keep a piece has to copy it.
  void put(const char* piece) { mProc(&pm, piece, mUser); }
  template <class... Args>
  void putf(const char* format, Args&&... args) {
    AM_STD::sprintf(mLine, format, std::forward<Args>(args)...);
    put(mLine);
  }

  void writeMeta();
  bool selected(const ParameterInfo& r);
  // Handles a change of module; false when the module's parameters are left out.
  bool enterModule(std::int32_t moduleId);
  void writeValue(std::int32_t index, const ParameterInfo& r);
  const char* moduleName(std::int32_t moduleId);
  AM_AudioObject* moduleObject(std::int32_t moduleId);

  AM_ParaMan& pm;
  inParamReportProc mProc;
  void* mUser;
  // Zero writes the whole state; any other value is the ID of the one module or circuit to write.
  std::int32_t mSelected = 0;
  // 2 adds explanatory comments to the lines; other values write them bare.
  std::int32_t mFormat = 1;
  bool mCompressed = false;
  bool mSkipInstance = false;
  // Keeps enterModule's answer for the following parameters of the same module.
  bool mSkipModule = false;
  // Numbers the chunk lines from 0 in table order; each pass starts again because it has its own
  // writer.
  std::int32_t mChunkCounter = 0;
  // Only limits the log messages in selected(); it doesn't decide what is written.
  std::int32_t mRefusedModule = -1;
  char mLine[512] = {};
};

// The manager answers for its own ID first, then the engine is asked, then the object tree. The
// result can be null.
AM_AudioObject* AM_ParaMan::StateWriter::moduleObject(std::int32_t moduleId) {
  if (moduleId == pm.getModuleId()) return &pm;
  if (pm.mEngine)
    if (AM_AudioObject* module = pm.mEngine->getModuleById(moduleId)) return module;
  AM_AudioObject* root = pm.treeRoot();
  return root ? root->findById(moduleId) : nullptr;
}

const char* AM_ParaMan::StateWriter::moduleName(std::int32_t moduleId) {
  if (pm.mEngine)
    if (const AM_ModuleDescription* d = pm.mEngine->getModuleInfo(moduleId)) return d->idText;
  AM_AudioObject* module = moduleObject(moduleId);
  return module ? module->moduleIdText() : "";
}

// Meta texts belong to a whole state only. All buffers are checked before the opening line goes
// out, so a missing one can't leave the comment block unclosed.
void AM_ParaMan::StateWriter::writeMeta() {
  if (mSelected != 0) return;
  bool any = false;
  for (const WriterMetaKey& m : kWriterMetaKeys) {
    if (!pm.mMetaTexts[m.buffer]) return;
    if (pm.mMetaTexts[m.buffer][0] != 0) any = true;
  }
  if (!any) return;
  put("/*@Meta\n\n");
  for (const WriterMetaKey& m : kWriterMetaKeys) {
    const char* text = pm.mMetaTexts[m.buffer];
    // Bounded by the buffer size, so a text that fills its buffer without a terminator isn't read
    // past its end.
    const std::size_t length = ::strnlen(text, std::size_t(pm.mMetaSizes[m.buffer]));
    if (length == 0) continue;
    put(m.key);
    const std::string value = m.escaped
                                  ? AM_STD::escapeCommentString(std::string_view(text, length))
                                  : std::string(text, length);
    put(value.c_str());
    put("'\n\n");
  }
  put("*/\n\n");
}

bool AM_ParaMan::StateWriter::selected(const ParameterInfo& r) {
  if (mSelected == 0 || r.moduleID == mSelected) return true;
  // Each module left out is reported once, not once per parameter.
  const bool report = r.moduleID != mRefusedModule;
  // Stored before the outcome is known, so a module accepted through its circuit lands here too.
  mRefusedModule = r.moduleID;
  AM_AudioObject* module = pm.mEngine ? pm.mEngine->getModuleById(r.moduleID) : nullptr;
  if (!module) {
    if (report) AM_STD::debugPrintf("ALERT: Module with ID %d is NULL", r.moduleID);
    return false;
  }
  // Modules inside the selected circuit belong to its preset.
  for (AM_Tree* node = module->parent(); node; node = node->parent()) {
    auto* ancestor = dynamic_cast<AM_AudioObject*>(node);
    if (ancestor && ancestor->getModuleId() == mSelected &&
        (ancestor->typeFlags() & AM_AudioObject::k_typeCircuit))
      return true;
  }
  if (report) AM_STD::debugPrintf("%s not part of save", module->getName());
  return false;
}

// mCurrentModule is set even when the module is left out; otherwise every one of its parameters
// would ask again.
bool AM_ParaMan::StateWriter::enterModule(std::int32_t moduleId) {
  pm.mCurrentModule = moduleId;
  AM_AudioObject* module = moduleObject(moduleId);
  // A module that can't be found counts as active, so its parameters are still written.
  const bool active = !module || module->isActiveInCircuit();
  // Inactive modules are dropped only from a compressed whole state; a module preset keeps them.
  if (!active && mCompressed && mSelected == 0) return false;
  if (mFormat == 2) {
    const AM_ModuleDescription* d = pm.mEngine ? pm.mEngine->getModuleInfo(moduleId) : nullptr;
    putf("\n/*\n\n\t%s\n\n*/\n\n", d ? d->displayName : (module ? module->displayName() : ""));
  }
  AM_STD::sprintf(mLine, "#cm=%s\n", moduleName(moduleId));
  if (mSelected != 0) {
    // A module preset names the kind of module: the line feed and up to two digits of the
    // module number go, so that Osc1's preset fits every Osc.
    std::size_t length = std::strlen(mLine);
    // "#cm=Osc1" loses the line feed and the 1, then stops at the c, which is above 0x40. The
    // limit of 4 protects "#cm=", and the unsigned cast keeps bytes above 127 from comparing as
    // negative and being cut.
    for (int removed = 0; removed < 3 && length > 4 && std::uint8_t(mLine[length - 1]) <= 0x40;
         ++removed)
      mLine[--length] = 0;
    mLine[length] = '\n';
    mLine[length + 1] = 0;
  }
  put(mLine);
  return true;
}

void AM_ParaMan::StateWriter::writeValue(std::int32_t index, const ParameterInfo& r) {
  const float value = pm.getParamValue(index, false);
  const char* name = firstName(r);
  switch (valueKind(r.valueType)) {
    case k_int: {
      const auto v = std::int32_t(std::round(value));
      // Value names count from the minimum: with minValue 1, a value of 3 takes the name at
      // position 2.
      const auto position = std::int32_t(std::round(value - r.minValue));
      ValueNameView names;
      const char* valueName = nullptr;
      if (pm.getParameterValueNames(index, names) > 0) valueName = names.name(position);
      char valueText[48];
      // The name replaces the number only for parameters flagged k_valueNames; for others it
      // appears at most in the trailing comment of format 2.
      if ((PA::loadFlags(r.flags) & k_valueNames) && valueName)
        AM_STD::sprintf(valueText, "'%s'", valueName);
      else
        AM_STD::sprintf(valueText, "%d", v);
      if (mFormat != 2)
        putf("%s=%s\n", name, valueText);
      else if (valueName)
        putf("%s=%s\t\t\t\t// %s=%s\n", name, valueText, r.longName, valueName);
      else
        putf("%s=%s\t\t\t\t// %s\n", name, valueText, r.longName);
      break;
    }
    case k_float:
    case k_meta:
      if (mFormat != 2)
        putf("%s=%.2f\n", name, value);
      else
        putf("%s=%.2f\t\t\t// %s\n", name, value, r.longName);
      break;
    case k_chunk:
      // Adds an upper estimate, maxValue plus 16 bytes per chunk, so a maximum of 1000 counts
      // 1016. Nothing in the writer resets the sum; getState does so before each pass.
      pm.mBinarySize += std::int32_t(r.maxValue) + 16;
      if (mFormat != 2)
        putf("%s=%d\n", name, mChunkCounter);
      else
        putf("%s=%d\t\t\t\t// binary data for %s\n", name, mChunkCounter, r.longName);
      ++mChunkCounter;
      PA::setFlags(pm.mRecords[index].flags, k_written);
      break;
    case k_target: {
      // The value is an index into the parameter table. It is written as module and short name, so
      // the line doesn't depend on table order; an index outside the table, such as -1, becomes
      // none:assigned.
      const auto t = std::int32_t(value);
      const ParameterInfo* target = (t >= 0 && t < pm.mCount) ? &pm.mRecords[t] : nullptr;
      if (!target) {
        if (mFormat != 2)
          putf("%s=none:assigned\n", name);
        else
          putf("%s=none:assigned\t// %s\n", name, r.longName);
      } else if (mFormat != 2) {
        putf("%s=%s:%s\n", name, moduleName(target->moduleID), firstName(*target));
      } else {
        putf("%s=%s:%s\t// %s\n", name, moduleName(target->moduleID), firstName(*target),
             r.longName);
      }
      break;
    }
    default:
      break;
  }
}

// The settings are read once at the start, so a change during the pass can't mix two formats. The
// header lines and source names come before the parameters, and without a parameter table they are
// all that is written.
void AM_ParaMan::StateWriter::run() {
  mSelected = PA::loadInt(&pm.mCore.selectedModule);
  mFormat = PA::loadInt(&pm.mCore.patchFormat);
  mCompressed = PA::loadInt(&pm.mCore.patchCompression) == 1;
  mSkipInstance = PA::loadInt(&pm.mCore.doNotSaveInstance) == 1;
  // Differs from the module IDs in use, so the first parameter kept opens its module.
  pm.mCurrentModule = -1;

  writeMeta();
  const char* product = pm.mEngine ? pm.mEngine->getProcessDescription().productName : "";
  putf("#AM=%s\n", product);
  const std::int32_t version = pm.mProcessInfo ? pm.mProcessInfo->presetVersion : pm.mPresetVersion;
  putf("#Vers=%X\n", version);
  put(std::endian::native == std::endian::big ? "#Endian=big\n" : "#Endian=little\n");
  if (mFormat == 2) put("\n/*\n\n\tModulator Reference Table\n\n*/\n\n");
  putf("#nm=%d\n", pm.mSourceCount);
  for (std::int32_t i = 0; i < pm.mSourceCount; ++i) putf("#ms=%s\n", pm.mSourceNames[i].text);
  putf("#nv=%d\n", pm.mListSourceCount);
  for (std::int32_t i = 0; i < pm.mListSourceCount; ++i)
    putf("#mv=%s\n", pm.mListSourceNames[i].text);
  if (mSelected != 0) AM_STD::debugPrintf("ParaMan selectedModule: %d\n", mSelected);
  if (!pm.mRecords) return;

  // The chunk marks of this pass are the only ones the collector may take.
  for (std::int32_t i = 0; i < pm.mCount; ++i)
    if (valueKind(pm.mRecords[i].valueType) == k_chunk)
      PA::clearFlags(pm.mRecords[i].flags, k_written);

  for (std::int32_t i = 0; i < pm.mCount; ++i) {
    const ParameterInfo& r = pm.mRecords[i];
    // The lock flag may change on the editor's thread while a state is taken.
    const std::uint32_t flags = PA::loadFlags(r.flags);
    if (!selected(r)) continue;
    if (r.valueType == k_meter || (flags & (k_internal | k_transient))) continue;
    if (mSkipInstance && (flags & k_instance)) continue;
    // Reached only by parameters that passed the filters, so a module with nothing to save gets no
    // #cm line. Parameters of one module should be adjacent in the table: the order 1, 1, 2, 1
    // opens module 1 twice.
    if (r.moduleID != pm.mCurrentModule) mSkipModule = !enterModule(r.moduleID);
    if (mSkipModule) continue;
    writeValue(i, r);
    if (flags & k_locked) putf("#lock=%s:%s\n", moduleName(r.moduleID), firstName(r));
  }
}

// Runs one pass synchronously and calls proc once per piece, which may be part of a line or
// several lines. The pass also changes mCurrentModule, mBinarySize and the k_written marks.
void AM_ParaMan::createSetting(inParamReportProc proc, void* user) {
  if (!proc) {
    AM_STD::debugPrintf("AM_ParaMan::createSetting: inParamReportProc is NULL!\n");
    return;
  }
  StateWriter(*this, proc, user).run();
}

namespace {

// Writes the returned state as a C source file into the "Support" folder, replacing any file
// of that name only once the new one is complete.
void dumpState(const char* state, std::int32_t size, const ProcessDescription& description) {
  AM_STD::debugPrintf("kAM_Override_PrintBinaryState");
  const auto folder = SFindDirectory(AM_STD::kFolderSupport, 0, description.maker,
                                     description.productName, "", AM_STD::kMustExist);
  if (!folder) return;
  const std::filesystem::path file =
      *folder / AM_STD::format("%s.%X.state.h", description.productName, description.versionCode);
  AM_STD::debugPrintf("\n\nBINARY STATE\n\n");
  std::string text = AM_STD::format("int initStateSize = %d;\n\n", size);
  text += "char init_state[] = {\n";
  char number[16];
  for (std::int32_t i = 0; i < size; ++i) {
    if (i % 32 == 0) text += '\n';
    // The cast gives the same numbers whether plain char is signed or not: byte 0xFF prints as -1.
    AM_STD::sprintf(number, "%d,", std::int32_t(static_cast<signed char>(state[i])));
    text += number;
  }
  text += "\n};\n\n";
  std::string error;
  if (!AM_STD::replaceFileContents(file, text, error))
    AM_STD::debugPrintf("can't do that file thing\n");
}

}  // namespace

// Measures the text in one pass, writes it in a second, then appends the encoded chunks if there
// are any. The manager owns the returned buffer, and the next call reuses or frees it, so
// firstLine must not point into it. Returns null with outSize 0 when the text never fits.
const char* AM_ParaMan::getState(std::int32_t& outSize, std::int32_t flag, const char* firstLine) {
  (void)flag;
  outSize = 0;
  send(0, kMessageStateTaken, 0, nullptr);

  mBinarySize = 0;
  std::int32_t measured = 0;
  createSetting(measureSettingLine, &measured);
  const std::size_t firstLength = firstLine ? std::strlen(firstLine) : 0;
  // A firstLine of 9 characters gives start 10 with its line feed; 100 measured bytes then ask for
  // 10 + 200 + 1 = 211, rounded up to 212.
  const std::size_t start = firstLine ? firstLength + 1 : 0;

  // Room for the text (twice what was measured: values may change between the passes) and for
  // the binary section at the encoder's bound.
  std::size_t capacity = roundUp4(start + 2 * std::size_t(measured) + 1);
  if (mBinarySize > 0) capacity += kSectionRoom + binaryTextBound(std::size_t(mBinarySize));
  for (int attempt = 0;; ++attempt) {
    // The buffer only grows, and fourfold, so later calls seldom allocate. Its old contents aren't
    // needed here, so it is freed first.
    if (mStateTextSize < capacity) {
      if (mStateText) AM_TRACKED_FREE(mStateText);
      mStateTextSize = 4 * capacity;
      mStateText = static_cast<char*>(AM_TRACKED_ALLOC(mStateTextSize));
    }
    std::memset(mStateText, 0, capacity);
    if (firstLine) {
      std::memcpy(mStateText, firstLine, firstLength);
      mStateText[firstLength] = '\n';
    }
    // Four bytes stay free for the padding after the terminator.
    AM_SettingText text{mStateText + start, mStateTextSize - start - 4, 0, false};
    // The measuring pass has already filled the sum; without this reset the chunks would count
    // twice.
    mBinarySize = 0;
    createSetting(appendSettingLine, &text);
    if (!text.overflow) {
      measured = std::int32_t(text.length);
      // Zero bytes from the terminator up to the next multiple of 4.
      const std::size_t end = start + text.length;
      // With end 10, bytes 10 and 11 are cleared; with end 12, bytes 12 to 15, the longest case
      // and the reason for the four reserved bytes.
      std::memset(mStateText + end, 0, roundUp4(end + 1) - end);
      break;
    }
    if (attempt == 3) {
      AM_STD::debugPrintf("ALERT! AM_ParaMan::getState: the state text keeps growing");
      return nullptr;
    }
    // Larger than the present buffer, so the next attempt is certain to reallocate.
    capacity = 2 * mStateTextSize;
  }

  // d: the text, its terminator and zero bytes up to a multiple of 4.
  const std::size_t d = roundUp4(start + std::size_t(measured) + 1);
  mChunkBlock.clear();
  if (mBinarySize > 0) collectChunks(mChunkBlock);
  const std::size_t b = mChunkBlock.size();
  if (b == 0) {
    outSize = std::int32_t(d);
  } else {
    const std::size_t need = d + kSectionRoom + binaryTextBound(b);
    if (mStateTextSize < need) {
      // Only when the chunks grew beyond what the measuring pass announced.
      char* larger = static_cast<char*>(AM_TRACKED_ALLOC(4 * need));
      std::memset(larger, 0, 4 * need);
      std::memcpy(larger, mStateText, d);
      AM_TRACKED_FREE(mStateText);
      mStateText = larger;
      mStateTextSize = 4 * need;
    }
    // The buffer may hold bytes of an earlier, longer state beyond d.
    std::memset(mStateText + d, 0, need - d);
    // The header starts on the last zero byte of the padded text. With end 10 and d 12 it begins
    // at 11, and byte 10 is turned into a line feed below, so no zero splits the string.
    std::size_t at = d - 1;
    at += std::size_t(
        AM_STD::sprintf(mStateText + at, mStateTextSize - at, kSectionHeader, std::int32_t(b)));
    at += encodeBinaryText(mStateText + at, mStateTextSize - at, mChunkBlock.data(), b);
    mStateText[at++] = '\n';
    mStateText[at] = 0;
    // The text's own terminator and the filler bytes before the section become empty lines.
    for (std::size_t i = d >= 9 ? d - 9 : 0; i <= d + 2; ++i)
      if (mStateText[i] == 0) mStateText[i] = '\n';
    // Counts the terminator and one more zero byte after it, which the clearing above has left.
    outSize = std::int32_t(at + 2);
  }

  if (mEngine && mEngine->getPreferenceValue(AM_AudioMan::kAM_Override_PrintBinaryState) != 0)
    dumpState(mStateText, outSize, mEngine->getProcessDescription());
  send(0, kMessageStateTaken, 1, nullptr);
  return mStateText;
}
