/*
 * Answers the verify job's questions from preset bytes and process-wide tables, and turns the
 * library's result types into those of the interface.
 */
#include "ArchiveVerifyBridge.h"

#include "AM_Parser.h"
#include "AM_PluginDefinition.h"
#include "AM_PresetFileTypes.h"
#include "AM_String.h"
#include "PresetMetaData.h"

std::optional<std::string> ArchiveVerifyBridge::moduleShortName(const std::string& folderName) {
  return presetTypeNameOfFolder(folderName);
}

ArchiveVerifyBridge::Scan ArchiveVerifyBridge::scanPreset(const std::string& entryName,
                                                          std::string_view bytes,
                                                          const std::string& product,
                                                          const std::string& module, bool nks) {
  const auto found =
      scanPresetCompatibility(AM_STD::utf8ToPath(entryName), bytes, product, module, nks, false);
  return {found.code, found.text};
}

std::optional<int> ArchiveVerifyBridge::productKind(const std::string& product) {
  // An unknown product gives nullopt, which stays distinct from a known row whose kind happens to
  // be 0.
  const PluginDefinition* row = findPluginDefinitionByName(product.c_str());
  if (!row) return std::nullopt;
  return int(row->kind);
}

ArchiveVerifyBridge::Credits ArchiveVerifyBridge::presetCredits(std::string_view bytes) {
  // A fresh object for each call, so no author or bank of a preset read earlier can show up here.
  PresetMetaData meta;
  AM_Parser::MetaDelegate delegate(&meta);
  AM_Parser::parseMetaComment(bytes, delegate);
  return {meta.author, meta.bank};
}
