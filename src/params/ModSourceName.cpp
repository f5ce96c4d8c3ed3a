/*
 * Writes a source's name and leaves its flags and lane count alone.
 */
#include "ModSourceName.h"

#include "ParameterInfo.h"

void setModSourceName(ModSourceName& entry, const char* text) {
  copyParameterText(entry.text, sizeof entry.text, text);
}
