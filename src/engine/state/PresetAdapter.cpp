/*
 * Copies the adapter's name into its own buffer, so the caller's text may go afterwards.
 */
#include "PresetAdapter.h"

#include "ParameterInfo.h"

PresetAdapter::PresetAdapter(const char* name) { copyParameterText(mName, sizeof mName, name); }
