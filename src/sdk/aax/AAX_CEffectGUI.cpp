/*
 * Stores the host's pointers before running the creation hooks that may use them.
 */
#include "AAX_CEffectGUI.h"

AAX_Result AAX_CEffectGUI::Initialize(AAX_IEffectParameters* effectParameters) {
  if (!effectParameters) return AAX_ERROR_NULL_OBJECT;
  mEffectParameters = effectParameters;
  CreateViewContents();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container) {
  if (mViewContainer) {
    // Runs before the pointer is cleared, so the hook still sees the old container.
    DeleteViewContainer();
    mViewContainer = nullptr;
  }
  if (!container) return AAX_SUCCESS;
  mViewContainer = container;
  CreateViewContainer();
  return AAX_SUCCESS;
}
