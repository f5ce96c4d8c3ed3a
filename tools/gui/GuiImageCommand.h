#pragma once
// trommelux-gui's "image FILE" command: a PNG picture decoded and added to the editor's graphics as
// a PNG graphic, named as the image folders name theirs (the file name without ".png"), so that a
// fixture without a data folder can show pictures (the composite view's image adjustments on
// pixels). The picture is decoded at the default screen gamma (2.2) and kept in memory.
//
// Thread: the driver's one thread.
#include <filesystem>
#include <string>

class AM_ViewMan;

// False with an error, and no graphic added, when the file is no PNG the decoder reads (missing,
// corrupt, beyond its size limits) or its name is taken by another graphic.
bool addPngGraphic(AM_ViewMan& viewMan, const std::filesystem::path& file, std::string& error);
