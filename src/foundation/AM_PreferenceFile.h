#pragma once
// The preference file of a product: "com.<maker>.<product>.Preferences.txt" (read also from the
// older name "com.<maker>.<product>.UIprefs.txt" when the first is missing). Each user has their
// own, in the user's settings folder ($XDG_CONFIG_HOME/<product>, SFindUserSettingsDirectory);
// the copy in the data folder's "Support" folder is read first, as defaults, and never written,
// so a shared or read-only data folder serves every user and a user who had settings there keeps
// them. Setup lines of 8-bit text, each ended by a line feed alone:
//
//   V_PROPERTY name='Author' id='0' value='<author>'
//   V_PROPERTY name='Preference' id='3' value='AllViews:Graphics Gamma:neutral'
//
// one "Preference" line per persisted record (section:key:value). Reading hands each entry to an
// AM_IPreferencesStorage; writing takes a list of PreferenceRecord. A ":" after a backslash does
// not split a value. Texts that the line form cannot carry (quotes, tabs, "=", line breaks,
// comment openers, unescaped colons in the three parts, a backslash before a separating colon,
// an empty section) are never written, so a saved file always reads back the same.
//
//   loadPreferences(identity, storage);                         // main file, else the fallback
//   writePreferencesFile(preferencesFileName(identity).c_str(), firstRecord, identity, author);
//
// Concurrency: one process-wide, non-recursive lock serialises every load and every write. A
// loading flag of the loading thread tells stores not to save what the load hands them (a save
// from a storage callback would wait on the lock the load holds); a save on any other thread
// waits for the load to end and is then written. Between processes a lock file beside the file
// ("<file>.lock") serialises the saves, and each save merges: records the store did not change
// (PreferenceRecord::changed) take the value on disk, which another process may have changed
// since, and entries only the file holds stay. Files are replaced whole (AM_AtomicFile), so no
// reader ever sees half a file. Thread: [any], never the audio thread (file I/O).
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "AM_IPreferencesStorage.h"
#include "PreferenceRecord.h"
#include "ProductIdentity.h"

// [any] SFindDirectory for a product: the identity's maker name, product folder name and product
// name, and creation mode 0 (missing folders are created); without an identity three empty
// names and the given creation mode.
std::optional<std::filesystem::path> SFindProductDirectory(std::int32_t folderKind,
                                                           std::int32_t domain,
                                                           const ProductIdentity* identity,
                                                           std::int32_t creationMode);

// [any] "com.<maker>.<product>.Preferences.txt" and "com.<maker>.<product>.UIprefs.txt".
std::string preferencesFileName(const ProductIdentity& identity);
std::string fallbackPreferencesFileName(const ProductIdentity& identity);

// [any] The user's settings folder of the identity's product (see SFindUserSettingsDirectory).
std::optional<std::filesystem::path> userPreferencesFolder(const ProductIdentity& identity,
                                                           std::int32_t creationMode);

// [any] Loads the product's preferences into the storage under the preference-file lock with the
// loading flag set: the data folder's Support copy, then the user's own file (an entry of both is
// handed over twice, the user's last); in each folder the fallback file is read when the main
// file gives nothing.
void loadPreferences(const ProductIdentity& identity, AM_IPreferencesStorage& storage);

// [any] Reads one file of the user's settings folder (readPreferencesFileAt).
bool readPreferencesFile(const char* fileName, const ProductIdentity& identity,
                         AM_IPreferencesStorage& storage);

// [any] Reads one preference file. False when there is no file, an empty or unreadable file (the
// last two logged). Only a regular file of at most 16 MiB is read; anything else at the path
// ("ERROR: Can't open preferences file") is refused without waiting on it. Does not take the
// lock: loadPreferences does.
bool readPreferencesFileAt(const std::filesystem::path& path, AM_IPreferencesStorage& storage);

// [any] Hands every "V_PROPERTY" line of a NUL-terminated text to the storage; other lines are
// logged and skipped. Lines are read up to 255 characters.
void setPreferencesFromText(const char* text, AM_IPreferencesStorage& storage);

// [any] Splits a "Preference" value into section, key and value at its unescaped colons and
// hands them to the storage; false (logged) unless there are exactly three parts. At most 255
// characters of the text are used.
bool setPreferenceFromValueString(std::int32_t id, const char* text,
                                  AM_IPreferencesStorage& storage);

// [any] Replaces the file in the user's settings folder (created when missing) with the author
// line and one line per record of the list that the line form can carry (the others are logged
// and left out; an author it cannot carry is written empty), merged with what the file holds as
// described above. Takes the preference-file lock and the lock file. A file that already holds
// exactly those lines, in any order, is not written again (true). False, with "Can't store UI
// Preferences" in the log, when there is no folder or the file cannot be written; the previous file
// then stays as it was.
bool writePreferencesFile(const char* fileName, const PreferenceRecord* first,
                          const ProductIdentity& identity, const char* author);

// Which part of a line a text is written as.
enum class PreferenceField { Section, Key, Value, Author };

// [any] Whether a text survives being written as that part of a line and read back.
bool preferenceFieldIsWritable(const char* text, PreferenceField field);

// [any] True while the calling thread runs a load.
bool isLoadingPreferences();

// The process-wide preference-file lock (not recursive).
std::mutex& preferenceFileLock();
