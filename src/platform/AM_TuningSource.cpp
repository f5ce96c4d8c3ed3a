/*
 * Finds the frequency of a MIDI note from the tuning tables of a shared library, from equal
 * temperament or from tables a test has filled. The first use of the default source tries the
 * standard locations in order and settles on the first library that opens, or on equal
 * temperament. The table-based sources choose a channel's own table or the common one, then fall
 * back to equal temperament for a note or entry they cannot use. Their noteFrequency does not ask
 * whether a master is connected: callers test hasMaster first.
 */
#include "AM_TuningSource.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <system_error>

#include "AM_ServiceSlot.h"

namespace AM_Platform {

namespace {

// The finite test rejects infinity and NaN, the second test zero and negative values.
bool usableFrequency(double hz) { return std::isfinite(hz) && hz > 0.0; }

bool validNote(std::int32_t note) { return note >= 0 && note < 128; }

bool validChannel(std::int32_t channel) { return channel >= 0 && channel < 16; }

// The library's symbols are functions; dlsym answers them as data pointers.
template <class Fn>
Fn symbol(void* handle, const char* name) {
  // A missing symbol gives a null address and so a null function pointer, which open() and
  // supportsMultiChannel() test for.
  void* address = ::dlsym(handle, name);
  Fn fn = nullptr;
  static_assert(sizeof(fn) == sizeof(address));
  std::memcpy(&fn, &address, sizeof fn);
  return fn;
}

TuningSource& defaultSource() {
  // Looked for once per process; never destroyed, so that engines torn down at exit still
  // find it.
  static TuningSource* source = []() -> TuningSource* {
    for (const auto& file : MtsLibraryTuning::standardLocations()) {
      if (auto library = MtsLibraryTuning::open(file)) return library.release();
    }
    return new EqualTemperamentTuning;
  }();
  return *source;
}

ServiceSlot<TuningSource, &defaultSource> gTuningSource;

}  // namespace

double equalTemperedFrequency(std::int32_t note) {
  // Note 81 is 12 steps above 69, so the exponent is 1 and the result 880 Hz; note 57 gives -1 and
  // 220 Hz. Nothing is indexed here, so notes outside 0 to 127 work too.
  return 440.0 * std::exp2((double(note) - 69.0) / 12.0);
}

double EqualTemperamentTuning::noteFrequency(std::int32_t note, std::int32_t channel) {
  (void)channel;
  return equalTemperedFrequency(note);
}

// --- the MTS-ESP library ------------------------------------------------------------------

std::vector<std::filesystem::path> MtsLibraryTuning::standardLocations() {
  std::vector<std::filesystem::path> places = {"/usr/local/lib/libMTS.so", "/usr/lib/libMTS.so",
                                               "/usr/lib64/libMTS.so"};
#if defined(__x86_64__)
  places.emplace_back("/usr/lib/x86_64-linux-gnu/libMTS.so");
#elif defined(__aarch64__)
  places.emplace_back("/usr/lib/aarch64-linux-gnu/libMTS.so");
#endif
  return places;
}

std::unique_ptr<MtsLibraryTuning> MtsLibraryTuning::open(const std::filesystem::path& file) {
  // A relative name would make the loader search its paths, which the environment can steer.
  if (!file.is_absolute()) return nullptr;
  std::error_code error;
  // The overload with an error code reports a missing or unreadable path as false instead of
  // throwing.
  if (!std::filesystem::is_regular_file(file, error)) return nullptr;
  // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the open and
  // not a later call; RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded
  // afterwards.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  std::unique_ptr<MtsLibraryTuning> library(new MtsLibraryTuning);
  // The object owns the handle from here on, before any symbol is checked, so that an early return
  // releases it.
  library->mHandle = handle;
  library->mRegister = symbol<VoidFn>(handle, "MTS_RegisterClient");
  library->mDeregister = symbol<VoidFn>(handle, "MTS_DeregisterClient");
  library->mHasMaster = symbol<BoolFn>(handle, "MTS_HasMaster");
  library->mTable = symbol<TableFn>(handle, "MTS_GetTuningTable");
  library->mMultiChannelTable = symbol<ChannelTableFn>(handle, "MTS_GetMultiChannelTuningTable");
  library->mUseMultiChannel = symbol<ChannelBoolFn>(handle, "MTS_UseMultiChannelTuning");
  // The two multichannel functions are left out of this test: without either of them noteFrequency
  // uses the common table.
  if (!library->mRegister || !library->mDeregister || !library->mHasMaster || !library->mTable)
    return nullptr;  // the destructor closes the handle
  return library;
}

MtsLibraryTuning::~MtsLibraryTuning() {
  if (mHandle) ::dlclose(mHandle);
}

bool MtsLibraryTuning::registerClient() {
  mRegister();
  return true;
}

void MtsLibraryTuning::deregisterClient() { mDeregister(); }

bool MtsLibraryTuning::hasMaster() { return mHasMaster(); }

double MtsLibraryTuning::noteFrequency(std::int32_t note, std::int32_t channel) {
  // The tables are indexed by note, so one outside 0 to 127 must leave before any table is read.
  if (!validNote(note)) return equalTemperedFrequency(note);
  const double* table = nullptr;
  // The order matters: mUseMultiChannel may be null and is called only after
  // supportsMultiChannel() has found it. Channel -1 fails the first test and goes to the common
  // table.
  if (validChannel(channel) && supportsMultiChannel() && mUseMultiChannel(char(channel)))
    table = mMultiChannelTable(char(channel));
  // Also reached when the library answers null for the channel's table.
  if (!table) table = mTable();
  if (!table || !usableFrequency(table[note])) return equalTemperedFrequency(note);
  return table[note];
}

// --- the fake -------------------------------------------------------------------------------

FakeTuningSource::FakeTuningSource() {
  for (std::int32_t n = 0; n < 128; ++n) {
    mTable[n] = equalTemperedFrequency(n);
    for (auto& channel : mChannelTables) channel[n] = mTable[n];
  }
}

bool FakeTuningSource::registerClient() {
  mClients.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

void FakeTuningSource::deregisterClient() { mClients.fetch_sub(1, std::memory_order_acq_rel); }

double FakeTuningSource::noteFrequency(std::int32_t note, std::int32_t channel) {
  if (!validNote(note)) return equalTemperedFrequency(note);
  // A channel's table counts only while multichannel tuning is on and that channel is switched to
  // it; the channel check comes first because it guards the index into mUseChannel.
  const double hz = validChannel(channel) && mMultiChannel && mUseChannel[channel]
                        ? mChannelTables[channel][note]
                        : mTable[note];
  return usableFrequency(hz) ? hz : equalTemperedFrequency(note);
}

// Fills the common table alone; channel tables keep their values. With 432, note 69 becomes 432 Hz
// and note 57, an octave lower, 216 Hz.
void FakeTuningSource::setReference(double hzAtNote69) {
  for (std::int32_t n = 0; n < 128; ++n)
    mTable[n] = hzAtNote69 * std::exp2((double(n) - 69.0) / 12.0);
}

// The frequency is stored unchecked; after a 0 or NaN here, noteFrequency answers the equally
// tempered value.
void FakeTuningSource::setNoteFrequency(std::int32_t note, double hz) {
  if (validNote(note)) mTable[note] = hz;
}

// The entry is heard only once useChannelTable has switched the channel to its own table.
void FakeTuningSource::setChannelNoteFrequency(std::int32_t channel, std::int32_t note, double hz) {
  if (validChannel(channel) && validNote(note)) mChannelTables[channel][note] = hz;
}

void FakeTuningSource::useChannelTable(std::int32_t channel, bool on) {
  if (validChannel(channel)) mUseChannel[channel] = on;
}

// --- the service in use ---------------------------------------------------------------------

TuningSource& tuningSource() { return gTuningSource.get(); }

void installTuningSource(TuningSource* source) { gTuningSource.install(source); }

}  // namespace AM_Platform
