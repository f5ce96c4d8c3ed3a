#pragma once
// PresetAdapter: converts the preset texts of a sibling product while the preset/state reader
// reads them.
//
// The product registers one adapter per foreign product name with its engine
// (AM_AudioMan::addPresetAdapter). When a text names another product after "#AM=", the reader
// asks the engine for the adapter of that name and then calls, in this order: begin, setVersion
// for each "#Vers" line, mapsModuleNames for each module line ("#cm"), mapParameterName for each
// parameter line of a module whose names need converting, and finish after the last line.
// usesDefaults tells whether parameters the text does not mention go to their defaults.
//
// The engine does not own its adapters; they must outlive it.
//
// Thread: called on the thread that reads the state (host or editor thread).
#include <cstdint>

class PresetAdapter {
 public:
  // name: the foreign product's name as it stands after "#AM=" (at most 31 characters kept).
  explicit PresetAdapter(const char* name);
  virtual ~PresetAdapter() = default;

  // Whether the parameter names of the module line that follows need converting.
  virtual bool mapsModuleNames(const char* moduleName) = 0;
  // This product's name of a foreign parameter name. The text stays valid until the next call;
  // answering the given name keeps it.
  virtual const char* mapParameterName(const char* name) = 0;
  virtual void finish() = 0;
  // Whether parameters the text leaves out go to their defaults.
  virtual bool usesDefaults() = 0;
  virtual void begin() = 0;
  // The "#Vers" value of the text being read.
  virtual void setVersion(std::int32_t version) = 0;

  const char* name() const { return mName; }

 private:
  char mName[32] = {};
};
