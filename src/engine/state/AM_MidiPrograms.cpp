/*
 * Keeps one MIDI program list per plug-in id in a fixed table of slots. Host calls use the table
 * under its lock, while a Reader reaches its list through atomics alone. Publish and clear swap
 * the list pointer under the lock, let the lock go, then block in retire until no Reader is
 * counted. A thread that holds a Reader must therefore not replace or clear a list: it would wait
 * for itself.
 */
#include "AM_MidiPrograms.h"

#include <mutex>

#include "AM_DebugLog.h"
#include "AM_FilesystemSupport.h"
#include "AM_Format.h"

namespace fs = std::filesystem;

namespace {

struct Slot {
  std::atomic<std::uint32_t> pluginId{0};  // 0: free
  std::atomic<const std::vector<MidiProgramEntry>*> programs{nullptr};
  std::vector<fs::path> folders;  // under the table's lock
};

struct ProgramTable {
  std::mutex lock;  // publish, clear and the folder lists; readers never take it
  Slot slots[AM_MidiPrograms::kSlots];
};

ProgramTable& programTable() {
  static auto* instance = new ProgramTable;  // lives to the end of the process: readers may be late
  return *instance;
}

// Program changes running now, in any engine.
std::atomic<std::int32_t> gRunning{0};

// Id 0 finds the first free slot, which is how publish claims one; the other callers rule 0 out
// first.
Slot* findSlot(std::uint32_t pluginId) {
  for (Slot& slot : programTable().slots)
    if (slot.pluginId.load(std::memory_order_acquire) == pluginId) return &slot;
  return nullptr;
}

// Frees a list that has been taken out of its slot once no program change can still read it.
void retire(const std::vector<MidiProgramEntry>* old) {
  if (!old) return;
  // Only the drop to 0 is notified: of two readers, the first to leave wakes nobody, the second
  // does.
  for (std::int32_t running = gRunning.load(); running != 0; running = gRunning.load())
    gRunning.wait(running);
  delete old;
}

}  // namespace

bool AM_MidiPrograms::publish(std::uint32_t pluginId, std::vector<MidiProgramEntry> programs,
                              std::vector<fs::path> bankFolders) {
  if (pluginId == 0) return false;
  auto* list = new std::vector<MidiProgramEntry>(std::move(programs));
  const std::vector<MidiProgramEntry>* old = nullptr;
  {
    std::lock_guard<std::mutex> guard(programTable().lock);
    Slot* slot = findSlot(pluginId);
    // An id published before still has its slot, even after clear, so a free one is taken only for
    // a new id.
    if (!slot) slot = findSlot(0);
    if (!slot) {
      AM_STD::debugPrintf("ERROR: no room for the MIDI programs of plug-in id %X", pluginId);
      delete list;
      return false;
    }
    slot->pluginId.store(pluginId, std::memory_order_release);
    slot->folders = std::move(bankFolders);
    old = slot->programs.exchange(list, std::memory_order_seq_cst);
  }
  // Done outside the lock, so that host calls for other ids are not held up while a program change
  // finishes.
  retire(old);
  return true;
}

void AM_MidiPrograms::clear(std::uint32_t pluginId) {
  if (pluginId == 0) return;
  const std::vector<MidiProgramEntry>* old = nullptr;
  {
    std::lock_guard<std::mutex> guard(programTable().lock);
    Slot* slot = findSlot(pluginId);
    if (!slot) return;
    slot->folders.clear();
    // The slot keeps its id; with null programs a Reader finds nothing and programCount gives 0.
    old = slot->programs.exchange(nullptr, std::memory_order_seq_cst);
  }
  retire(old);
}

std::vector<fs::path> AM_MidiPrograms::bankFolders(std::uint32_t pluginId) {
  std::lock_guard<std::mutex> guard(programTable().lock);
  Slot* slot = pluginId ? findSlot(pluginId) : nullptr;
  return slot ? slot->folders : std::vector<fs::path>{};
}

std::int32_t AM_MidiPrograms::programCount(std::uint32_t pluginId) {
  std::lock_guard<std::mutex> guard(programTable().lock);
  Slot* slot = pluginId ? findSlot(pluginId) : nullptr;
  // The held lock keeps publish and clear from swapping this list out, so it cannot be deleted
  // before its size is read.
  const auto* list = slot ? slot->programs.load() : nullptr;
  return list ? std::int32_t(list->size()) : 0;
}

std::string AM_MidiPrograms::bankCacheText(const std::vector<fs::path>& bankFolders) {
  std::string text = "// Cache file that speeds up loading of MIDI Banks\n\n\n";
  text += "#Banks: up to date\n";
  std::int32_t number = 0;
  for (const fs::path& entry : bankFolders) {
    std::error_code ec;
    // With ec passed a failed look-up does not throw; the entry is skipped and uses up no bank
    // number.
    if (!fs::is_directory(entry, ec)) continue;
    text += AM_STD::format("Bank %d: %s (%d)\n", number++, entry.filename().string().c_str(),
                           std::int32_t(AM_STD::countVisibleFiles(entry)));
  }
  return text;
}

AM_MidiPrograms::Reader::Reader(std::uint32_t pluginId) {
  // Counted before the list is looked at, so that a list swapped out after this point is not
  // freed while it is read.
  gRunning.fetch_add(1, std::memory_order_seq_cst);
  if (pluginId == 0) return;
  for (Slot& slot : programTable().slots) {
    if (slot.pluginId.load(std::memory_order_acquire) != pluginId) continue;
    // Sequentially consistent like the exchange and the count: either this load sees the new list,
    // or retire sees this reader counted and waits.
    mList = slot.programs.load(std::memory_order_seq_cst);
    return;
  }
}

AM_MidiPrograms::Reader::~Reader() {
  if (gRunning.fetch_sub(1, std::memory_order_seq_cst) == 1) gRunning.notify_all();
}

const MidiProgramEntry* AM_MidiPrograms::Reader::find(std::int32_t bank,
                                                      std::int32_t program) const {
  if (!mList) return nullptr;
  for (const MidiProgramEntry& entry : *mList)
    if (entry.bank == bank && entry.program == program) return &entry;
  return nullptr;
}
