#pragma once
// Writes a drawing context's pixels as an 8-bit RGBA PNG (straight alpha: the context's
// premultiplied pixels are divided by their alpha; a pixel of alpha 0 becomes 0, 0, 0, 0).
// The file is replaced whole or not at all.
//
// Thread: [any].
#include <filesystem>
#include <string>

class AM_Context;

// The PNG bytes of the context's buffer; false with a reason when there is no buffer or libpng
// fails.
bool encodePng(const AM_Context& context, std::string& png, std::string& error);
bool writePng(const AM_Context& context, const std::filesystem::path& path, std::string& error);
