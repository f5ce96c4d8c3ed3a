#pragma once
// appendPropertyLine: one description line of a control's own setting, after a newline, as
// AM_ViewSetupReader hands it back to the control's setProperty:
//
//   PROPERTY control='Pan' name='displayMode' id='0' value='1'
//
// The value is AM_STD::format of valueFormat with the arguments that follow:
//
//   appendPropertyLine(*out, getName(), "runningStep", 0, "%.2f", double(mStep));
//   appendPropertyLine(*out, getName(), "iterate", 1, "yes");
//
// Properties kept in an AM_View_Property table are written by writePropertyLines instead.
//
// Thread: [editor].
#include <cstdint>
#include <string>
#include <utility>

#include "AM_Format.h"

template <class... Args>
void appendPropertyLine(std::string& out, const char* control, const char* name, std::int32_t id,
                        const char* valueFormat, Args&&... args) {
  out += AM_STD::format("\nPROPERTY control='%s' name='%s' id='%d' value='", control, name, id);
  out += AM_STD::format(valueFormat, std::forward<Args>(args)...);
  out += '\'';
}
