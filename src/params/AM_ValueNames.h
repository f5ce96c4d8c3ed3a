#pragma once
// Value-name lists: the names that integer parameters show and store instead of their numbers.
//
// A list is an array of 32-byte entries, each a NUL-terminated text of at most 31 characters; a
// parameter's value v names entry v - minValue. The tempo-division lists below are shared by the
// rate and length parameters of several modules and by the core's swing base; the MIDI
// controller list names the core's "Control A" and "Control B" values.
//
// ValueNameView reads any such list, and also the modulation-source entries (32-byte records
// whose name comes first), without copying:
//   ValueNameView names(TempoSyncNames);
//   const char* text = names.nameForValue(info.minValue, value);   // null outside the list
//
// Thread: the tempo lists are constant from load on: [any]. The controller list is built on
// first use under a lock and read under it: [any], never from the audio thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ValueName {
  char text[32];
};
static_assert(sizeof(ValueName) == 32);

// A read-only view of a list of names that sit at the start of fixed-size entries.
class ValueNameView {
 public:
  ValueNameView() = default;
  ValueNameView(const char* first, std::size_t stride, std::int32_t count)
      : mFirst(first), mStride(stride), mCount(count < 0 ? 0 : count) {}
  template <std::size_t N>
  ValueNameView(const ValueName (&list)[N])  // NOLINT: lists convert implicitly
      : ValueNameView(list[0].text, sizeof(ValueName), std::int32_t(N)) {}
  explicit ValueNameView(const std::vector<ValueName>& list)
      : ValueNameView(list.empty() ? nullptr : list[0].text, sizeof(ValueName),
                      std::int32_t(list.size())) {}

  std::int32_t count() const { return mCount; }
  // The name at a position, or null outside 0 .. count - 1.
  const char* name(std::int32_t position) const {
    if (position < 0 || position >= mCount || !mFirst) return nullptr;
    return mFirst + std::size_t(position) * mStride;
  }
  // The name of a value of a parameter whose range starts at minValue (the whole part of
  // value - minValue), or null when the value has no name.
  const char* nameForValue(float minValue, float value) const;

 private:
  const char* mFirst = nullptr;
  std::size_t mStride = sizeof(ValueName);
  std::int32_t mCount = 0;
};

// Tempo divisions and bar counts, built before any other code runs and never changed.
extern const ValueName TempoSyncNames[24];
extern const ValueName TempoSyncNamesAscending[24];
extern const ValueName TempoSyncNamesDescending[24];
extern const ValueName TempoSyncNamesWithSeconds[27];
extern const ValueName BarCountNames[33];
extern const ValueName BarCountNamesGateFree[34];

// One entry of the process-wide MIDI controller list.
struct MidiCcName {
  std::int32_t number;  // controller number, 1 to 119
  std::string text;     // "CC 1 Mod Wheel", "CC 3", ...
};

// [any] Fills the process-wide controller list with its 119 entries when it is empty; does
// nothing when it holds entries already. Registers destroyMidiCcNames to run at exit.
void buildMidiCcNames();
// [any] Builds the list when needed and appends one 32-byte entry per controller (texts cut to
// 31 characters) to an emptied list.
void makeMidiCcValueNames(std::vector<ValueName>& list);
// [any] Empties the process-wide list.
void destroyMidiCcNames();
// [any] A copy of the process-wide list as it is now (empty before buildMidiCcNames).
std::vector<MidiCcName> midiCcNames();

// Fills an entry from a text, cut to 31 characters.
ValueName makeValueName(const char* text);
