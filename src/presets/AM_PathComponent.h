#pragma once
// Names from outside (a dragged folder's name, a preset's author, bank or tag, a name a drop
// asks for) that become one element of a path the browser writes. The cleaned name is always a
// single element that stays in the folder it is joined to: no separator, never "." or "..",
// no leading dot (hidden), no control character, valid UTF-8 (stray bytes become "_"), at most
// 255 bytes cut on a character boundary; what is left empty becomes the fallback.
//
//   safePathComponent("My:Pads?")  == "My Pads"
//   safePathComponent(".hidden")   == "_hidden"
//   safePathComponent("/")         == "folder"
//   childPathInside(target, safePathComponent(author))   // target/author, or nothing
//
// Thread: [any]; pure functions.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The eleven characters "%*/:<=>?\| and the double quote, and control characters, become
// blanks; blanks are trimmed at both ends; then a leading "." becomes "_".
std::string safePathComponent(std::string_view name, std::string_view fallback = "folder");

// The directory joined with the element, when the element is one safe element (as
// safePathComponent leaves it) and the result lies directly inside the directory; nothing
// otherwise.
std::optional<std::filesystem::path> childPathInside(const std::filesystem::path& directory,
                                                     std::string_view element);
