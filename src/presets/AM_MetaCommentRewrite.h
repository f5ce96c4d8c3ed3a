#pragma once
// The writer of the meta comment at the head of a text preset: replaces the file's leading
// comment by one built from a PresetMetaData record and the library's tag taxonomy, keeping the
// rest of the file byte for byte. The preset browser calls it when the user changes a preset's
// author, bank, description, usage or tags.
//
// The comment, as AM_Parser reads it back:
//   /*@Meta\n\n
//   Bank:\n'<value>'\n\n  Author, Description and Usage alike, each only when not empty; values
//                         escaped (AM_STD::escapeString, and "*/" as "*\/", so a value never
//                         ends the comment)
//   <group>:\n'<entry>, <entry>'\n\n   one line per top-level tag group with entries, in
//                         taxonomy order; an entry of a sub-group is "sub-group:tag"
//   */\n
//
// The preset file is first renamed to "<file>.bkp"; the new file is written beside it and put
// in place in one step (AM_Platform::replaceFileContents); then the backup is deleted. Any
// failure puts the backup back, so the preset stays exactly as it was. Deleting the backup is
// retried for up to ten seconds (MetaCommentBackup::commit).
//
// Thread: the editor thread; does file I/O and may wait (see above).
#include <filesystem>
#include <string>
#include <string_view>

namespace AM_Tags {
class Description;
}
struct PresetMetaData;

// The whole comment for the record, with its final line feed.
std::string buildPresetMetaComment(const PresetMetaData& meta, const AM_Tags::Description& tags);

// Replaces the leading meta comment of the preset file (or puts one in front of a file that has
// none). True on success; on failure logs "Error: failed to rewrite preset data: <reason>" or,
// when the backup could not be deleted, "Error: failed to cleanup after rewrite preset data:
// <reason>", restores the file and answers false.
bool rewritePresetMetaComment(const std::filesystem::path& presetPath, const PresetMetaData& meta,
                              const AM_Tags::Description& tags);
