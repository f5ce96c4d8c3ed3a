/*
 * Converts assign text into a map's fixed arrays and back. readFile hands a copy of the file to
 * parseText, which gathers accepted lines in local vectors, with parseLine and resolveParameter
 * turning names into indices, and stores the result under the map lock at the very end. writeFile
 * goes the other way: a snapshot, one formatted line per page and assign, then one replacement of
 * the file. The editing methods change the same arrays under the same lock, and entries at or
 * above a count carry no meaning. The file lock and the write counter are shared by all maps of
 * the process.
 */
#include "MidiAssignMap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "AM_AtomicFile.h"
#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_FileView.h"
#include "AM_FolderService.h"
#include "AM_Format.h"
#include "AM_MemoryRecord.h"
#include "AM_MidiControllerNames.h"
#include "AM_TextCursor.h"

// An entry's position is the number kept in MidiAssign::valueMode, while the file holds the word:
// "fine" is read as 3, and 3 is written as "fine". Entry 0 is also the fallback for unknown words
// and for modes outside the table.
const ValueName MidiValueModeNames[kMidiValueModeCount] = {
    {"none"},    {"normal"},   {"integer"},  {"fine"},
    {"octaves"}, {"semitone"}, {"selected"}, {"fineSelected"}};

namespace {

constexpr std::int32_t kMaxLineLength = 127;
// One more than kMaxLineLength, so that a text piece cut from a line of 127 characters still fits
// with its terminator. Raise both together.
constexpr std::size_t kFieldSize = 128;

// One mutex for all maps, created on first use. It is not recursive, so header, readFile and
// writeFile, which each take it, must not call one another.
std::mutex& fileLock() {
  static std::mutex lock;
  return lock;
}

// Kept apart from the file lock so that writeCount does not wait for a file operation in progress.
std::mutex& writeCountLock() {
  static std::mutex lock;
  return lock;
}

// Hands out the bare count by reference; callers hold writeCountLock while they read or raise it.
std::int32_t& writeCounter() {
  static std::int32_t count = 0;
  return count;
}

// A name field of a record: the text up to its terminator, never beyond the field.
std::string_view field(const char* text, std::size_t size) {
  return std::string_view(text, ::strnlen(text, size));
}

// Whether a short-name field holds the name: exactly, or with aliases as one of its NUL-ended
// names (the list ends with an empty name or the end of the field).
bool shortNameMatches(const ParameterInfo& record, const char* name) {
  const std::size_t size = sizeof record.shortName;
  if (!record.hasAliases) return field(record.shortName, size) == name;
  // Walks the list name by name: with "Atk", "Attack" and an empty name, the offsets are 0, 4 and
  // 11, and the zero byte at 11 ends the walk. A last name that fills the field pushes the offset
  // past size, which the first loop condition catches before the byte is read.
  std::size_t offset = 0;
  while (offset < size && record.shortName[offset] != 0) {
    const std::string_view alias = field(record.shortName + offset, size - offset);
    if (alias == name) return true;
    offset += alias.size() + 1;
  }
  return false;
}

// Unknown text gives 0, the same answer as the first name, so callers cannot tell the two apart.
std::int32_t positionOf(const char* name, const ValueName* names, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i)
    if (std::strcmp(names[i].text, name) == 0) return i;
  return 0;
}

// The parameter an assign's parameter text ("ENV1:Atk") names: -1 for none, nothing when the
// line names a module or parameter the provider does not know.
std::optional<std::int32_t> resolveParameter(const char* text, std::int32_t controller,
                                             AM_IParameterProvider* provider) {
  // The signed comparison also catches bytes from 0x80 up, which are negative as signed char,
  // besides blanks, control characters and an empty text.
  if (static_cast<signed char>(text[0]) <= ' ') {
    AM_STD::debugPrintf("Param starts non-ascii '%s'", text);
    return -1;
  }
  // Decided before any lookup, so such a line is kept without a parameter even when its module is
  // unknown.
  if (controller > 127) return -1;
  // The colon has to be among the first 8 characters, which limits a module name to 7. "ENV1:Atk"
  // has it at 4 and splits into "ENV1" and "Atk"; "none" has no colon and means no parameter.
  const char* colon = static_cast<const char*>(std::memchr(text, ':', ::strnlen(text, 8)));
  if (!colon) return -1;
  const std::string moduleName(text, std::size_t(colon - text));
  char parameterName[9] = {};
  // Takes at most 8 characters after the colon; the ninth byte of the zeroed array remains the
  // terminator.
  for (std::size_t i = 0; i < 8 && colon[1 + i] != 0 && colon[1 + i] != ' '; ++i)
    parameterName[i] = colon[1 + i];
  // From here on the line does name a parameter, so a failed lookup drops the whole line instead
  // of answering -1.
  if (!provider) return std::nullopt;
  const AM_ModuleDescription* module = provider->findModuleInfo(moduleName.c_str());
  if (!module || module->moduleId < 0) return std::nullopt;
  const std::int32_t count = provider->getNumAllParameters();
  // Matches module and short name together, since a short name alone may occur in several modules.
  // The answer is the record's ParamID, not the loop position.
  for (std::int32_t i = 0; i < count; ++i) {
    const ParameterInfo* record = provider->getParameterInfo(i, false);
    if (record && record->moduleID == module->moduleId && shortNameMatches(*record, parameterName))
      return record->ParamID;
  }
  return std::nullopt;
}

// Channels are 0 (any) to 16; controllers, pages and page ids are stored in a byte. A number
// outside would wrap into another one ("1:300=" would fire on controller 44).
constexpr std::int32_t kMaxChannel = 16;
constexpr std::int32_t kMaxByte = 255;

bool inRange(std::int32_t value, std::int32_t highest) { return value >= 0 && value <= highest; }

// Answers false so that parseLine can return it directly.
bool outOfRange(const char* line) {
  AM_STD::debugPrintf("Error: number out of range in MIDI assign line: '%s'", line);
  return false;
}

// A line that is no assign: logged unless it is empty or a comment.
bool notAnAssign(const char* line) {
  if (!line) return false;
  std::string_view text(line);
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  text.remove_prefix(first);
  if (text.substr(0, 2) != "//")
    AM_STD::debugPrintf("Error: was not able to parse line: '%s'", line);
  return false;
}

}  // namespace

std::optional<std::filesystem::path> makeMidiAssignFilePath(const char* makerName,
                                                            const char* productName,
                                                            const char* pluginName) {
  // A std::string must not be built from a null pointer, so null names become empty text.
  const std::string maker = makerName ? makerName : "";
  const auto folder = SFindDirectory(AM_STD::kFolderSupport, 1, maker,
                                     productName ? productName : "", "", AM_STD::kCreateMissing);
  if (!folder) return std::nullopt;
  // Joining a path and formatting text can throw; the caller then gets the same empty result as
  // for a missing folder.
  try {
    return *folder /
           AM_STD::format("com.%s.%s.midiassign.txt", maker, pluginName ? pluginName : "");
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The tracked allocator returns raw memory, so each entry is constructed in place to get its
// default member values.
MidiAssignMap::MidiAssignMap() {
  mAssigns = static_cast<MidiAssign*>(AM_TRACKED_ALLOC(sizeof(MidiAssign) * kAssignCapacity));
  for (std::int32_t i = 0; i < kAssignCapacity; ++i) new (&mAssigns[i]) MidiAssign;
  mPages = static_cast<MidiAssignPage*>(AM_TRACKED_ALLOC(sizeof(MidiAssignPage) * kPageCapacity));
  for (std::int32_t i = 0; i < kPageCapacity; ++i) new (&mPages[i]) MidiAssignPage;
}

// Frees without running destructors, which is enough while both entry types hold only plain
// numbers and characters. A member that owns something would need a destroy loop here.
MidiAssignMap::~MidiAssignMap() {
  AM_TRACKED_FREE(mAssigns);
  AM_TRACKED_FREE(mPages);
}

// Length 0 means not built yet, so the text is formatted once per map and then reused.
void MidiAssignMap::buildHeader() {
  if (mHeaderLength == 0)
    mHeaderLength = AM_STD::sprintf(mHeader, "// %s %s %s\n\n\n", "Global", "MidiCC", "Map");
}

// Takes the file lock rather than the map lock because buildHeader writes these members under the
// file lock.
std::string MidiAssignMap::header() const {
  std::lock_guard<std::mutex> guard(fileLock());
  return std::string(mHeader, std::size_t(mHeaderLength));
}

std::int32_t MidiAssignMap::writeCount() {
  std::lock_guard<std::mutex> guard(writeCountLock());
  return writeCounter();
}

// The map changes only when parseText reaches its final step, so a missing, empty or unreadable
// file leaves the earlier assigns and pages in place.
bool MidiAssignMap::readFile(const std::filesystem::path& path, AM_IParameterProvider* provider) {
  std::lock_guard<std::mutex> guard(fileLock());
  buildHeader();
  AM_STD::debugPrintf("READING midiAssignFile");
  try {
    std::error_code ec;
    // The error_code form reports a failed query as false instead of throwing.
    if (std::filesystem::is_regular_file(path, ec)) {
      const AM_FileView view = AM_FileView::open(path);
      if (view && view.size() > 0) {
        // The view's bytes are not terminated: parse a terminated copy.
        const std::string text(view.data(), std::size_t(view.size()));
        return parseText(text.c_str(), provider);
      }
    }
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("ERROR reading midiAssignFile: %s", e.what());
  }
  AM_STD::debugPrintf("No midiassign-file");
  return false;
}

// Parses everything into local vectors first, because parsing logs and calls the provider, and
// neither should happen under the map lock.
bool MidiAssignMap::parseText(const char* text, AM_IParameterProvider* provider) {
  struct PageLine {
    std::int32_t slot;
    MidiAssignPage page;
  };
  std::vector<MidiAssign> assigns;
  std::vector<PageLine> pages;
  std::int32_t slot = 0;
  // Stays -1 when the text has no valid page line; the map then keeps the pages it had.
  std::int32_t newPageCount = -1;

  TextCursor cursor(text, false);
  char line[kMaxLineLength + 1];
  while (cursor.readLine(line, kMaxLineLength) > 0) {
    // Assign lines begin with a number, so a leading 'P' is enough to tell a page line.
    if (line[0] == 'P') {
      AM_STD::debugPrintf("PAGE!");
      std::int32_t id = 0, n0 = 0, n1 = 0, n2 = 0, n3 = 0;
      char name[kFieldSize] = {};
      const int found =
          AM_STD::sscanfArgs(line, "Page%d:%s, %d, %d, %d, %d", &id, name, &n0, &n1, &n2, &n3);
      // All six values must be found; a partial page line is skipped and takes up no slot.
      if (found != 6) {
        AM_STD::debugPrintf("%d results", found);
        continue;
      }
      // Checked before the casts to a byte below, which would turn 300 into 44.
      if (!inRange(id, kMaxByte) || !inRange(n0, kMaxByte) || !inRange(n1, kMaxByte) ||
          !inRange(n2, kMaxByte) || !inRange(n3, kMaxByte)) {
        outOfRange(line);
        continue;
      }
      AM_STD::debugPrintf("result: Page id %d, %s, %d, %d, %d, %d ", id, name, n0, n1, n2, n3);
      MidiAssignPage page;
      AM_STD::copyTextToField(page.name, sizeof page.name, name);
      page.id = std::uint8_t(id);
      page.neighbours[0] = std::uint8_t(n0);
      page.neighbours[1] = std::uint8_t(n1);
      page.neighbours[2] = std::uint8_t(n2);
      page.neighbours[3] = std::uint8_t(n3);
      pages.push_back({slot, page});
      // The first 127 pages go to slots 0 to 126. Further ones all land in slot 127, the spare
      // entry of the 128, while the count stays at 127, so they are never seen and nothing is
      // written past the array.
      newPageCount = std::min(slot + 1, kMaxPages);
      slot = std::min(slot + 1, kMaxPages);
      continue;
    }
    MidiAssign assign;
    if (!parseLine(line, &assign, provider)) continue;
    if (std::int32_t(assigns.size()) >= kMaxAssigns) {
      AM_STD::debugPrintf(
          "error: MidiAssignMap::setNumberOfMIDIassigns, number of assigns is limited to 1024");
      continue;
    }
    assigns.push_back(assign);
  }

  // Entries and counts change under one lock, so no other thread sees new assigns with an old
  // count. The assigns number at most 1023 and fit the array; old entries above the new count stay
  // but are ignored.
  std::lock_guard<std::mutex> guard(mLock);
  mAssignCount = std::int32_t(assigns.size());
  std::copy(assigns.begin(), assigns.end(), mAssigns);
  for (const PageLine& p : pages) mPages[p.slot] = p.page;
  if (newPageCount >= 0) mPageCount = newPageCount;
  return true;
}

// The target is written only after all checks and the lookup have succeeded, so a refused line
// leaves it unchanged.
bool MidiAssignMap::parseLine(const char* line, MidiAssign* assign,
                              AM_IParameterProvider* provider) {
  if (!line) return false;
  std::int32_t channel = 0, controller = 0, page = 0;
  char parameterText[kFieldSize] = {};
  char valueMode[kFieldSize] = {};
  char controllerMode[kFieldSize] = {};
  char pageOnly[kFieldSize] = {};
  // Seven values are required. "0:1=none, fine, 0, Encoder64, Yes //no parameter" gives channel 0,
  // controller 1, no parameter, value mode 3, page 0 and pageOnly 1.
  const int found = AM_STD::sscanfArgs(line, "%d:%d=%s, %s, %d, %s, %s ", &channel, &controller,
                                       parameterText, valueMode, &page, controllerMode, pageOnly);
  if (found < 7 || !assign) return notAnAssign(line);
  if (!inRange(channel, kMaxChannel) || !inRange(controller, kMaxByte) || !inRange(page, kMaxByte))
    return outOfRange(line);

  // An empty optional refuses the line, whereas -1 is a valid result that is stored as an assign
  // without parameter.
  const std::optional<std::int32_t> parameter =
      resolveParameter(parameterText, controller, provider);
  if (!parameter) return false;
  *assign = MidiAssign{};
  assign->channel = std::uint8_t(channel);
  assign->controller = std::uint8_t(controller);
  assign->page = std::uint8_t(page);
  assign->parameter = *parameter;
  // A misspelt mode word does not refuse the line; it becomes mode 0.
  assign->valueMode = std::uint8_t(positionOf(valueMode, MidiValueModeNames, kMidiValueModeCount));
  assign->controllerMode =
      std::uint8_t(positionOf(controllerMode, ControllerModeNames.data(), kControllerModeCount));
  // Only the exact text "Yes" sets the flag; any other word, "yes" included, gives 0.
  assign->pageOnly = std::strcmp(pageOnly, "Yes") == 0 ? 1 : 0;
  assign->stored[0] = 1;
  assign->stored[1] = 1;
  return true;
}

// Counterpart of parseLine: the part before "//" holds what is read back, and the names after it
// are for people reading the file.
std::int32_t MidiAssignMap::formatAssignLine(char* target, std::size_t size,
                                             const MidiAssign& assign,
                                             AM_IParameterProvider* provider) {
  // Modes outside their tables are written as the first name, which keeps the index within the
  // array.
  const char* valueMode =
      MidiValueModeNames[assign.valueMode < kMidiValueModeCount ? assign.valueMode : 0].text;
  const char* controllerMode =
      ControllerModeNames[assign.controllerMode < kControllerModeCount ? assign.controllerMode : 0]
          .text;
  const char* pageOnly = assign.pageOnly ? "Yes" : "No";
  if (assign.parameter >= 0) {
    const ParameterInfo* record =
        provider ? provider->getParameterInfo(assign.parameter, false) : nullptr;
    const AM_ModuleDescription* module =
        record ? provider->getModuleInfo(record->moduleID) : nullptr;
    // For a record with aliases, field stops at the first terminator, so the first alias is
    // written, and shortNameMatches finds it again on reading.
    if (record && module)
      return AM_STD::sprintf(target, size, "%d:%d=%s:%s, %s, %d, %s, %s //%s:%s\n", assign.channel,
                             assign.controller, field(module->idText, sizeof module->idText),
                             field(record->shortName, sizeof record->shortName), valueMode,
                             assign.page, controllerMode, pageOnly,
                             field(module->displayName, sizeof module->displayName),
                             field(record->longName, sizeof record->longName));
    AM_STD::debugPrintf("MIDI assign of unknown parameter %d written without parameter",
                        assign.parameter);
  }
  return AM_STD::sprintf(target, size, "%d:%d=none, %s, %d, %s, %s //no parameter\n",
                         assign.channel, assign.controller, valueMode, assign.page, controllerMode,
                         pageOnly);
}

bool MidiAssignMap::writeFile(const std::filesystem::path& path, AM_IParameterProvider* provider) {
  // Without a provider each assign would be written as "none" and the file would lose its
  // parameter references.
  if (!provider) {
    AM_STD::debugPrintf("Can't write midiAssignFile without a parameter provider");
    return false;
  }
  std::lock_guard<std::mutex> guard(fileLock());
  buildHeader();
  // Copies let the formatting, the provider calls and the disk access run without the map lock.
  std::vector<MidiAssign> assigns;
  std::vector<MidiAssignPage> pages;
  {
    std::lock_guard<std::mutex> mapGuard(mLock);
    assigns.assign(mAssigns, mAssigns + mAssignCount);
    pages.assign(mPages, mPages + mPageCount);
  }

  AM_STD::debugPrintf("WRITING midiAssignFile");
  std::string content(mHeader, std::size_t(mHeaderLength));
  char line[512];
  if (!pages.empty()) {
    AM_STD::debugPrintf("// writing PAGE Layout\n\n");
    for (const MidiAssignPage& page : pages) {
      const std::int32_t length = AM_STD::sprintf(
          line, "Page%d:%s, %d, %d, %d, %d\n", page.id, field(page.name, sizeof page.name),
          page.neighbours[0], page.neighbours[1], page.neighbours[2], page.neighbours[3]);
      content.append(line, std::size_t(length));
    }
  }
  if (!assigns.empty()) {
    AM_STD::debugPrintf("// writing Controller List\n\n");
    for (const MidiAssign& assign : assigns) {
      const std::int32_t length = formatAssignLine(line, sizeof line, assign, provider);
      content.append(line, std::size_t(length));
    }
  }
  std::string error;
  if (!AM_STD::replaceFileContents(path, content, error)) {
    AM_STD::debugPrintf("Can't open midiAssignFile for writing");
    AM_STD::debugPrintf("%s", error);
    return false;
  }
  // Reached only after the file was replaced, so failed writes are not counted.
  std::lock_guard<std::mutex> countGuard(writeCountLock());
  ++writeCounter();
  return true;
}

std::int32_t MidiAssignMap::assignCount() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mAssignCount;
}

std::optional<MidiAssign> MidiAssignMap::assignAt(std::int32_t index) const {
  return entryAt(mAssigns, mAssignCount, index);
}

// Locks and then delegates; a caller that already holds mutex() must use appendAssignLocked, as
// the mutex cannot be taken twice by one thread.
bool MidiAssignMap::appendAssign(const MidiAssign& assign) {
  std::lock_guard<std::mutex> guard(mLock);
  return appendAssignLocked(assign);
}

// Overwrites the whole entry, so nothing left by a removed assign survives in it.
bool MidiAssignMap::appendAssignLocked(const MidiAssign& assign) {
  if (mAssignCount >= kMaxAssigns) return false;
  mAssigns[mAssignCount++] = assign;
  return true;
}

bool MidiAssignMap::replaceAssign(std::int32_t index, const MidiAssign& assign) {
  std::lock_guard<std::mutex> guard(mLock);
  if (index < 0 || index >= mAssignCount) return false;
  mAssigns[index] = assign;
  return true;
}

bool MidiAssignMap::removeAssignAt(std::int32_t index) {
  std::lock_guard<std::mutex> guard(mLock);
  if (index < 0 || index >= mAssignCount) return false;
  removeAtLocked(index);
  return true;
}

// Value mode and controller mode play no part in the comparison. The scan runs upwards and stops
// at the first match, so of several equal assigns the one with the lowest index goes.
void MidiAssignMap::removeAssign(const MidiAssign* assign) {
  if (!assign) return;
  std::lock_guard<std::mutex> guard(mLock);
  for (std::int32_t i = 0; i < mAssignCount; ++i) {
    const MidiAssign& a = mAssigns[i];
    const bool same =
        &a == assign || (a.channel == assign->channel && a.controller == assign->controller &&
                         a.parameter == assign->parameter && a.page == assign->page);
    if (same) {
      removeAtLocked(i);
      // Leaves at once, because the entries have shifted and the pointer may now refer to a
      // different assign.
      return;
    }
  }
}

// The index advances only past entries that stay: a removal moves the next assign into the freed
// place, and stepping on would skip it. Passing -1 removes the assigns without parameter.
void MidiAssignMap::removeAssignsOfParameter(std::int32_t parameter) {
  std::lock_guard<std::mutex> guard(mLock);
  for (std::int32_t i = 0; i < mAssignCount;) {
    if (mAssigns[i].parameter == parameter) {
      removeAtLocked(i);
      i = 0;  // rescan from the start after each removal
    } else {
      ++i;
    }
  }
}

// Resetting the count is enough, as later appends overwrite the old entries.
void MidiAssignMap::clearAssigns() {
  std::lock_guard<std::mutex> guard(mLock);
  mAssignCount = 0;
}

std::int32_t MidiAssignMap::pageCount() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mPageCount;
}

std::optional<MidiAssignPage> MidiAssignMap::pageAt(std::int32_t index) const {
  return entryAt(mPages, mPageCount, index);
}

// Closes the gap while keeping the order: with 5 assigns and index 1, entries 2 to 4 move to 1 to
// 3 and the count becomes 4. The callers have checked the index; for the last one the moved range
// is empty.
void MidiAssignMap::removeAtLocked(std::int32_t index) {
  std::move(mAssigns + index + 1, mAssigns + mAssignCount, mAssigns + index);
  --mAssignCount;
  MidiAssign& freed = mAssigns[mAssignCount];
  freed.channel = 0;
  freed.controller = 0;
  freed.parameter = 0;
  freed.valueMode = 0;
  freed.page = 0;
  freed.controllerMode = 0;
}
