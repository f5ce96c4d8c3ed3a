/*
 * Keeps the script's functions and accessors in two lists that are pushed at the head and owned
 * here. A function lookup copies its match into one shared record and a path split fills one
 * shared word table, so each call overwrites the answer before it. Attached machines are counted,
 * and the detach that brings the count to zero empties both lists. A node's destructor frees every
 * node behind it, so deleting the head frees a whole list, while a single node has to be unlinked
 * first.
 */
#include "KeyWordMan.h"

#include <cstring>

#include "AMM_ObjectAccessor.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "ScriptBuiltin.h"
#include "ScriptChain.h"

namespace {

// Cuts the text to size - 1 characters and always ends it with a NUL; null text gives an empty
// string. The size must be at least 1.
void copyText(char* target, std::size_t size, const char* text) {
  std::size_t n = 0;
  if (text)
    while (n + 1 < size && text[n] != '\0') {
      target[n] = text[n];
      ++n;
    }
  target[n] = '\0';
}

}  // namespace

AM_Symbol::AM_Symbol(const char* symbolName, std::int32_t firstInstruction)
    : value(firstInstruction) {
  copyText(name, sizeof name, symbolName);
}

// A long text can define many functions.
AM_Symbol::~AM_Symbol() { deleteChain(next); }

KeyWordMan::KeyWordMan() { mFunctions = new AM_Symbol("main", 0); }

KeyWordMan::~KeyWordMan() {
  delete mAccessors;
  delete mFunctions;
}

const ScriptFunctionRecord* KeyWordMan::findFunction(const char* name) {
  AM_STD::debugPrintf("searching function '%s'\n", name ? name : "");
  if (!name) return nullptr;
  mFunctionRecord = ScriptFunctionRecord();
  if (const ScriptBuiltin* row = findScriptBuiltin(name)) {
    copyText(mFunctionRecord.name, sizeof mFunctionRecord.name, row->name);
    copyText(mFunctionRecord.signature, sizeof mFunctionRecord.signature, row->signature);
    mFunctionRecord.letterCount = row->letterCount;
    mFunctionRecord.handler = row->handler;
    mFunctionRecord.symbol = nullptr;
    return &mFunctionRecord;
  }
  for (const AM_Symbol* s = mFunctions; s; s = s->next) {
    // Stored names are cut to 63 characters, so only that many are compared and a longer name
    // still finds its function.
    if (std::strncmp(s->name, name, AM_Symbol::kNameSize - 1) != 0) continue;
    AM_STD::debugPrintf("found Symbol '%s'\n", s->name);
    copyText(mFunctionRecord.name, sizeof mFunctionRecord.name, s->name);
    copyText(mFunctionRecord.signature, sizeof mFunctionRecord.signature, s->signature);
    mFunctionRecord.letterCount = s->letterCount;
    mFunctionRecord.handler = scriptCallHandler;
    mFunctionRecord.symbol = s;
    return &mFunctionRecord;
  }
  AM_STD::debugPrintf("Not found... returning NULL\n");
  return nullptr;
}

AMM_ObjectAccessor* KeyWordMan::getObjectAccessor(const char*) { return nullptr; }

AM_AudioObjectMethod* KeyWordMan::getObjectMethod(const char*) { return nullptr; }

// The accessor must not be on the list yet: pushing the current head again would link it to
// itself.
void KeyWordMan::addAccessor(AMM_ObjectAccessor* accessor) {
  if (!accessor) return;
  accessor->next = mAccessors;
  mAccessors = accessor;
}

void KeyWordMan::addFunction(AM_Symbol* symbol) {
  if (!symbol) return;
  symbol->next = mFunctions;
  mFunctions = symbol;
}

void KeyWordMan::clear() {
  delete mAccessors;
  // Nulled so that the destructor or another clear() does not delete the list twice.
  mAccessors = nullptr;
  delete mFunctions;
  mFunctions = nullptr;
  mContext = nullptr;
}

bool KeyWordMan::callByPath(const char*, void*, void*, void*) { return false; }

void KeyWordMan::setContext(void* context) { mContext = context; }

void* KeyWordMan::getContext() { return mContext; }

std::int32_t KeyWordMan::splitDottedName(KeyWordMan* manager, const char* path) {
  if (!manager) return 0;
  std::memset(manager->mPathWords, 0, sizeof manager->mPathWords);
  if (!path) return 0;
  std::int32_t word = 0;
  std::size_t length = 0;
  for (const char* p = path;; ++p) {
    if (*p == '.' || *p == '\0') {
      // After an overflow the eighth word still holds its old text, and this NUL cuts off what a
      // shorter new word leaves standing. "Module@.id" ends as "Module@" and "id", answer 2; an
      // empty path counts as one empty word.
      manager->mPathWords[word][length] = '\0';
      if (*p == '\0') break;
      if (word == kPathWords - 1) {
        AM_STD::debugPrintf("Eeeek, more than 7 dots in an Object. That doesn't work here/n");
      } else {
        ++word;
      }
      length = 0;
      continue;
    }
    if (length + 1 >= std::size_t(kPathWordSize)) {
      AM_STD::debugPrintf("ERROR: a word of the object path '%s' has more than %d characters\n",
                          path, kPathWordSize - 1);
      std::memset(manager->mPathWords, 0, sizeof manager->mPathWords);
      return 0;
    }
    manager->mPathWords[word][length++] = *p;
  }
  return word + 1;
}

const char* KeyWordMan::pathWord(std::int32_t k) const {
  return k >= 0 && k < kPathWords ? mPathWords[k] : "";
}

void KeyWordMan::removeFunction(AM_Symbol* symbol) {
  for (AM_Symbol** link = &mFunctions; *link; link = &(*link)->next) {
    if (*link != symbol) continue;
    *link = symbol->next;
    symbol->next = nullptr;
    delete symbol;
    return;
  }
}

void KeyWordMan::attachMachine() { ++mMachines; }

void KeyWordMan::detachMachine(const void* machine) {
  // A machine's functions refer to its variables: they must not survive it, even while an
  // outer machine (a state loaded from inside a script) still uses this manager.
  for (AM_Symbol** link = &mFunctions; *link;) {
    AM_Symbol* s = *link;
    // "main" has no owner, so without the second test a null machine would match and delete it.
    // After an unlink the link stays put, because it already points at the successor.
    if (s->owner == machine && machine) {
      *link = s->next;
      s->next = nullptr;
      delete s;
    } else {
      link = &s->next;
    }
  }
  if (mMachines > 0) --mMachines;
  if (mMachines == 0) clear();
}

bool parseParameterKeyIndex(const void*, const char* word, std::int32_t& result) {
  result = 0;
  if (!word) return false;
  if (std::strncmp(word, "Parameter", 63) == 0) {
    result = 1;
    return false;
  }
  if (std::strncmp(word, "Parameter", 9) != 0) return false;
  const char* rest = word + 9;
  const bool digit = rest[0] >= '0' && rest[0] <= '9';
  const bool negative = rest[0] == '-' && rest[1] >= '0' && rest[1] <= '9';
  // Only a digit, or a minus directly before one, is accepted, so "Parameters" and "Parameter 5"
  // answer false with result 0.
  if (!digit && !negative) return false;
  std::int32_t n = 0;
  AM_STD::sscanfArgs(rest, "%d", &n);
  result = n;
  return true;
}
