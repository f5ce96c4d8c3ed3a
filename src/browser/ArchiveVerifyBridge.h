#pragma once
// The preset library's side of the sound-set verify job: the archive code checks presets only
// through AM_FileArchive::VerifyPresetChecks, and this bridge answers with the library's own
// rules: the compatibility scan of preset bytes, the module short names registered by the preset
// lists, the product table's plug-in rows and the presets' meta comments.
//
//   context->presets = std::make_shared<ArchiveVerifyBridge>();
//
// Thread: [worker] (the verify job's); it keeps no state of its own, and what it reads (the
// product table, the short-name registry) is process-wide and safe to read from any thread.
#include "AM_VerifyJob.h"

class ArchiveVerifyBridge final : public AM_FileArchive::VerifyPresetChecks {
 public:
  std::optional<std::string> moduleShortName(const std::string& folderName) override;
  // The sound-set rules: NKS presets only where asked for, host-format presets never.
  Scan scanPreset(const std::string& entryName, std::string_view bytes, const std::string& product,
                  const std::string& module, bool nks) override;
  std::optional<int> productKind(const std::string& product) override;
  Credits presetCredits(std::string_view bytes) override;
};
