#pragma once
// The commands of trommelux-soundset: look into, check, plan and make sound-set archives from the
// command line with the same code the instrument uses.
//
//   list ARCHIVE               entries with size, compressed size and CRC-32, then the description
//   verify ARCHIVE             the instrument's verify job (description, layout, presets, NKS
//                              files), without the pack that follows it in the editor; the
//                              findings are printed; exit 1 when it finds errors
//   plan ARCHIVE DATAFOLDER    where an install into the product data folder would put each entry
//                              (dry run: nothing is written)
//   pack FOLDER ARCHIVE        a new zip archive (.zip, .qorv-soundset, .qorv-locale) of the
//   folder;
//                              names with an element beginning with "." are left out, and a
//                              link that leads outside the folder is refused with a message
//   install ARCHIVE --data DATAFOLDER
//                              installs the sound set into the data folder's content folders
//                              and its "Presets" library (as the editor's drop does, edited
//                              files backed up); a set the editor refuses is refused
//                              (AM_FileArchive::compatibilityProblem); exit 1 when errors were
//                              counted: entries refused, nothing to install, no room
//
// Every command that lists an archive names each entry the listing refused (unsafe or repeated
// names) on a line of its own and then exits 1.
//   unpack ARCHIVE FOLDER      every entry below FOLDER, which is made (with its parents) when
//                              it does not exist; nothing is written outside it; a FOLDER that
//                              is not empty is replaced only when the user says so, and then
//                              moves to the Trash once the new one is whole; nothing at all
//                              when the entries would not fit (AM_FileArchive::checkUnpackRoom)
//
// verify, pack and unpack run the instrument's verify, pack and unpack jobs (AM_VerifyJob.h,
// AM_PackJobs.h) on a worker thread; the calling thread is the job's "editor": it answers
// questions and draws a progress bar on a terminal.
//
// Thread: the calling thread only (the jobs' bodies run on their workers).
#include <cstdio>
#include <filesystem>
#include <string>

namespace soundset {

// Exit codes: 0 done, 1 the command ran and found problems, 2 it could not run.
int listArchive(const std::filesystem::path& archive, std::FILE* out);
int verifyArchive(const std::filesystem::path& archive, std::FILE* out);
int planInstallInto(const std::filesystem::path& archive, const std::filesystem::path& dataFolder,
                    std::FILE* out);
int packFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
               std::FILE* out);
int unpackArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                  std::FILE* out);
int installArchiveInto(const std::filesystem::path& archive,
                       const std::filesystem::path& dataFolder, std::FILE* out);

}  // namespace soundset
