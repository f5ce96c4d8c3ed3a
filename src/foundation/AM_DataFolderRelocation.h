#pragma once
// Lets the user point the program at a data folder it cannot find: asks whether to search,
// opens the folder chooser at the plug-in's folder, checks the choice with the folder
// service's validity test (the chosen folder itself, or "<product>.data" inside it), stores it
// as the per-user "DataPath" value and tells the user the outcome. Later folder lookups find
// the folder through that value at once; what the editor loaded before stays until a reload.
//
// The engine runs it when the editor reports that it has opened and the "Data" or "Support"
// folder cannot be found.
//
// Thread: [editor]. Modal: the calling thread waits in every box and in the chooser.
#include <string_view>

namespace AM_STD {

// The maker's support page named in the text shown when the choice cannot be stored.
inline constexpr const char* kSupportWebPage = "https://qorv.example/support";

// [editor] True only when a folder was stored. productName is UTF-8 ("Trommelux").
bool askForDataFolder(std::string_view productName);

}  // namespace AM_STD
