/*
 * Rebuilds the meta comment at the head of a preset file and swaps the file for one that carries
 * it. rewritePresetMetaComment moves the preset aside, reads it there, joins the new comment to
 * the text that keptFrom leaves and writes the result under the old name. The guard learns the
 * paths along the way and is committed last.
 */
#include "AM_MetaCommentRewrite.h"

#include <cstring>
#include <stdexcept>

#include "AM_DebugLog.h"
#include "AM_FileOps.h"
#include "AM_FileView.h"
#include "AM_PresetUtilities.h"
#include "AM_Tags.h"
#include "AM_TextUtils.h"
#include "PresetMetaData.h"

namespace fs = std::filesystem;

namespace {

// Where the kept part of an old preset begins: after its meta comment and the byte that follows
// the comment's end (normally a line feed); 0 when the file has no meta comment.
std::size_t keptFrom(std::string_view old) {
  if (old.size() < 7 || (old.substr(0, 7) != "/*@meta" && old.substr(0, 7) != "/*@Meta")) return 0;
  const std::size_t end = old.find("*/");
  if (end == std::string_view::npos) return 0;
  return std::min(end + 3, old.size());
}

}  // namespace

std::string buildPresetMetaComment(const PresetMetaData& meta, const AM_Tags::Description& tags) {
  std::string text = "/*@Meta\n\n";
  const std::pair<const char*, const std::string*> fields[] = {
      {"Bank", &meta.bank},
      {"Author", &meta.author},
      {"Description", &meta.description},
      {"Usage", &meta.usage},
  };
  for (const auto& [key, value] : fields) {
    if (value->empty()) continue;
    text += key;
    text += ":\n'" + AM_STD::escapeCommentString(*value) + "'\n\n";
  }
  for (const AM_Tags::TagGroup& group : tags.groups()) {
    // Entries of a sub-group are listed under its top-level group, so a line of its own would
    // repeat them.
    if (group.parentID) continue;
    const std::vector<AM_Tags::TagEntry> entries = tags.tagsOfGroup(group.groupID, meta);
    if (entries.empty()) continue;
    text += group.name + ":\n'";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i > 0) text += ", ";
      text += entries[i].text;
    }
    text += "'\n\n";
  }
  return text + "*/\n";
}

bool rewritePresetMetaComment(const fs::path& presetPath, const PresetMetaData& meta,
                              const AM_Tags::Description& tags) {
  MetaCommentBackup guard;
  guard.presetPath = presetPath;
  try {
    fs::path backup = presetPath;
    backup += ".bkp";
    // symlink_status does not follow links, so a link whose target is missing is found and removed
    // too.
    if (fs::exists(fs::symlink_status(backup))) fs::remove(backup);
    std::error_code error;
    fs::rename(presetPath, backup, error);
    if (error) throw fs::filesystem_error("boost::filesystem::rename", presetPath, backup, error);
    // Set only after the rename worked; before that there is no backup to put back.
    guard.backupPath = backup;

    const AM_FileView old = AM_FileView::open(backup);
    if (!old) throw std::runtime_error("cannot read " + backup.string());
    // A view into old, which has to stay open until the new text is built.
    const std::string_view oldText(old.data(), old.size());
    const std::string text =
        buildPresetMetaComment(meta, tags) + std::string(oldText.substr(keptFrom(oldText)));
    error = AM_Platform::replaceFileContents(presetPath, text);
    if (error) throw fs::filesystem_error("write", presetPath, error);
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("Error: failed to rewrite preset data: %s", e.what());
    return false;
  }
  try {
    guard.commit();
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("Error: failed to cleanup after rewrite preset data: %s", e.what());
    return false;
  }
  return true;
}
