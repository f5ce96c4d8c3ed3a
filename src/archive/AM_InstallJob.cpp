#include "AM_InstallJob.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <system_error>

#include "AM_ArchiveJobService.h"
#include "AM_ArchiveProgress.h"
#include "AM_FilesystemSupport.h"
#include "AM_FolderService.h"
#include "AM_SoundSetConfig.h"
#include "AM_SoundSetReceipt.h"
#include "AM_String.h"

namespace AM_FileArchive {

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kFolderBackups = 19;

std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool isBelowPresets(const fs::path& entryName) {
  const auto elements = entryNameElements(AM_STD::pathToUtf8(entryName));
  return !elements.empty() && elements[0] == "Presets";
}

// The fraction after entry index of count: the last entry gives 100, also when it is the only one.
float entryFraction(std::size_t index, std::size_t count) {
  if (count <= 1) return 100.f;
  return float(double(index) / double(count - 1) * 100.0);
}

// Writes one file entry to a target that does not exist (any longer).
void writeEntry(const InstallPlanEntry& entry, const fs::path& target, Reader& reader,
                InstallThreadContext& context) {
  const std::string name = AM_STD::pathToUtf8(entry.entryName);
  const fs::path parent = target.parent_path();
  std::error_code ec;
  if (!fs::is_directory(parent, ec)) {
    fs::create_directories(parent, ec);
    if (ec || !fs::is_directory(parent)) {
      const std::string text = fmt::format(
          "Destination parent directory '{}' could not be created. Could not copy '{}', "
          "error: '{}'",
          AM_STD::pathToUtf8(parent), name, ec ? ec.message() : "not a directory");
      context.countError(text);
      logLine("Error: " + text);
      return;
    }
  }
  AM_STD::makeWritable(parent);
  if (!reader.extractEntry(name, target)) context.countError(reader.lastError());
}

constexpr const char* kInstallThreadName = "com.Qorv.install-soundarchive";

JobBody installBody(std::vector<fs::path> sources, InstallDatabaseUpdate databaseUpdate) {
  return [sources = std::move(sources), databaseUpdate = std::move(databaseUpdate)](
             const std::shared_ptr<Progress>& progress,
             const std::shared_ptr<ThreadContext>& context) {
    installArchives(sources, true, *progress, static_cast<InstallThreadContext&>(*context),
                    databaseUpdate);
  };
}

}  // namespace

void InstallThreadContext::finish() {
  try {
    if (completion) completion();
  } catch (const std::exception& e) {
    logLine(fmt::format("ERROR: install completion failed - {}", e.what()));
  }
  if (library) library->markReady();
}

void InstallThreadContext::countError(const std::string& text) {
  ++errorCount;
  if (firstError.empty()) firstError = text;
}

std::optional<fs::path> makeBackupFolder(const fs::path& backupsRoot, const std::string& kind,
                                         const std::string& title) {
  if (!isSingleSafeName(title) || !isSingleSafeName(kind)) {
    logLine(fmt::format("ERROR: no backup folder for '{}'.", title));
    return std::nullopt;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string name =
      fmt::format("Y{}M{}D{}h{}m{}s{}-{}-{}", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, kind, title);
  try {
    std::error_code ec;
    fs::path folder = backupsRoot / AM_STD::utf8ToPath(name);
    if (fs::symlink_status(folder, ec).type() != fs::file_type::not_found)
      folder = AM_STD::makeUniqueNumberedPath(backupsRoot, name, AM_STD::kNoNameLimit, "");
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
      logLine(fmt::format("ERROR: could not create backup folder '{}' - {}",
                          AM_STD::pathToUtf8(folder), ec.message()));
      return std::nullopt;
    }
    return folder;
  } catch (const std::exception& e) {
    logLine(fmt::format("ERROR: could not create backup folder - {}", e.what()));
    return std::nullopt;
  }
}

void executeInstallPlan(const InstallPlan& plan, const std::optional<fs::path>& backupFolder,
                        Reader& reader, int decision, bool quiet, InstallThreadContext& context,
                        Progress& progress) {
  const auto detail = [quiet](const std::string& line) {
    if (!quiet) logLine(line);
  };
  const std::size_t count = plan.entries.size();
  for (std::size_t index = 0; index < count; ++index) {
    const InstallPlanEntry& entry = plan.entries[index];
    const std::string name = AM_STD::pathToUtf8(entry.entryName);
    const auto done = [&] { progress.setFraction(entryFraction(index, count)); };
    if (entry.identical) {
      detail(fmt::format("skipping identical file {}.", name));
      done();
      continue;
    }
    // The planner joined the target from a mapped name; it must still lie inside its root.
    const auto target = entry.relativePath.empty()
                            ? std::optional<fs::path>(entry.targetRoot)
                            : confinedTarget(entry.targetRoot,
                                             AM_STD::pathToUtf8(entry.relativePath));
    if (!target) {
      const std::string text = fmt::format("ERROR: target of {} lies outside its folder.", name);
      context.countError(text);
      logLine(text);
      done();
      continue;
    }
    std::error_code ec;
    if (entry.isFolder) {
      if (fs::symlink_status(*target, ec).type() == fs::file_type::not_found) {
        const fs::path parent = target->parent_path();
        if (fs::is_directory(parent, ec)) AM_STD::makeWritable(parent);
        fs::create_directories(*target, ec);
        if (ec) {
          context.countError(ec.message());
          logLine(fmt::format("Error: Could not create directory at '{}', error: '{}'.",
                              AM_STD::pathToUtf8(*target), ec.message()));
        }
      }
      done();
      continue;
    }
    const bool exists = fs::symlink_status(*target, ec).type() != fs::file_type::not_found;
    if (exists) {
      switch (decision) {
        case InstallThreadContext::kSkip:
          detail(fmt::format("skipping file {}.", name));
          done();
          continue;
        case InstallThreadContext::kDeleteAndReplace: {
          detail(fmt::format("deleting file {}.", AM_STD::pathToUtf8(*target)));
          fs::path doomed = *target;
          doomed += "_delete";
          fs::rename(*target, doomed);
          fs::remove(doomed);
          if (isBelowPresets(entry.entryName)) context.removedPresetFiles.push_back(*target);
          break;
        }
        case InstallThreadContext::kBackUp:
          if (backupFolder) {
            const auto backup = confinedTarget(*backupFolder, name);
            if (!backup) throw std::runtime_error("ERROR: backup path lies outside its folder.");
            detail(fmt::format("moving old file {} to {}.", AM_STD::pathToUtf8(*target),
                               AM_STD::pathToUtf8(*backup)));
            fs::create_directories(backup->parent_path());
            fs::rename(*target, *backup);
            if (isBelowPresets(entry.entryName)) context.removedPresetFiles.push_back(*target);
          }
          break;
        default:
          throw std::runtime_error("ERROR: overwrite mode invalid.");
      }
    } else if (isBelowPresets(entry.entryName)) {
      context.addedPresetFiles.push_back(*target);
    }
    writeEntry(entry, *target, reader, context);
    done();
  }
}

void askInstallConflicts(InstallThreadContext& context, int differing, int entries) {
  std::string answer;
  if (context.questionDialog)
    answer = context.questionDialog(
        {"Items already exist in the location. Do you want to replace them?",
         "Replaced files will loose all user defined edits and tags.",
         {"Replace", "Skip", "Stop"}});
  if (answer == "Replace") {
    context.conflictDecision = InstallThreadContext::kBackUp;
    logLine(fmt::format("installing soundset overwriting {} of {} files.", differing, entries));
  } else if (answer == "Skip") {
    context.conflictDecision = InstallThreadContext::kSkip;
    logLine(fmt::format("installing soundset skipping {} of {} files, that already exist.",
                        differing, entries));
  } else {
    context.conflictDecision = InstallThreadContext::kStop;
    logLine(fmt::format("installing soundset aborted by user. {} of {} files already exist.",
                        differing, entries));
  }
}

bool install(std::vector<std::unique_ptr<Reader>>& readers, bool quiet, Progress& progress,
             InstallThreadContext& context, const InstallDatabaseUpdate& databaseUpdate) {
  try {
    progress.addMessage("preparing installation");
    std::vector<InstallPlan> plans;
    int differing = 0, toWrite = 0, entries = 0;
    for (auto& reader : readers) {
      const auto& subProducts =
          reader->userDataOrThrow<std::vector<std::string>>(ConfigKey::kSubProduct);
      const FolderMap map =
          makeFolderMap(context.makerName, context.productFolderName, subProducts);
      const bool installNks = shouldInstallNks(*reader, map, subProducts);
      const std::string title = reader->displayName();
      const InstallWindow window = installWindowFromReceipt(
          readInstallReceipt(context.makerName, context.productFolderName, title));
      plans.push_back(
          planInstall(*reader, quiet, map, window, context.installedModuleNames, installNks));
      differing += plans.back().differing;
      toWrite += plans.back().toWrite;
      entries += int(plans.back().entries.size());
      context.installedSoundSets.push_back(title);
    }
    if (differing != 0) {
      context.backupFlag = true;
      if (context.conflictDecision == InstallThreadContext::kAsk &&
          !context.runOnGuiThread([&] { askInstallConflicts(context, differing, entries); }))
        context.conflictDecision = InstallThreadContext::kStop;  // never asked: stop safely
      if (context.conflictDecision == InstallThreadContext::kStop) return false;
    }
    const auto backupsRoot =
        SFindDirectory(kFolderBackups, 1, context.makerName, context.productFolderName,
                       context.productName, AM_STD::kCreateMissing);
    progress.setTotal(int(readers.size()));
    for (std::size_t i = 0; i < readers.size(); ++i) {
      Reader& reader = *readers[i];
      const std::string title = reader.displayName();
      const std::int64_t started = nowSeconds();
      progress.setCurrent(int(i + 1));
      progress.addMessage(fmt::format("installing '{}'", title));
      const int decision = context.conflictDecision;
      std::optional<fs::path> backupFolder;
      if (backupsRoot && decision == InstallThreadContext::kBackUp && differing != 0)
        backupFolder = makeBackupFolder(*backupsRoot, "install", title);
      if (backupFolder) context.backupFolders.push_back(*backupFolder);
      executeInstallPlan(plans[i], backupFolder, reader, decision, quiet, context, progress);
      const std::int64_t finished = nowSeconds();
      const unsigned* minVersion = reader.userData<unsigned>(ConfigKey::kMinProductVersion);
      const int* revision = reader.userData<int>(ConfigKey::kRevision);
      writeInstallReceipt(context.makerName, context.productFolderName, context.productName,
                          minVersion ? int(*minVersion) : 0, title, revision ? *revision : 0,
                          started, finished);
      progress.addMessage(fmt::format("'{}' installed", title));
    }
    progress.setTotal(0);
    progress.setCurrent(0);
    if (databaseUpdate) databaseUpdate(&context, &progress);
    if (context.conflictDecision == InstallThreadContext::kStop)
      progress.addMessage("soundset installation aborted");
    else if (toWrite != 0)
      progress.addMessage("soundsets installed");
    else if (entries != 0 || differing != 0)
      progress.addMessage("soundset already installed");
    else
      progress.addMessage("could not install soundset");
    return true;
  } catch (const std::exception& e) {
    logLine(e.what());
    context.countError(e.what());
    return false;
  }
}

bool installArchives(const std::vector<fs::path>& sources, bool quiet, Progress& progress,
                     InstallThreadContext& context, const InstallDatabaseUpdate& databaseUpdate) {
  std::vector<std::unique_ptr<Reader>> readers;
  for (const auto& source : sources) {
    auto reader = createReader(source);
    if (!reader) {
      const std::string text = fmt::format("ERROR: install failed, archive path '{}' has no reader.",
                                           AM_STD::pathToUtf8(source));
      logLine(text);
      context.countError(text);
      return false;
    }
    if (!reader->open(source, false, keepEverything())) {
      const std::string text = fmt::format("ERROR: install failed to load archive at path '{}'.",
                                           AM_STD::pathToUtf8(source));
      logLine(text);
      context.countError(text);
      return false;
    }
    readers.push_back(std::move(reader));
  }
  return install(readers, quiet, progress, context, databaseUpdate);
}

std::thread startInstallThread(const std::vector<fs::path>& sources,
                               std::shared_ptr<Progress> progress,
                               std::shared_ptr<InstallThreadContext> context,
                               InstallDatabaseUpdate databaseUpdate) {
  return startJobThread(context, std::move(progress), kInstallThreadName,
                        installBody(sources, std::move(databaseUpdate)));
}

InstallDatabaseUpdate libraryUpdate(std::shared_ptr<InstallLibrary> library) {
  return [library = std::move(library)](InstallThreadContext* context, Progress* progress) {
    if (!library) return;
    if (context->removedPresetFiles.empty() && context->addedPresetFiles.empty()) return;
    progress->addMessage("scanning");
    library->applyFileChanges(context->removedPresetFiles, context->addedPresetFiles,
                              [progress](int last, int current) {
                                progress->setFraction(
                                    last <= 0 ? 100.f : float(double(current) / last * 100.0));
                              });
  };
}

void startInstallWith(InstallLibrary& library, const std::function<void()>& start) {
  library.markBusy();
  try {
    start();
  } catch (...) {
    library.markReady();
    throw;
  }
}

void startInstallJob(JobService& jobs, std::shared_ptr<InstallLibrary> library,
                     const std::vector<fs::path>& sources,
                     const std::shared_ptr<InstallThreadContext>& context,
                     const std::shared_ptr<Progress>& progress,
                     const std::function<void(const std::shared_ptr<Progress>&)>& announce) {
  startInstallWith(*library, [&] {
    context->library = library;
    try {
      jobs.start(context, progress, kInstallThreadName,
                 installBody(sources, libraryUpdate(library)),
          announce);
    } catch (...) {
      context->library.reset();  // set back here, not again by a finish
      throw;
    }
  });
}

}  // namespace AM_FileArchive
