/*
 * Keeps one parameter set in two views: the position list owns the objects and the id map borrows
 * pointers to them, so every change must touch both.
 */
#include "AAX_ParameterManager.h"

bool AAX_ParameterManager::AddParameter(AAX_IParameter* parameter) {
  std::unique_ptr<AAX_IParameter> owned(parameter);
  if (!owned || mById.count(owned->Identifier())) return false;
  // A sink set earlier reaches a late parameter here.
  owned->SetAutomationSink(mSink);
  mById.emplace(owned->Identifier(), owned.get());
  mByPosition.push_back(std::move(owned));
  return true;
}

AAX_IParameter* AAX_ParameterManager::GetParameter(std::int32_t position) const {
  if (position < 0 || position >= NumParameters()) return nullptr;
  return mByPosition[std::size_t(position)].get();
}

AAX_IParameter* AAX_ParameterManager::GetParameterByID(const char* id) const {
  if (!id) return nullptr;
  const auto found = mById.find(id);
  return found == mById.end() ? nullptr : found->second;
}

void AAX_ParameterManager::SetAutomationSink(AAX_AutomationSink* sink) {
  mSink = sink;
  for (auto& parameter : mByPosition) parameter->SetAutomationSink(sink);
}

void AAX_ParameterManager::RemoveAll() {
  // The borrowed pointers go first, so the map never holds a dangling one.
  mById.clear();
  mByPosition.clear();
}
