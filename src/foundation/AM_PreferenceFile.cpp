#include "AM_PreferenceFile.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "AM_AtomicFile.h"
#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_FileLock.h"
#include "AM_FileOps.h"
#include "AM_FolderService.h"
#include "AM_Format.h"
#include "AM_MemoryRecord.h"
#include "AM_TextCursor.h"
#include "SetupLine.h"

namespace {

// Set on the thread that runs a load, for its storage callbacks: a save they ask for would write
// the file being read, and wait for the lock the load holds. Saves of other threads wait for
// the lock instead and are written after the load.
thread_local bool tLoading = false;

// Lines longer than this are cut by the reader.
constexpr std::int32_t kMaxLineLength = 255;

void logText(const std::string& text) { AM_STD::debugPrintf("%s", text); }

// The loading flag for the life of a load, cleared also when a storage callback throws.
class LoadingFlag {
 public:
  LoadingFlag() { tLoading = true; }
  ~LoadingFlag() { tLoading = false; }
  LoadingFlag(const LoadingFlag&) = delete;
  LoadingFlag& operator=(const LoadingFlag&) = delete;
};

std::string_view productNameOf(const ProductIdentity& identity) {
  return std::string_view(identity.productName,
                          ::strnlen(identity.productName, sizeof identity.productName));
}

// One entry of a preference file, as the merge of a save reads it.
struct FileEntry {
  std::string section, key, value;
  std::int32_t id = 0;
  bool taken = false;  // the saving store has a record of it
};

class EntryCollector : public AM_IPreferencesStorage {
 public:
  void setPreference(const char* section, const char* key, const char* value, std::int32_t id,
                     std::int32_t, std::int32_t) override {
    entries.push_back({section ? section : "", key ? key : "", value ? value : "", id, false});
  }
  const char* getPreference(const char*, const char*, std::int32_t) override { return nullptr; }
  void setAuthor(const char*) override {}
  std::vector<FileEntry> entries;
};

// A preference file is a few hundred short lines; anything near this size is not one.
constexpr std::uint64_t kMaxPreferenceFileSize = 16ull * 1024 * 1024;

// Copies the file's bytes into a zero-filled tracked buffer of size + 1 bytes and parses it.
bool parseBytes(const std::vector<char>& bytes, const std::filesystem::path& path,
                AM_IPreferencesStorage& storage) {
  char* buffer = nullptr;
  try {
    buffer = static_cast<char*>(AM_TRACKED_ALLOC(bytes.size() + 1));
  } catch (const char*) {
    logText(fmt::format("ERROR: Can't read all bytes from file '{}', read {} expected {} bytes.",
                        path.string(), 0, bytes.size()));
    return false;
  }
  std::memcpy(buffer, bytes.data(), bytes.size());
  buffer[bytes.size()] = 0;
  try {
    setPreferencesFromText(buffer, storage);
  } catch (...) {
    AM_TRACKED_FREE(buffer);
    throw;
  }
  AM_TRACKED_FREE(buffer);
  return true;
}

bool isForbiddenCharacter(char c) {
  return c == '\'' || c == '\t' || c == '=' || c == '\n' || c == '\r';
}

}  // namespace

std::optional<std::filesystem::path> SFindProductDirectory(std::int32_t folderKind,
                                                           std::int32_t domain,
                                                           const ProductIdentity* identity,
                                                           std::int32_t creationMode) {
  if (!identity) return SFindDirectory(folderKind, domain, "", "", "", creationMode);
  const auto text = [](const char(&field)[32]) {
    return std::string_view(field, ::strnlen(field, sizeof field));
  };
  return SFindDirectory(folderKind, domain, text(identity->makerName),
                        text(identity->productFolderName), text(identity->productName),
                        AM_STD::kCreateMissing);
}

std::string preferencesFileName(const ProductIdentity& identity) {
  return AM_STD::format("com.%s.%s.Preferences.txt", identity.makerName, identity.productName);
}

std::string fallbackPreferencesFileName(const ProductIdentity& identity) {
  return AM_STD::format("com.%s.%s.UIprefs.txt", identity.makerName, identity.productName);
}

std::mutex& preferenceFileLock() {
  static std::mutex lock;
  return lock;
}

bool isLoadingPreferences() { return tLoading; }

std::optional<std::filesystem::path> userPreferencesFolder(const ProductIdentity& identity,
                                                           std::int32_t creationMode) {
  return SFindUserSettingsDirectory(productNameOf(identity), creationMode);
}

void loadPreferences(const ProductIdentity& identity, AM_IPreferencesStorage& storage) {
  std::lock_guard<std::mutex> guard(preferenceFileLock());
  LoadingFlag loading;
  const std::string main = preferencesFileName(identity);
  const std::string fallback = fallbackPreferencesFileName(identity);
  auto readFolder = [&](const std::filesystem::path& folder) {
    if (!readPreferencesFileAt(folder / main, storage))
      readPreferencesFileAt(folder / fallback, storage);
  };
  // The data folder's copy gives the defaults (an installer's, or an older version's file of this
  // user); the user's own file, read last, overrides them entry by entry.
  const auto defaults = SFindDataSupportDirectory(productNameOf(identity));
  const auto user = userPreferencesFolder(identity, AM_STD::kMustExist);
  std::error_code ec;
  if (defaults && !(user && std::filesystem::equivalent(*defaults, *user, ec)))
    readFolder(*defaults);
  if (user) readFolder(*user);
}

bool readPreferencesFile(const char* fileName, const ProductIdentity& identity,
                         AM_IPreferencesStorage& storage) {
  if (!fileName) return false;
  const auto folder = userPreferencesFolder(identity, AM_STD::kMustExist);
  if (!folder) return false;
  try {
    return readPreferencesFileAt(*folder / fileName, storage);
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// The bytes of a preference file; false (empty bytes) when there is none, and logged when
// something that cannot be read stands at the path or the file is empty.
bool readPreferenceFileBytes(const std::filesystem::path& path, std::vector<char>& bytes) {
  // Only a regular file is read, and opening never waits: a pipe at the path would otherwise
  // block the load, and with it the lock every instance of the process needs.
  if (const std::error_code error =
          AM_Platform::readRegularFile(path, kMaxPreferenceFileSize, bytes)) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
      logText(fmt::format("ERROR: Can't open preferences file '{}'", path.string()));
      logText(error.message());
    }
    return false;
  }
  if (bytes.empty()) {
    logText(
        fmt::format("Can't determine size of file '{}': {}", path.string(), "the file is empty"));
    return false;
  }
  return true;
}

// Whether both texts hold the same lines, each as often, whatever their order.
bool sameLinesInAnyOrder(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lines = [](std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
      out.push_back(text.substr(0, length));
      text.remove_prefix(length);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  return lines(a) == lines(b);
}

}  // namespace

bool readPreferencesFileAt(const std::filesystem::path& path, AM_IPreferencesStorage& storage) {
  std::vector<char> bytes;
  return readPreferenceFileBytes(path, bytes) && parseBytes(bytes, path, storage);
}

void setPreferencesFromText(const char* text, AM_IPreferencesStorage& storage) {
  TextCursor cursor(text, false);
  char line[kMaxLineLength + 1];
  SetupLine setup;
  std::int32_t length;
  while ((length = cursor.readLine(line, kMaxLineLength)) > 0) {
    std::int32_t position = 0;
    setup.reset();
    setup.tokenize(position, line, length - 1);
    const char* first = setup.token(0);
    if (std::strcmp(first, "V_PROPERTY") != 0) {
      AM_STD::debugPrintf("setPreferencesFromText error: expecting \"V_PROPERTY\" got \"%s\"",
                          first);
      continue;
    }
    std::int32_t count = 0;
    setup.getAttribute(SetupLine::kVPropertyId, count);
    const std::int32_t id = count > 0 ? setup.ints()[0] : 0;
    const char* value = setup.getAttribute(SetupLine::kVPropertyValue, count);
    const char* name = setup.getAttribute(SetupLine::kVPropertyName, count);
    if (!value || !name) continue;
    if (std::strcmp(name, "Preference") == 0)
      setPreferenceFromValueString(id, value, storage);
    else if (std::strcmp(name, "Author") == 0)
      storage.setAuthor(value);
  }
}

bool setPreferenceFromValueString(std::int32_t id, const char* text,
                                  AM_IPreferencesStorage& storage) {
  char buffer[256];
  AM_STD::copyTextToField(buffer, sizeof buffer, text);
  // Cut at every colon after the first character that no backslash escapes.
  char* parts[3] = {buffer, nullptr, nullptr};
  std::int32_t partCount = 1;
  for (std::size_t i = 1; buffer[i]; ++i) {
    if (buffer[i] != ':' || buffer[i - 1] == '\\') continue;
    if (partCount < 3) {
      buffer[i] = 0;
      parts[partCount] = buffer + i + 1;
    }
    ++partCount;
  }
  if (partCount != 3) {
    AM_STD::debugPrintf("Detected strange number of strings for prefs property '%s'",
                        text ? text : "");
    return false;
  }
  const std::int32_t kind = std::strcmp(parts[0], "AudioPrefs") == 0 ? 3 : 0;
  storage.setPreference(parts[0], parts[1], parts[2], id, kind, 0);
  return true;
}

bool preferenceFieldIsWritable(const char* text, PreferenceField field) {
  if (!text) return field != PreferenceField::Section;
  const std::size_t length = std::strlen(text);
  if (field == PreferenceField::Section && length == 0) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (isForbiddenCharacter(c)) return false;
    if (c == '/' && (text[i + 1] == '/' || text[i + 1] == '*')) return false;
    if (field != PreferenceField::Author && c == ':' && (i == 0 || text[i - 1] != '\\'))
      return false;
  }
  // A backslash at the end would escape the colon written after the section or the key.
  if ((field == PreferenceField::Section || field == PreferenceField::Key) && length > 0 &&
      text[length - 1] == '\\')
    return false;
  return true;
}

bool writePreferencesFile(const char* fileName, const PreferenceRecord* first,
                          const ProductIdentity& identity, const char* author) {
  std::lock_guard<std::mutex> guard(preferenceFileLock());
  const auto folder = userPreferencesFolder(identity, AM_STD::kCreateMissing);
  if (!folder || !fileName) {
    AM_STD::debugPrintf("Can't store UI Preferences");
    return false;
  }
  std::filesystem::path path;
  try {
    path = *folder / fileName;
  } catch (const std::exception&) {
    AM_STD::debugPrintf("Can't store UI Preferences");
    return false;
  }
  // Other processes (a second host, the other format's editor) save the same file: one at a time,
  // each over what the last one wrote. An entry this store did not change since it read the file
  // takes the file's value, which may be another process's newer choice; entries only the file has
  // stay.
  AM_FileLock lock(path.string() + ".lock");
  if (!lock.acquireWaiting(std::chrono::milliseconds(2000)))
    AM_STD::debugPrintf("The preference file's lock %s.lock is not free: saving without it",
                        path.string());
  EntryCollector onDisk;
  std::vector<char> before;
  if (readPreferenceFileBytes(path, before)) parseBytes(before, path, onDisk);
  auto entryOf = [&](const PreferenceRecord& record) -> FileEntry* {
    for (FileEntry& e : onDisk.entries)
      if (!e.taken && e.id == record.id && e.section == record.section && e.key == record.key)
        return &e;
    return nullptr;
  };
  const char* authorText = author ? author : "";
  if (!preferenceFieldIsWritable(authorText, PreferenceField::Author)) {
    AM_STD::debugPrintf("Author '%s' can't be written to the preference file; left empty",
                        authorText);
    authorText = "";
  }
  std::string content = AM_STD::format("V_PROPERTY name='Author' id='0' value='%s'\n", authorText);
  if (!first) AM_STD::debugPrintf("myPrefRec == NULL");
  for (const PreferenceRecord* record = first; record; record = record->next) {
    const char* section = record->section;
    const char* key = record->key;
    const char* value = record->value;
    if (!preferenceFieldIsWritable(section, PreferenceField::Section) ||
        !preferenceFieldIsWritable(key, PreferenceField::Key) ||
        !preferenceFieldIsWritable(value, PreferenceField::Value)) {
      AM_STD::debugPrintf("Preference '%s:%s' can't be written to the preference file", section,
                          key);
      continue;
    }
    if (FileEntry* entry = entryOf(*record)) {
      entry->taken = true;
      if (!record->changed &&
          preferenceFieldIsWritable(entry->value.c_str(), PreferenceField::Value))
        value = entry->value.c_str();
    }
    content += AM_STD::format("V_PROPERTY name='Preference' id='%d' value='%s:%s:%s'\n", record->id,
                              section, key, value);
  }
  for (const FileEntry& e : onDisk.entries)
    if (!e.taken && preferenceFieldIsWritable(e.section.c_str(), PreferenceField::Section) &&
        preferenceFieldIsWritable(e.key.c_str(), PreferenceField::Key) &&
        preferenceFieldIsWritable(e.value.c_str(), PreferenceField::Value))
      content += AM_STD::format("V_PROPERTY name='Preference' id='%d' value='%s:%s:%s'\n", e.id,
                                e.section, e.key, e.value);
  // A save that would give the file the lines it holds (an editor mirroring values the file
  // already has) leaves it alone: the atomic replace syncs to disk, which can take the editor
  // thread tens of milliseconds. The order does not count: every line stands for itself, and a
  // store lists what it loaded newest first, the reverse of the file.
  if (sameLinesInAnyOrder(std::string_view(before.data(), before.size()), content)) return true;
  std::string error;
  bool written = false;
  try {
    written = AM_STD::replaceFileContents(path, content, error);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!written) {
    AM_STD::debugPrintf("Can't store UI Preferences");
    AM_STD::debugPrintf("%s", error);
  }
  return written;
}
