/*
 * Creates, finds, reports and frees the named variables of a script. A record carries a name, a
 * kind and a slot, while its value sits in the store of that kind, so a released record can still
 * be reported. Each record hangs on one list at a time, a bucket or the released list, both linked
 * through the same next field, and belongs to the table until clear(). Since create() leaves depth
 * at 0, a caller must set the depth of a scoped variable itself for releaseDepth() to match it.
 */
#include "ScriptVariable.h"

#include <cstring>

#include "AM_DebugLog.h"
#include "AM_MemoryRecord.h"

namespace {

void deleteList(ScriptVariable* v) {
  while (v) {
    // Read before the delete, since the link lives inside the record being freed.
    ScriptVariable* next = v->next;
    delete v;
    v = next;
  }
}

bool sameName(const ScriptVariable& v, std::string_view name) {
  // The size test comes first and keeps the compare and the terminator read inside v.name. The
  // terminator test stops "ab" from matching a variable called "abc".
  return name.size() < sizeof v.name && std::memcmp(v.name, name.data(), name.size()) == 0 &&
         v.name[name.size()] == '\0';
}

// Logs every element of an array variable (`format` takes the name, the index and the
// element), or that its block is missing.
template <class T>
void reportArray(const char* name, const T* block, std::int32_t count, const char* format) {
  if (!block) {
    AM_STD::debugPrintf("Aaargh! %s is NULL\n", name);
    return;
  }
  for (std::int32_t k = 0; k < count; ++k) AM_STD::debugPrintf(format, name, k, block[k]);
}

}  // namespace

ScriptVariableTable::ScriptVariableTable() = default;

ScriptVariableTable::~ScriptVariableTable() { clear(); }

ScriptVariable* ScriptVariableTable::create(std::string_view name, std::int32_t kind,
                                            std::int32_t count) {
  // The name is copied into a NUL-terminated buffer first: the log wants a C text.
  char text[ScriptVariable::kNameSize] = {};
  // The cut only serves the log: a name of 40 characters is shown as its first 31 and then refused
  // below.
  const std::size_t length = name.size() < sizeof text ? name.size() : sizeof text - 1;
  std::memcpy(text, name.data(), length);
  // Must precede the lookups below, because kind indexes both kKindNames and mCounters.
  if (kind < 0 || kind > ScriptVariable::kIntArray) {
    AM_STD::debugPrintf("ERROR can't create variable %s of type %d\n", text, kind);
    return nullptr;
  }
  if (name.empty() || name.size() >= sizeof text) {
    AM_STD::debugPrintf("ERROR can't create variable %s: a name has 1 to 31 characters\n", text);
    return nullptr;
  }
  // Named in kind order, for the log.
  static constexpr const char* kKindNames[] = {"float", "int", "float array", "int array"};
  const char* kindName = kKindNames[kind];
  const bool isArray = kind == ScriptVariable::kFloatArray || kind == ScriptVariable::kIntArray;
  // The counter moves on only at the end, so a creation that fails uses up no slot.
  const std::int32_t slot = mCounters[kind];
  if (slot >= (isArray ? kArrays : kScalars)) {
    AM_STD::debugPrintf("OUT OF MEMORY ERROR: can't create %s %s\n", kindName, text);
    return nullptr;
  }
  switch (kind) {
    case ScriptVariable::kFloat:
      mFloats[slot] = 0.0f;
      break;
    case ScriptVariable::kInt:
      mInts[slot] = 0;
      break;
    case ScriptVariable::kFloatArray:
    case ScriptVariable::kIntArray: {
      // The range test guards the size calculation: a negative count would turn into a huge
      // unsigned one. The largest block is 65536 * 4 = 262144 bytes.
      void* block = count < 1 || count > kMaxArrayElements
                        ? nullptr
                        : AM_TRACKED_ALLOC(std::uint64_t(count) * 4u);
      if (!block) {
        AM_STD::debugPrintf("OUT OF MEMORY ERROR: can't create %s %s[ %d ]\n", kindName, text,
                            count);
        return nullptr;
      }
      // All-zero bytes read as 0 in both element types, so one memset serves both kinds of array.
      std::memset(block, 0, std::size_t(count) * 4u);
      if (kind == ScriptVariable::kFloatArray) {
        mFloatArrays[slot] = static_cast<float*>(block);
        mFloatArrayCounts[slot] = count;
      } else {
        mIntArrays[slot] = static_cast<std::int32_t*>(block);
        mIntArrayCounts[slot] = count;
      }
      break;
    }
  }
  auto* v = new ScriptVariable;
  std::memcpy(v->name, text, sizeof text);
  v->slot = slot;
  v->kind = kind;
  v->count = isArray ? count : 0;
  v->depth = 0;
  // Lengths 1 to 31 map to buckets 0 to 30, so "speed" goes into bucket 4. Duplicates are not
  // refused: the newer record sits in front and hides the older one until it is released.
  ScriptVariable*& bucket = mBuckets[name.size() - 1];
  v->next = bucket;
  bucket = v;
  ++mCounters[kind];
  return v;
}

ScriptVariable* ScriptVariableTable::find(std::string_view name) const {
  if (name.empty() || name.size() > std::size_t(kBuckets)) return nullptr;
  for (ScriptVariable* v = mBuckets[name.size() - 1]; v; v = v->next)
    if (sameName(*v, name)) return v;
  return nullptr;
}

void ScriptVariableTable::releaseDepth(std::uint32_t depth) {
  for (ScriptVariable*& head : mBuckets) {
    // Stops at the first record of another depth, so inner scopes must be released before outer
    // ones. With depths 2, 2, 1 from the head, releasing 2 moves two records and leaves the third
    // visible. head is a reference, so the bucket itself advances.
    while (head && head->depth == depth) {
      ScriptVariable* v = head;
      head = v->next;
      v->next = mReleased;
      mReleased = v;
    }
  }
}

void ScriptVariableTable::reportVariable(const ScriptVariable& v) const {
  switch (v.kind) {
    case ScriptVariable::kFloat:
      AM_STD::debugPrintf("%s = %.2f\n", v.name, floatValue(v.slot));
      break;
    case ScriptVariable::kInt:
      AM_STD::debugPrintf("%s = %d\n", v.name, intValue(v.slot));
      break;
    case ScriptVariable::kFloatArray:
      reportArray(v.name, floatArray(v.slot), floatArrayCount(v.slot), "%s[ %d ] = %f\n");
      break;
    case ScriptVariable::kIntArray:
      reportArray(v.name, intArray(v.slot), intArrayCount(v.slot), "%s[ %d ] = %d\n");
      break;
  }
}

void ScriptVariableTable::report() const {
  for (const ScriptVariable* head : mBuckets)
    for (const ScriptVariable* v = head; v; v = v->next) reportVariable(*v);
  for (const ScriptVariable* v = mReleased; v; v = v->next) reportVariable(*v);
}

void ScriptVariableTable::clear() {
  for (ScriptVariable*& head : mBuckets) {
    deleteList(head);
    head = nullptr;
  }
  deleteList(mReleased);
  mReleased = nullptr;
  // Resetting the pointers lets clear() run again from the destructor without freeing a block
  // twice. The slot counters are left alone, so later variables continue with the next slots.
  for (std::int32_t k = 0; k < kArrays; ++k) {
    if (mFloatArrays[k]) AM_TRACKED_FREE(mFloatArrays[k]);
    if (mIntArrays[k]) AM_TRACKED_FREE(mIntArrays[k]);
    mFloatArrays[k] = nullptr;
    mIntArrays[k] = nullptr;
    mFloatArrayCounts[k] = 0;
    mIntArrayCounts[k] = 0;
  }
}

float ScriptVariableTable::floatValue(std::int32_t slot) const {
  return slot >= 0 && slot < kScalars ? mFloats[slot] : 0.0f;
}
std::int32_t ScriptVariableTable::intValue(std::int32_t slot) const {
  return slot >= 0 && slot < kScalars ? mInts[slot] : 0;
}
void ScriptVariableTable::setFloat(std::int32_t slot, float value) {
  if (slot >= 0 && slot < kScalars) mFloats[slot] = value;
}
void ScriptVariableTable::setInt(std::int32_t slot, std::int32_t value) {
  if (slot >= 0 && slot < kScalars) mInts[slot] = value;
}
// The block stays owned by the table and is valid until clear(); callers must check an index
// against floatArrayCount() themselves.
float* ScriptVariableTable::floatArray(std::int32_t slot) const {
  return slot >= 0 && slot < kArrays ? mFloatArrays[slot] : nullptr;
}
std::int32_t ScriptVariableTable::floatArrayCount(std::int32_t slot) const {
  return slot >= 0 && slot < kArrays ? mFloatArrayCounts[slot] : 0;
}
std::int32_t* ScriptVariableTable::intArray(std::int32_t slot) const {
  return slot >= 0 && slot < kArrays ? mIntArrays[slot] : nullptr;
}
std::int32_t ScriptVariableTable::intArrayCount(std::int32_t slot) const {
  return slot >= 0 && slot < kArrays ? mIntArrayCounts[slot] : 0;
}
