#pragma once
// KeyWordMan: the keyword and symbol manager a script machine compiles against. It finds
// functions (the built-ins first, then the script's own functions), resolves object paths to
// accessors, and owns the accessors and functions made for the current preset text.
//
// The base knows no objects: getObjectAccessor and getObjectMethod answer none, callByPath
// fails, and the reader position and by-path access are left to the subclass. The parameter
// manager's subclass `ParamKeyWords` resolves paths to its modules and parameters; it inherits
// splitDottedName from here.
//
//   class ParamKeyWords : public KeyWordMan { ...getObjectAccessor(path) {
//       const int32_t n = splitDottedName(this, path);  ...pathWord(0)... } };
//
// Lifetime: the function list holds "main" from construction. Machines attach while they live;
// a machine that releases takes its own functions off the list (they point into its variables),
// and when the last attached machine releases, clear() deletes the accessor list and the whole
// function list, "main" included, so nothing outlives its preset text.
//
// Thread: the thread that reads the preset text; not synchronised.
#include <cstdint>

#include "ScriptOpcode.h"

class AMM_ObjectAccessor;
class AM_AudioObjectMethod;
struct ScriptVariable;

// A function of the script. The list is owned from its head: deleting a symbol deletes the
// symbols behind it.
struct AM_Symbol {
  static constexpr int kNameSize = 64;
  static constexpr int kMaxLetters = 16;  // result letter and at most 15 arguments

  AM_Symbol(const char* name, std::int32_t value);
  ~AM_Symbol();
  AM_Symbol(const AM_Symbol&) = delete;
  AM_Symbol& operator=(const AM_Symbol&) = delete;

  char name[kNameSize] = {};
  std::int32_t value = 0;                // index of the function's first instruction (0 for "main")
  std::int32_t letterCount = 0;          // signature letters, result included (0 for "main")
  char signature[kMaxLetters + 1] = {};  // "F"/"I"/"C" result, then "F"/"I" per argument
  ScriptVariable* arguments[kMaxLetters] = {};  // entry k (from 1): argument k's variable
  AM_Symbol* next = nullptr;
  const void* owner = nullptr;  // the machine that compiled it; none for "main"
};

// The answer of a function lookup, in the shape of a built-in row.
struct ScriptFunctionRecord {
  char name[32] = {};
  char signature[AM_Symbol::kMaxLetters + 1] = {};
  std::int32_t letterCount = 0;
  ScriptHandler handler = nullptr;
  const AM_Symbol* symbol = nullptr;  // the script function; none for a built-in
};

class KeyWordMan {
 public:
  static constexpr int kPathWords = 8;
  static constexpr int kPathWordSize = 32;  // 31 characters and a NUL

  KeyWordMan();
  virtual ~KeyWordMan();
  KeyWordMan(const KeyWordMan&) = delete;
  KeyWordMan& operator=(const KeyWordMan&) = delete;

  // Logs "searching function '%s'"; answers the first built-in row of that name, else the
  // newest script function of that name ("found Symbol '%s'"), else none ("Not found...
  // returning NULL"). The record stays valid until the next lookup.
  virtual const ScriptFunctionRecord* findFunction(const char* name);
  // The accessor of an object path, added to the accessor list, or none (compile error -68).
  virtual AMM_ObjectAccessor* getObjectAccessor(const char* path);
  // The method of an object path, added to the accessor list, or none (compile error -68).
  virtual AM_AudioObjectMethod* getObjectMethod(const char* path);
  // Pushes at the head of the accessor list (owned from then on).
  virtual void addAccessor(AMM_ObjectAccessor* accessor);
  // Pushes at the head of the function list (owned from then on).
  virtual void addFunction(AM_Symbol* symbol);
  // Deletes the accessor list and the function list and clears the context.
  virtual void clear();
  // The reader position of the preset text being read.
  virtual std::int32_t getReadPosition() = 0;
  virtual void setReadPosition(std::int32_t position) = 0;
  // Read or write a module or parameter value by its dotted path; false on failure.
  virtual bool readByPath(const char* path, float& result) = 0;
  virtual bool writeByPath(const char* path, float value) = 0;
  // Calls a module's data method by path with three values passed on unchanged; the base
  // answers false.
  virtual bool callByPath(const char* path, void* first, void* second, void* third);
  virtual void setContext(void* context);
  virtual void* getContext();

  // Splits the path at "." into the manager's path words and answers the number of words (one
  // more than the dots, at most 8). A ninth word logs "Eeeek, more than 7 dots in an Object.
  // That doesn't work here/n" and is written over the eighth. A word of 32 characters or more
  // is refused: the words are left empty, the failure is logged, and the answer is 0.
  static std::int32_t splitDottedName(KeyWordMan* manager, const char* path);
  // Word k of the last split ("" beyond the words).
  const char* pathWord(std::int32_t k) const;

  // Head of the function list (newest first) and of the accessor list.
  const AM_Symbol* functions() const { return mFunctions; }
  const AMM_ObjectAccessor* accessors() const { return mAccessors; }
  // Takes one symbol off the function list and deletes it.
  void removeFunction(AM_Symbol* symbol);

  // Machine bookkeeping (ScriptMachine only).
  void attachMachine();
  void detachMachine(const void* machine);

 protected:
  char mPathWords[kPathWords][kPathWordSize] = {};
  AMM_ObjectAccessor* mAccessors = nullptr;
  void* mContext = nullptr;
  AM_Symbol* mFunctions = nullptr;
  ScriptFunctionRecord mFunctionRecord;

 private:
  std::int32_t mMachines = 0;
};

// For a path word "Parameter" followed by a number ("Parameter12"): sets result to the number
// and answers true. For exactly "Parameter": sets 1 and answers false. Otherwise sets 0 and
// answers false. At most 63 characters are compared. The first argument is not used.
bool parseParameterKeyIndex(const void* unused, const char* word, std::int32_t& result);
