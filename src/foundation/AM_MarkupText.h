#pragma once
// Text for markup: the escaping that the preset export's XML and the hotspot's HTML share.
//
// Thread: [any].
#include <string>
#include <string_view>

namespace AM_STD {

// Character data and attribute values: &, <, >, " become entity references and ' becomes the
// apostrophe text given ("&apos;" for XML, "&#39;" for HTML).
std::string escapeMarkup(std::string_view text, std::string_view apostrophe);

}  // namespace AM_STD
