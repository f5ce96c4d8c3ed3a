#pragma once
// The GR_PROPERTY lines of look properties: writeGraphicPropertyLines writes one line per
// property whose value differs from its default,
//
//   GR_PROPERTY graphic='Knob Ring' name='maxAngle' id='0' value='150.00'
//
// and AM_View_Property::Property_string (iView_PropertyInterface.h) reads one back. Graphics
// write their own properties with id 0; the layers of a stack graphic write theirs with the
// layer's id.
//
// Thread: [editor].
#include <cstdint>
#include <string>

#include "iView_PropertyInterface.h"

// Appends, for each property in order, after logging "%d %s Property %s" (index, owner, name):
// a float that differs from its default (NaN always) with "%.2f", or "%.5f" when its step is
// below 0.01; an integer that differs from its default cut to an integer, as its enumeration name
// when it has one at that index, else with "%d"; a string always; a bool that differs from
// (default == 1) as "YES" or "NO".
void writeGraphicPropertyLines(std::string& out, iView_PropertyInterface& properties,
                               const char* ownerName, std::int32_t id);

// The same rules for any keyword and owner attribute (controls write "PROPERTY" lines with
// control='<name>'), logging each property only when asked.
void writePropertyLines(std::string& out, iView_PropertyInterface& properties, const char* keyword,
                        const char* ownerAttribute, const char* ownerName, std::int32_t id,
                        bool logEach);

// The first property of that name, or null.
AM_View_Property* findProperty(iView_PropertyInterface& properties, const char* name);
