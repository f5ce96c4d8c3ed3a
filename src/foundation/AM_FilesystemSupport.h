#pragma once
// Small file-system routines shared by the preset library and browser, the sound-set jobs,
// the engine's MIDI-program lists and the editor's drag and drop: free file names with a
// counter, checks and repair of file names, copying and moving folder trees, moving to the
// recycle bin, showing a file in the file manager, listing a folder in the order a user
// expects, and texts for permission sets and error codes.
//
// Paths are std::filesystem::path (UTF-8 bytes on Linux); names are UTF-8 texts. Nothing
// keeps state. Most routines catch every std::exception themselves, write a line to the debug
// log and answer "no" (false, nothing); makeUniqueNumberedPath, withExtension and the listing
// routines let file-system errors reach the caller.
//
// Thread: [any]; every routine may run on any thread at once. They do I/O, so none belongs
// on the audio thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace AM_STD {

// ---- Names and paths -------------------------------------------------------------------

// Makes the whole file name for a counter value ("Bass 7.qvp" for 7).
using CounterToName = std::function<std::string(std::int32_t counter)>;

// [any] A path in the folder that does not exist yet: folder/name when that is free (the function
// is not called then), else folder/counterToName(n) for n = start, start + 1, ... up to 9998.
// Nothing, and a log line "ERROR[AM_STD::uniquePath(<folder>,<name>)]: <reason>", when every
// candidate is taken ("too many files '<candidate for 9999>'"), the function is empty or the
// file system fails. Anything at a path, a dangling link too, makes it taken.
std::optional<std::filesystem::path> uniquePath(const std::filesystem::path& folder,
                                                const std::string& name,
                                                const CounterToName& counterToName,
                                                std::int32_t start);

// Means "no length limit" for makeUniqueNumberedPath.
inline constexpr std::size_t kNoNameLimit = static_cast<std::size_t>(-1);

// [any] A free path folder/<prefix><counter><extension>. A name ending in a blank and digits counts
// on from that number (keeping leading zeros: "Bass 007" gives "Bass 007", "Bass 008", ...);
// any other name gets a blank and counts from 2 ("Bass" gives "Bass 2", "Bass 3", ...). The
// extension is appended as given (with its dot). While a candidate name is maxNameBytes UTF-8
// bytes or longer, the prefix is cut from its end (at a character boundary) so that the name
// stays below the limit. Throws std::runtime_error when the counter and extension alone reach
// the limit or the counter runs past 2147483647; file-system errors pass through.
std::filesystem::path makeUniqueNumberedPath(const std::filesystem::path& folder,
                                             const std::string& name, std::size_t maxNameBytes,
                                             const std::string& extension);

// [any] folder/(name + extension), with a "." between them unless the extension starts with one.
// An empty extension gives the name followed by a lone ".".
std::filesystem::path withExtension(const std::filesystem::path& folder, const std::string& name,
                                    const std::string& extension);

// [any] False when the name contains any of  " % * / : < = > ? \ |
bool isValidFileName(std::string_view name);
// [any] A copy with each of those eleven characters replaced by a blank.
std::string sanitizeFileName(std::string_view name);
// [any] The name without the blanks, tabs, line and page breaks around it (empty when it has
// nothing else): the form a typed name is stored and compared in.
std::string trimmedName(std::string_view name);

// [any] The first element of a path and the rest: "/a/b" gives ("/", "a/b"), "x/y/z" gives
// ("x", "y/z"), "x" gives ("x", ""), "" gives ("", ""). A trailing "/" or "\" of a path longer
// than one character is dropped first.
std::pair<std::filesystem::path, std::filesystem::path> splitFirstPathComponent(
    const std::filesystem::path& path);

// ---- Folder trees -----------------------------------------------------------------------

// [any] Something stands at the path: a file, a folder or a link, a dangling one too. False
// also when the path cannot be examined.
bool somethingStandsAt(const std::filesystem::path& path);

// [any] Copies a file, link or folder tree to target. False when the source is missing or anything
// stands at target. Links are copied as links and never followed, so a link to a folder does
// not pull that folder in. Folders are all made first, then the files copied; a failure logs
// "Could not copy <source> to <target> - <reason>." and answers false, and what the call made at
// target is removed again (the source is never touched).
bool copyPathRecursive(const std::filesystem::path& source, const std::filesystem::path& target);

// [any] Moves a file, link or folder tree. Never replaces anything at the target: an existing
// target answers false. Across file systems it copies (copyPathRecursive) and then removes
// the source; when that removal fails the copy stays and the answer is false.
bool movePath(const std::filesystem::path& source, const std::filesystem::path& target);

// [any] Makes sure the path is a folder the owner may write: creates it with its parents when
// missing, fixes its owner permissions (makeWritable). False when something else stands
// there or it cannot be made ("Could not create dir at <path> - <reason>.").
bool ensureWritableDirectory(const std::filesystem::path& path);

// [any] Moves the path to the desktop's recycle bin (AM_Platform::recycleBin()). A failure logs
// "Error: SHFileOperation(FO_DELETE) returned <code (reason)>." and answers false.
bool moveToRecycleBin(const std::filesystem::path& path);

// [any, not the audio thread] Shows the path selected in the folder that holds it, in the file
// manager (AM_Platform::fileManager(); where the file manager cannot select, the folder opens).
// Logs "ERROR revealing file or folder '<path>': could not create item id list." for a path
// that does not exist and "ERROR revealing file or folder '<path>': error #<errno>." when the
// file manager cannot be started; answers false then.
bool revealInExplorer(const std::filesystem::path& path);

// [any] Whether two existing paths lie on the same file system (device). Nothing, and a log line
// "Error-pathsOnSameVolume: <reason>", when either cannot be examined.
std::optional<bool> pathsOnSameVolume(const std::filesystem::path& first,
                                      const std::filesystem::path& second);

// ---- Listing and ordering ---------------------------------------------------------------

// [any] The entries of the folder whose names do not start with ".", sorted with
// compareNamesLogically on their full paths (names equal in that order fall back to byte
// order, so the result does not depend on the folder's own order). Empty for a missing folder
// or a path that is no folder; a folder that cannot be read throws.
std::vector<std::filesystem::path> listVisibleEntriesSorted(const std::filesystem::path& folder);

// [any] The number of entries of the folder that are regular files (links followed) and whose names
// do not start with "."; 0 for a missing folder or a path that is no folder.
std::size_t countVisibleFiles(const std::filesystem::path& folder);

// [any] The order a user expects of names: runs of digits compare by their numeric value
// ("file2" < "file10"), letters compare without regard to case. Negative, zero or positive.
// Bytes that are not valid UTF-8 take part as distinct characters of their own instead of
// failing, so any name of the file system can be sorted.
int compareNamesLogically(std::string_view first, std::string_view second);
// [any] The key of a name in that order, for sorting many names: each name is decoded and
// case-folded once instead of on every comparison, and keys compare byte for byte (as
// std::string does). compareLogicalNameKeys on two keys gives what compareNamesLogically gives
// on their names.
std::string logicalNameKey(std::string_view name);
// [any] The same key appended to `key`: many names' keys in one buffer.
void appendLogicalNameKey(std::string_view name, std::string& key);
int compareLogicalNameKeys(std::string_view first, std::string_view second);
// [any] The same order for UTF-16 texts; an unpaired surrogate counts as a character of its own.
int compareWideNamesLogically(std::u16string_view first, std::u16string_view second);

// ---- Texts --------------------------------------------------------------------------------

// [any] Permission bits: owner read 0x100, write 0x80, execute 0x40; group 0x20, 0x10, 0x8; others
// 0x4, 0x2, 0x1; set-uid 0x800, set-gid 0x400, sticky 0x200; add 0x1000, remove 0x2000,
// symlink 0x4000; 0xFFFF unknown. The same values as std::filesystem::perms.
std::string permissionsText(std::uint32_t permissionBits);
std::string permissionsText(std::filesystem::perms permissions);

// [any] The text of a COM-style result code: the interface-specific text for facility 4, the
// usual text of the standard codes (S_OK, E_FAIL, E_INVALIDARG, E_OUTOFMEMORY, E_ACCESSDENIED,
// ...), and an empty text for any other code. Linux keeps no per-thread error object and no
// system message table for these codes.
std::string hresultToString(std::int32_t code);

}  // namespace AM_STD
