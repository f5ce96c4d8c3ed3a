#pragma once
// ParamKeyWords: the keyword manager the scripts of preset texts compile against. The parameter
// manager owns one (made with it) and every script machine of its engine uses it:
//
//   ScriptMachine machine(paraMan->keyWords());   // per preset text
//   machine.compileAndRun("Osc[2].Detune = Osc1.Detune.max / 2;", line);
//
// It resolves object paths to the engine's modules and parameters once, when the path compiles,
// and answers the accessors of AMM_ObjectProperty.h or a module's AM_ModuleMethod; it keeps them
// in its accessor list until the preset text has been read (the last machine's release clears
// the list). Module names are display names ("Current" and "Selected" name the manager's
// current and selected module); parameters are found by long name inside their module; both
// compare exactly first and then ignoring blanks and underscores.
//
// Paths as the compiler passes them: words separated by "."; a word that carried an index
// («Osc[k]») ends in "@" ("Osc@.Detune"). What resolves:
//   Global.numModules | Global.numParameters | Global.Parameter@[.property]
//   M.id | M.active | M.numParameters                  (M: a module, «Osc[k]» or «Module[k]»)
//   M.Parameter@[.property]
//   M.P[.property]  with P a parameter («Detune») or numbered parameters («Gain[k]»: Gain1 ...)
//   M.P.S[.property] with S a sub-parameter: the records "P S", "P1 S", "P S1", "P1 S1" ...
//   M.method(...)   a method the module offers (AM_AudioObject::createMethod)
// Anything else resolves to nothing, which the compiler reports as an unknown object.
//
// readByPath, writeByPath and callByPath reach a value, or a module's chunk handling, by a path
// text directly (no index words); their errors go to the debug log.
//
// Thread: the thread that reads the preset text; not synchronised.
#include <cstdint>

#include "AMM_ObjectProperty.h"
#include "KeyWordMan.h"

class AM_AudioObject;
class AM_ParaMan;

class ParamKeyWords final : public KeyWordMan {
 public:
  static constexpr std::int32_t kMaxNumbered = 255;  // names searched in a numbered run

  explicit ParamKeyWords(AM_ParaMan& owner);

  AMM_ObjectAccessor* getObjectAccessor(const char* path) override;
  AM_AudioObjectMethod* getObjectMethod(const char* path) override;
  // The parameter manager's reader position.
  std::int32_t getReadPosition() override;
  void setReadPosition(std::int32_t position) override;
  // «Module.Parameter[.word]», «Module.id», «Module.NumParameters», «Modulator.count»,
  // «Modulator.<source name>»; an unknown module or parameter reads 1 and succeeds.
  bool readByPath(const char* path, float& result) override;
  // Sets a parameter's value («Module.Parameter»), or hands a chunk parameter's path to its
  // module («Module.Chunk.word»); unknown names succeed without effect.
  bool writeByPath(const char* path, float value) override;
  // Hands the three values to the module owning the chunk parameter «Module.Chunk.word».
  bool callByPath(const char* path, void* first, void* second, void* third) override;

  AM_ParaMan& owner() const { return mOwner; }

 private:
  struct Run;

  AMM_ObjectAccessor* globalAccessor(std::int32_t words);
  AMM_ObjectAccessor* parameterAccessor(std::int32_t words, const AM_PathModules& modules);
  bool findModules(const char* word, AM_PathModules& modules);
  // The modules a path's first word names: "Name@" the numbered array Name1, Name2, ...,
  // otherwise the one module of that name. False when there is none.
  bool pathModules(const char* word, AM_PathModules& modules);
  // Numbered names "<prefix><i><suffix>" for i from 1 in the first module.
  Run findRun(std::int32_t module, const char* prefix, const char* suffix);
  std::int32_t findByName(std::int32_t module, const char* name);
  AM_AudioObject* moduleObject(std::int32_t moduleIndex) const;
  // The parameter of a by-path word: "Parameter<N>" the table entry N, otherwise by name.
  // Answers -1 when not found and -2 for "Parameter0".
  std::int32_t pathParameter(std::int32_t module, const char* word);
  void clearWritten(std::int32_t index);
  void wordPointers(const char* words[kPathWords]) const;

  AM_ParaMan& mOwner;
};
