#pragma once
// The parameters of one plug-in instance, by position (the order they were added in) and by id.
// Owns them. The plug-in fills it during its EffectInit; afterwards the set is fixed, so
// look-ups from any thread need no lock.
//
// Thread: AddParameter, SetAutomationSink and RemoveAll [host] while no other thread uses the
// manager; look-ups [any].
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "AAX_CParameter.h"

class AAX_ParameterManager {
 public:
  // Takes the parameter; a null one or one whose id is taken already is refused (and deleted).
  bool AddParameter(AAX_IParameter* parameter);
  std::int32_t NumParameters() const { return std::int32_t(mByPosition.size()); }
  // Null outside 0 .. NumParameters() - 1.
  AAX_IParameter* GetParameter(std::int32_t position) const;
  // Null for an unknown id.
  AAX_IParameter* GetParameterByID(const char* id) const;
  // The host's automation listener for every parameter (null: nobody listens).
  void SetAutomationSink(AAX_AutomationSink* sink);
  void RemoveAll();

 private:
  std::vector<std::unique_ptr<AAX_IParameter>> mByPosition;
  std::unordered_map<std::string, AAX_IParameter*> mById;
  AAX_AutomationSink* mSink = nullptr;
};
