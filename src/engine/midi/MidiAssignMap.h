#pragma once
// MidiAssignMap: the MIDI controller assigns of one product — which controller on which channel
// moves which parameter, and how — with an optional layout of named pages between which
// controllers can switch. The audio preferences own one map per product; MIDI learn and the
// editor's assign messages change it, and it lives on disk in the Support folder as
// "com.<maker>.<plug-in>.midiassign.txt":
//
//   // Global MidiCC Map
//   <two empty lines>
//   Page1:Main, 0, 2, 0, 0
//   1:74=ENV1:Atk, normal, 0, Continuous7bit, No //Env1:Attack
//   0:1=none, fine, 0, Encoder64, Yes //no parameter
//
// Reading accepts any line order and ignores what follows "//" on an assign line; assigns that
// name an unknown module or parameter are dropped. A line with a number its field cannot hold (a
// channel outside 0 to 16, a controller, page, page id or neighbour outside 0 to 255) is refused
// and logged ("Error: number out of range in MIDI assign line: '<line>'"), never wrapped into
// another number; controllers 128 to 255 give assigns without parameter.
//
//   MidiAssignMap map;
//   map.readFile(*makeMidiAssignFilePath("Qorv", "Trommelux", "Trommelux"), engine);
//   map.appendAssign(assign);
//   map.writeFile(path, engine);
//
// Concurrency: the map's own lock (mutex()) guards its assigns and pages; every member below
// takes it for a short copy only, never across file I/O or logging. The audio thread's
// controller handling never waits for it: it only tries it, and keeps a controller for its next
// block when another thread holds it. One process-wide file lock serialises every read and write
// of MIDI-assign files (lock order: file lock, then map lock; never call readFile or writeFile
// while holding mutex()). A write takes a snapshot of the map under its lock and replaces the
// file whole, so no reader sees a torn file. The count of completed writes has a lock of its own.
//
// Units: channel is MIDI channel + 1 (0 = any), controller 0 to 127, parameter a global index.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "AM_IParameterProvider.h"
#include "AM_ValueNames.h"

struct MidiAssign {
  std::uint8_t channel = 0;         // MIDI channel + 1 (1 to 16); 0 = any channel
  std::uint8_t controller = 0;      // 0 to 127
  std::int32_t parameter = 0;       // global parameter index; -1 = none
  std::uint8_t valueMode = 0;       // index into MidiValueModeNames
  std::uint8_t page = 0;            // page id; 0 = no page
  std::int32_t accumulator = 0;     // run-time remainder of relative controllers; not stored
  std::uint8_t controllerMode = 0;  // index into ControllerModeNames
  std::uint8_t stored[2] = {};      // 1 for every assign read from text
  std::uint8_t pageOnly = 0;        // 1: acts only while its page is current ("Yes")
};

struct MidiAssignPage {
  char name[24] = {};  // at most 23 characters
  std::uint8_t id = 0;
  std::uint8_t neighbours[4] = {};  // left, right and two more page ids
};

// How an assign moves its parameter, by value mode: "none", "normal", "integer", "fine",
// "octaves", "semitone", "selected", "fineSelected".
inline constexpr std::int32_t kMidiValueModeCount = 8;
extern const ValueName MidiValueModeNames[kMidiValueModeCount];

// [any] The Support folder (created when missing) joined with
// "com.<maker>.<plug-in>.midiassign.txt"; nothing when the folder service gives no folder.
std::optional<std::filesystem::path> makeMidiAssignFilePath(const char* makerName,
                                                            const char* productName,
                                                            const char* pluginName);

class MidiAssignMap {
 public:
  static constexpr std::int32_t kAssignCapacity = 1024;
  static constexpr std::int32_t kMaxAssigns = 1023;
  static constexpr std::int32_t kPageCapacity = 128;
  static constexpr std::int32_t kMaxPages = 127;

  // Zeroed arrays, no assigns, no pages, header not built.
  MidiAssignMap();
  ~MidiAssignMap();
  MidiAssignMap(const MidiAssignMap&) = delete;
  MidiAssignMap& operator=(const MidiAssignMap&) = delete;

  // [any] Reads the file into the map (parseText); false, with "No midiassign-file" logged,
  // when it is missing or empty. Takes the file lock.
  bool readFile(const std::filesystem::path& path, AM_IParameterProvider* provider);
  // [any] Replaces the assigns (and the pages named by page lines) with those of a
  // NUL-terminated text. At most 1023 assigns: further assign lines are refused with a log line.
  // Always true.
  bool parseText(const char* text, AM_IParameterProvider* provider);
  // [any] Writes the map's pages and assigns, replacing the file whole; false (logged) when no
  // provider is given or the file cannot be written, the old file then stays. Takes the file
  // lock, and the map lock for the snapshot only.
  bool writeFile(const std::filesystem::path& path, AM_IParameterProvider* provider);

  // [any] Reads one assign line into the assign; false for a line that is no assign (logged
  // unless it is empty or a comment) and for one naming an unknown module or parameter (silent).
  static bool parseLine(const char* line, MidiAssign* assign, AM_IParameterProvider* provider);
  // [any] The assign's line of the file, with its line feed, into target (room: size bytes);
  // answers its length. An assign whose parameter the provider does not know is written in the
  // form without parameter (logged).
  static std::int32_t formatAssignLine(char* target, std::size_t size, const MidiAssign& assign,
                                       AM_IParameterProvider* provider);

  // [any] Completed MIDI-assign file writes in this process.
  static std::int32_t writeCount();

  // [any] Each takes the map lock.
  std::int32_t assignCount() const;
  std::optional<MidiAssign> assignAt(std::int32_t index) const;
  // Appends; false when the map holds 1023 assigns already.
  bool appendAssign(const MidiAssign& assign);
  // Replaces the assign at an index; false when the index is not below the count.
  bool replaceAssign(std::int32_t index, const MidiAssign& assign);
  // Removes the assign at an index (later ones move down); false when there is none.
  bool removeAssignAt(std::int32_t index);
  // Removes the assign (an element of this map, or the first equal in channel, controller,
  // parameter and page).
  void removeAssign(const MidiAssign* assign);
  // Removes every assign of the parameter.
  void removeAssignsOfParameter(std::int32_t parameter);
  // No assigns any more (the pages stay).
  void clearAssigns();
  std::int32_t pageCount() const;
  std::optional<MidiAssignPage> pageAt(std::int32_t index) const;

  // The map's own lock, and the raw arrays for a caller that holds it (the engine's controller
  // handling reads the assigns and keeps each one's accumulator).
  std::mutex& mutex() const { return mLock; }
  MidiAssign* assignsLocked() { return mAssigns; }
  std::int32_t assignCountLocked() const { return mAssignCount; }
  const MidiAssignPage* pagesLocked() const { return mPages; }
  std::int32_t pageCountLocked() const { return mPageCount; }
  // Appends; false when the map holds 1023 assigns already.
  bool appendAssignLocked(const MidiAssign& assign);

  // The header text ("// Global MidiCC Map" and two empty lines); empty until a file was read
  // or written.
  std::string header() const;

 private:
  // Callers hold the file lock.
  void buildHeader();
  // Callers hold mLock.
  void removeAtLocked(std::int32_t index);
  // A copy of the table's entry, taken under mLock (the count is read under it too); nothing
  // out of range.
  template <class Entry>
  std::optional<Entry> entryAt(Entry* const& table, const std::int32_t& count,
                               std::int32_t index) const {
    std::lock_guard<std::mutex> guard(mLock);
    if (index < 0 || index >= count) return std::nullopt;
    return table[index];
  }

  mutable std::mutex mLock;
  MidiAssign* mAssigns = nullptr;  // tracked, kAssignCapacity
  std::int32_t mAssignCount = 0;
  MidiAssignPage* mPages = nullptr;  // tracked, kPageCapacity
  std::int32_t mPageCount = 0;
  char mHeader[128] = {};
  std::int32_t mHeaderLength = 0;
};
