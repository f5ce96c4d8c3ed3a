#pragma once
// AM_MidiPrograms: the MIDI programs of each plug-in id, shared by the engines of that id. The
// first engine of an id builds them from the product's "MIDI Programs" folder (bank 0 its own
// preset files, bank n its n-th sub-folder); a MIDI program change then loads a program's value
// snapshot on the audio thread, without any file access.
//
//   AM_MidiPrograms::publish(id, std::move(list), folders);   // [host] replaces the old list
//   AM_MidiPrograms::Reader reader(id);                         // [audio] while it lives, the
//   if (const MidiProgramEntry* e = reader.find(bank, prog))    // list it saw stays alive
//
// A reader counts itself in a process-wide count of running program changes; publish and clear
// swap the list first and free the old one only once that count is 0, waiting on the count
// (blocked, not spinning).
//
// Also the text of the MIDI bank cache file "Midi.Bank.Cache.txt" (bankCacheText).
//
// Thread: publish, clear, bankFolders and bankCacheText [host]; Reader [audio] (lock-free: it
// never waits and never allocates). At most 32 plug-in ids hold programs.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// One program: a preset file of the folder. The snapshot is the parameter manager's compact
// value snapshot of that preset, followed by 4 zero bytes.
struct MidiProgramEntry {
  std::filesystem::path path;
  char name[64] = {};  // "bank:program name"
  std::int32_t bank = 0;
  std::int32_t program = 0;
  std::vector<std::uint8_t> snapshot;
  std::int32_t snapshotSize = 0;  // without the 4 spare bytes
};

class AM_MidiPrograms {
 public:
  static constexpr std::int32_t kSlots = 32;

  // [host] Stores the list and bank folders of the id (replacing and freeing the previous
  // ones). False when all 32 slots hold other ids (the list is dropped).
  static bool publish(std::uint32_t pluginId, std::vector<MidiProgramEntry> programs,
                      std::vector<std::filesystem::path> bankFolders);
  // [host] Frees the id's programs and bank folders (the last engine of the id is gone).
  static void clear(std::uint32_t pluginId);
  // [host] The bank folder list of the id (the visible entries of the "MIDI Programs" folder).
  static std::vector<std::filesystem::path> bankFolders(std::uint32_t pluginId);
  // [host] The number of programs of the id.
  static std::int32_t programCount(std::uint32_t pluginId);

  // [host] The cache text for a bank folder list: the header, "#Banks: up to date" and one
  // "Bank %d: %s (%d)" line per folder of the list (numbered from 0 among the folders) with its
  // count of visible files.
  static std::string bankCacheText(const std::vector<std::filesystem::path>& bankFolders);

  // [audio] A view of the id's list, valid while the reader lives.
  class Reader {
   public:
    explicit Reader(std::uint32_t pluginId);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // The first program of that bank and number, or null.
    const MidiProgramEntry* find(std::int32_t bank, std::int32_t program) const;

   private:
    const std::vector<MidiProgramEntry>* mList = nullptr;
  };
};
