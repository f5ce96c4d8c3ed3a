#pragma once
// ScriptVariable and ScriptVariableTable: the named variables of a script machine and the
// stores that hold their values.
//
// Variables live as long as their machine, that is for one preset text: 256 float and 256 int
// scalars, 16 float arrays and 16 int arrays. Slots are handed out in order and never again, so
// a preset text can create at most that many variables of each kind in all its sections
// together, even when earlier ones were released.
//
// Names are found through 31 buckets, bucket n holding the names of n+1 characters, newest
// first. Leaving a scope moves the variables declared in it to the released list: they are no
// longer found by name, but their values stay and appear in the report at the end of the text.
//
// Units: element counts are elements of 4 bytes; an array holds at most kMaxArrayElements.
// Thread: owned by its ScriptMachine, used only on the thread that reads the preset text.
#include <cstdint>
#include <string_view>

struct ScriptVariable {
  static constexpr int kNameSize = 32;  // 1 to 31 characters and a NUL

  char name[kNameSize] = {};
  std::int32_t slot = 0;    // in the store of its kind
  std::int32_t kind = 0;    // kFloat, kInt, kFloatArray, kIntArray
  std::int32_t count = 0;   // array length; 0 for a scalar
  std::uint32_t depth = 0;  // scope depth of its declaration (0 at a section's top level)
  ScriptVariable* next = nullptr;

  static constexpr std::int32_t kFloat = 0;
  static constexpr std::int32_t kInt = 1;
  static constexpr std::int32_t kFloatArray = 2;
  static constexpr std::int32_t kIntArray = 3;
  bool isArray() const { return kind == kFloatArray || kind == kIntArray; }
};

class ScriptVariableTable {
 public:
  static constexpr int kBuckets = 31;
  static constexpr std::int32_t kScalars = 256;
  static constexpr std::int32_t kArrays = 16;
  // A larger array would let one downloaded preset claim any amount of memory.
  static constexpr std::int32_t kMaxArrayElements = 65536;

  ScriptVariableTable();
  ~ScriptVariableTable();
  ScriptVariableTable(const ScriptVariableTable&) = delete;
  ScriptVariableTable& operator=(const ScriptVariableTable&) = delete;

  // Creates a variable of kind 0 to 3 (count: the element count of an array, 1 or more), set to
  // 0, at depth 0, at the head of its bucket. Answers null after logging why: a kind above 3
  // ("ERROR can't create variable %s of type %d"), a full store ("OUT OF MEMORY ERROR: can't
  // create float %s" and the like), an element block that cannot be had ("OUT OF MEMORY ERROR:
  // can't create float array %s[ %d ]"), or a name that is empty or longer than 31 characters.
  ScriptVariable* create(std::string_view name, std::int32_t kind, std::int32_t count);
  // The visible variable of that name, or null.
  ScriptVariable* find(std::string_view name) const;
  // Moves every bucket's head variables of that depth to the released list.
  void releaseDepth(std::uint32_t depth);
  // Logs every variable of the buckets, then of the released list.
  void report() const;
  // Frees every record and element block.
  void clear();

  // Stores. Slots come from variables; out-of-range slots read 0 and write nothing.
  float floatValue(std::int32_t slot) const;
  std::int32_t intValue(std::int32_t slot) const;
  void setFloat(std::int32_t slot, float value);
  void setInt(std::int32_t slot, std::int32_t value);
  // Element block and count of an array slot (null and 0 for an unused slot).
  float* floatArray(std::int32_t slot) const;
  std::int32_t floatArrayCount(std::int32_t slot) const;
  std::int32_t* intArray(std::int32_t slot) const;
  std::int32_t intArrayCount(std::int32_t slot) const;

 private:
  void reportVariable(const ScriptVariable& variable) const;

  ScriptVariable* mBuckets[kBuckets] = {};
  ScriptVariable* mReleased = nullptr;
  float mFloats[kScalars] = {};
  std::int32_t mInts[kScalars] = {};
  float* mFloatArrays[kArrays] = {};
  std::int32_t mFloatArrayCounts[kArrays] = {};
  std::int32_t* mIntArrays[kArrays] = {};
  std::int32_t mIntArrayCounts[kArrays] = {};
  std::int32_t mCounters[4] = {};  // slots handed out, per kind
};
