#pragma once
// The verify job: checks sound-set sources (folders or archives) before they are packed: the
// description, the content folders' layout, the product and module of every preset, author and
// bank, NKS presets and previews and whether they match one another. Each source gets a report of
// errors and notes; when every source passes, the same worker packs them (AM_PackJobs.h), else
// nothing is packed. The context's finish writes each report beside its source
// ("<source>.qorv-soundset-log.txt", CR LF line ends) and opens the logs that hold errors.
//
//   auto context = std::make_shared<AM_FileArchive::VerifyThreadContext>();
//   context->pluginName = "Trommelux";  context->presets = std::make_shared<...>(...);
//   jobs.start(context, progress, AM_FileArchive::kVerifyThreadName,
//              AM_FileArchive::verifyAndPackJobBody(sources));
//
// The archive code does not reach the preset library: the preset checks go through
// VerifyPresetChecks, implemented beside the library (src/browser).
//
// Thread: verify, verifyAndPack and the checks run on the job's worker; finish and the start
// functions on the editor's thread. The reports are written by the worker and read by finish
// only after the worker has been joined.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "AM_ArchiveThreadContext.h"

namespace AM_FileArchive {

class Progress;
class Reader;

// The preset checks of the verify job.
// Thread: [worker]; one job calls one object at a time.
class VerifyPresetChecks {
 public:
  struct Scan {
    int code = 0;  // 0 fits, 1 other product, 2 other module, 3 support file, 4 unknown
    std::string text;
  };
  struct Credits {
    std::string author;
    std::string bank;
  };
  virtual ~VerifyPresetChecks() = default;
  // The module short name of a folder below "Modules", or nothing.
  virtual std::optional<std::string> moduleShortName(const std::string& folderName) = 0;
  // Whether the bytes of an entry are a preset of product and module.
  virtual Scan scanPreset(const std::string& entryName, std::string_view bytes,
                          const std::string& product, const std::string& module, bool nks) = 0;
  // The kind of the product's plug-in row (0 an instrument), nothing when there is no row.
  virtual std::optional<int> productKind(const std::string& product) = 0;
  // The author and bank of a preset's meta comment (empty when missing).
  virtual Credits presetCredits(std::string_view bytes) = 0;
};

// One source's findings; it passes when errors is empty.
struct VerifyReport {
  std::filesystem::path path;
  std::vector<std::string> errors;
  std::vector<std::string> notes;
};

class VerifyThreadContext : public PackThreadContext, public ProductNames {
 public:
  // [editor] Writes every report's log beside its source and has the logs with errors (all of
  // them when verifyOnly is 1) opened for the user.
  void finish() override;

  // The product's names (ProductNames) are copied at start; the job reads pluginName.
  std::string pluginName;
  std::vector<VerifyReport> reports;  // [worker] one per source, in order
  // Not 0: verify ends the job itself (no pack follows); 1: finish opens every log.
  int verifyOnly = 0;
  std::shared_ptr<VerifyPresetChecks> presets;
  // [editor] Shows a log to the user; the default hands it to the desktop's opener.
  std::function<void(const std::filesystem::path&)> openLog;
};

// Product name -> preset keys.
using PresetKeySets = std::map<std::string, std::set<std::string>>;

// [any] The entry's name below its first two elements with its extension removed twice:
// "Presets/Trommelux/Strings/Pad.qvp" and "NKS Previews/Trommelux/Strings/Pad.nksf.ogg" both give
// "Strings/Pad".
std::string presetKey(std::string_view entryName);

// [worker] The layout rule of a content folder: true when it added an error and the entry is
// done; otherwise product holds the entry's product folder.
bool checkProductFolder(const std::vector<std::string>& products, std::string_view entryName,
                        VerifyReport& report, std::string_view folderName, std::string& product,
                        bool factory);

// [worker] Whether presets, NKS presets and previews of one kind of product match.
void checkCounterparts(VerifyReport& report, const PresetKeySets& presets,
                       const PresetKeySets& nksPresets, const PresetKeySets& previews,
                       const std::vector<std::string>& products);

// [worker] The job; one report per source is appended to the context. True when no source has
// an error. Reports go to stderr too unless quiet.
bool verify(const std::vector<std::filesystem::path>& sources, bool quiet, Progress& progress,
            VerifyThreadContext& context);

// [worker] verify, then, when it passed, packFolders (kind, beside each source).
bool verifyAndPack(int kind, const std::vector<std::filesystem::path>& sources, bool quiet,
                   Progress& progress, VerifyThreadContext& context);

// [any] Writes a report with CR LF line ends: "verify for path <p> passed." or the problems,
// then "manifest:" and the notes.
void writeVerifyReport(const VerifyReport& report, std::FILE* stream);

// [any] The log beside a source: the path without one trailing separator, followed by
// ".qorv-soundset-log.txt".
std::filesystem::path verifyLogPath(const std::filesystem::path& source);

// [any] True for an opened archive named "<productName>_NKS_Previews.zip" whose every entry
// lies below ".previews".
bool isNksPreviewsArchive(const Reader& reader, const std::string& productName);

// The product a sound set is checked against before an install: its folder name, its name and
// its version (major << 16 | minor << 8 | patch).
struct ProductForSoundSets {
  std::string folderName;
  std::string productName;
  unsigned int version = 0;
};

// [any] Whether an opened sound set may be installed into the product; the one rule of the
// editor's drop and of the command-line install. Nothing when it may, else the line that says
// why not. A description value of the wrong type (which the reader leaves unset) is refused,
// not taken for a missing one. A "main_product" of "Tarvo2" fits the product folder "TarvoKX"
// when "Tarvo2" is its only sub-product (logged as a note).
std::optional<std::string> compatibilityProblem(const Reader& reader,
                                                const ProductForSoundSets& product);

// [editor] The verify-then-pack worker (kind kKindSoundSet, quiet); the caller stores the thread
// with context->setWorker.
std::thread startVerifyAndPackThread(const std::vector<std::filesystem::path>& sources,
                                     std::shared_ptr<Progress> progress,
                                     std::shared_ptr<VerifyThreadContext> context);

// [editor] The same job as the body of JobService::start (thread name kVerifyThreadName).
JobBody verifyAndPackJobBody(std::vector<std::filesystem::path> sources);

inline constexpr const char* kVerifyThreadName = "com.Qorv.verify-soundarchive";
inline constexpr const char* kVerifyLogSuffix = ".qorv-soundset-log.txt";

}  // namespace AM_FileArchive
