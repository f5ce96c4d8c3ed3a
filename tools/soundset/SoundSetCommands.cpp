/*
 * The commands of the sound set tool: listing, verifying, packing, unpacking, planning an install
 * and installing. Each checks its input first, prints to the given stream and returns an exit
 * status: 0 for success, 1 for problems found or work not done, 2 when the input or the set-up
 * cannot be used. Verify, pack and unpack hand a body to runJob, whose worker fills the summary
 * and the error count of a shared context; the calling thread prints them once the service is
 * gone. Installing runs a loop of its own, because it also has to bring a preset library to rest
 * before and after the job.
 */
#include "SoundSetCommands.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>

#include "AM_ArchiveJobService.h"
#include "AM_ArchiveProgress.h"
#include "AM_FileArchiveDir.h"
#include "AM_FileArchiveZip.h"
#include "AM_FolderService.h"
#include "AM_InstallJob.h"
#include "AM_InstallPlan.h"
#include "AM_PackJobs.h"
#include "AM_PluginLocation.h"
#include "AM_PresetDatabase.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_SoundSetConfig.h"
#include "AM_SoundSetReceipt.h"
#include "AM_String.h"
#include "AM_TimerLoop.h"
#include "AM_VerifyJob.h"
#include "ArchiveLibraryBridge.h"
#include "ArchiveVerifyBridge.h"
#include "Trommelux_AudioMan.h"

namespace fs = std::filesystem;
using namespace AM_FileArchive;

namespace soundset {

namespace {

constexpr const char* kMaker = "Qorv";
constexpr const char* kProduct = "Trommelux";

// The signal handler does nothing but set this flag, since little else is allowed inside one. The
// loop in runJob polls it and does the actual cancelling.
std::atomic<bool> gInterrupted{false};

void onInterrupt(int) { gInterrupted.store(true); }

// The text goes out as it is, not as a format string, so a '%' in a file name does no harm.
void print(std::FILE* out, const std::string& text) { std::fputs(text.c_str(), out); }

// The jobs' failure lines as the tool prints them.
std::string errorLine(const std::string& line) {
  // Both "ERROR: disk full" and "disk full" come out as "error: disk full" with a newline. Callers
  // that need to tell the two apart must look at the line before it passes through here.
  constexpr std::string_view kLogged = "ERROR: ";
  return "error: " + (line.rfind(kLogged, 0) == 0 ? line.substr(kLogged.size()) : line) + "\n";
}

// Prints the reason itself, so a caller that gets null only has to return 2. Verify and unpack use
// it as a check up front and drop the reader at once; their jobs receive the path, not this
// reader.
std::unique_ptr<Reader> openArchive(const fs::path& archive, std::FILE* out) {
  auto reader = createReader(archive);
  if (!reader) {
    print(out, fmt::format("error: {} is neither a folder nor a .zip, .qorv-soundset or "
                           ".qorv-locale file\n",
                           archive.string()));
    return nullptr;
  }
  if (!reader->open(archive, false, keepEverything())) {
    const std::string& reason = reader->lastError();
    print(out, reason.empty()
                   ? fmt::format("error: {} could not be opened\n", archive.string())
                   : fmt::format("error: {} could not be opened - {}\n", archive.string(), reason));
    return nullptr;
  }
  return reader;
}

// One byte each for the minor and patch numbers, the rest for the major: 66051 is 0x010203 and
// reads as 1.2.3.
std::string versionText(unsigned int packed) {
  return fmt::format("{}.{}.{}", packed >> 16, (packed >> 8) & 0xff, packed & 0xff);
}

// ---- Jobs ----------------------------------------------------------------------------------

// The results a job leaves for the calling thread, read after its worker has been joined.
class ToolJobContext final : public PackThreadContext {
 public:
  int errors = 0;
  // Left empty without a cancel, it tells runJob that the body ended before it could report, so a
  // body that finishes must put something here.
  std::string summary;
};

// The verify job's context for a terminal: the findings are printed by the calling thread, so
// finish writes no log beside the source and opens nothing on a desktop.
class ToolVerifyContext final : public VerifyThreadContext {
 public:
  void finish() override {}
  int errors = 0;
  std::string summary;
};

// A bar on a terminal, nothing otherwise.
class TerminalBar {
 public:
  // Decided once, so that output redirected to a file gets no carriage returns or half-drawn bars.
  explicit TerminalBar(std::FILE* out) : mOut(out), mShown(::isatty(::fileno(out)) == 1) {}
  void draw(const Progress& progress) {
    if (!mShown) return;
    // The fraction is used as a percentage from 0 to 100. The clamp also keeps the number of
    // filled cells within 0 to 30; beyond that, the count of dots below would turn negative and
    // become a huge string length. 50 percent gives 15 of each.
    const float percent = std::clamp(progress.fraction(), 0.f, 100.f);
    const int filled = int(percent / 100.f * 30.f);
    std::string message = progress.currentMessage();
    // Three dots and the last 33 bytes make 36, the width of the padded field below. The padding
    // wipes what a longer message left behind when the line is drawn over.
    if (message.size() > 36) message = "..." + message.substr(message.size() - 33);
    std::fprintf(mOut, "\r[%s%s] %3d%% %d/%d %-36s", std::string(filled, '#').c_str(),
                 std::string(30 - filled, '.').c_str(), int(percent), progress.current(),
                 progress.total(), message.c_str());
    // No newline ends the line, so it has to be flushed to show up.
    std::fflush(mOut);
  }
  void end() {
    if (mShown) std::fputs("\n", mOut);
  }

 private:
  std::FILE* mOut;
  bool mShown;
};

// Runs a job on its worker while this thread services it every 25 ms; Ctrl-C cancels it.
template <class Context>
int runJob(const std::shared_ptr<Context>& context, const std::string& threadName, JobBody body,
           std::FILE* out) {
  // Zeroed, so the handler runs with an empty mask and no flags. The previous action is kept and
  // put back after the job, which gives Ctrl-C its earlier effect again.
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  struct sigaction previous {};
  ::sigaction(SIGINT, &action, &previous);
  // An interrupt left over from an earlier job must not cancel this one.
  gInterrupted.store(false);

  AM_TimerLoop loop;
  auto progress = std::make_shared<SharedProgress>();
  // The bar goes to stderr, which keeps the results on the other stream free of it.
  TerminalBar bar(stderr);
  {
    // The inner scope ends the service before the context is read below; summary and errors are
    // plain fields without a lock, so they must not be read while the worker can still write them.
    JobService service(loop);
    service.start(context, progress, threadName, std::move(body));
    while (loop.tick() > 0) {
      // The flag stays set, so cancel is called on each further pass until the loop has nothing
      // left to run.
      if (gInterrupted.load()) service.cancel();
      bar.draw(*progress);
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  bar.draw(*progress);
  bar.end();
  ::sigaction(SIGINT, &previous, nullptr);
  print(out, context->summary);
  // A cancelled job may well have an empty summary, since the bodies return early then; only an
  // empty one without a cancel counts as a job that broke off.
  if (context->summary.empty() && !context->isCancelled()) {
    print(out, "error: the job ended early; the log above says why\n");
    return 1;
  }
  if (context->isCancelled()) {
    print(out, "cancelled\n");
    return 1;
  }
  return context->errors == 0 ? 0 : 1;
}

// Asked on the calling thread; no terminal, no answer: no.
bool askYesNo(const std::string& question) {
  // The prompt goes to stderr so that it is seen even when the results are redirected.
  std::fprintf(stderr, "%s [y/N] ", question.c_str());
  std::fflush(stderr);
  std::string answer;
  // End of input counts as an empty answer and so as no. A piped "y" is accepted like a typed one.
  if (!std::getline(std::cin, answer)) answer.clear();
  // Input that is not typed leaves no line break on the screen, so one is added.
  if (::isatty(0) != 1) std::fputs("\n", stderr);
  return answer == "y" || answer == "Y" || answer == "yes";
}

// The folder service finds a data folder beside the plug-in file; this one answers the data
// folder itself as that file, so that "<folder>/../Trommelux.data" is the folder given.
class DataFolderLocation final : public AM_Platform::PluginLocation {
 public:
  explicit DataFolderLocation(fs::path dataFolder) : mDataFolder(std::move(dataFolder)) {}
  std::optional<fs::path> moduleFile() override { return mDataFolder; }

 private:
  fs::path mDataFolder;
};

}  // namespace

// Returns 2 when the archive does not open, 1 when the reader refused any entry and 0 otherwise.
// Refused entries are printed after the accepted ones and are not part of the entry count.
int listArchive(const fs::path& archive, std::FILE* out) {
  const auto reader = openArchive(archive, out);
  if (!reader) return 2;
  // An entry without a checksum shows eight dashes, as wide as the eight hex digits, to keep the
  // columns in line.
  for (const auto& entry : reader->entries())
    print(out, fmt::format("{:>12} {:>12} {} {}{}\n", entry.size, entry.compressedSize,
                           entry.crc ? fmt::format("{:08x}", *entry.crc) : std::string(8, '-'),
                           AM_STD::pathToUtf8(entry.name), entry.isFolder ? "/" : ""));
  for (const auto& refused : reader->refused())
    print(out, errorLine(refusedEntryLine(refused, archive)));
  print(out, reader->refused().empty()
                 ? fmt::format("{} entries\n", reader->entries().size())
                 : fmt::format("{} entries, {} refused\n", reader->entries().size(),
                               reader->refused().size()));
  // Each description value is asked for by key and type, and those the archive does not carry are
  // left out.
  for (const char* key :
       {ConfigKey::kTitle, ConfigKey::kManufacturer, ConfigKey::kMainProduct, ConfigKey::kAuthor,
        ConfigKey::kCopyright, ConfigKey::kDescription, ConfigKey::kLanguage})
    if (const auto* value = reader->userData<std::string>(key))
      print(out, fmt::format("{}: {}\n", key, *value));
  if (const auto* subProducts = reader->userData<std::vector<std::string>>(ConfigKey::kSubProduct))
    print(out, fmt::format("{}: {}\n", ConfigKey::kSubProduct, fmt::join(*subProducts, ", ")));
  // Shown decoded and raw, for example "1.2.3 (66051)".
  if (const auto* version = reader->userData<unsigned int>(ConfigKey::kMinProductVersion))
    print(out, fmt::format("{}: {} ({})\n", ConfigKey::kMinProductVersion, versionText(*version),
                           *version));
  if (const auto* revision = reader->userData<int>(ConfigKey::kRevision))
    print(out, fmt::format("{}: {}\n", ConfigKey::kRevision, *revision));
  return reader->refused().empty() ? 0 : 1;
}

int verifyArchive(const fs::path& archive, std::FILE* out) {
  if (!openArchive(archive, out)) return 2;
  // The preset checks look products up in the plug-in table, as the instrument does.
  Trommelux::installDefinitionTable();
  auto context = std::make_shared<ToolVerifyContext>();
  context->makerName = kMaker;
  context->productName = kProduct;
  context->pluginName = kProduct;
  context->verifyOnly = 1;
  context->presets = std::make_shared<ArchiveVerifyBridge>();
  // Runs on the worker. The path is captured by reference, which holds because runJob does not
  // return before the job is over; the context is captured by value and shared.
  auto body = [&, context](const std::shared_ptr<Progress>& progress,
                           const std::shared_ptr<ThreadContext>&) {
    verify({archive}, true, *progress, *context);
    // Returning with the summary still empty is fine here, as runJob checks for the cancel too.
    if (context->isCancelled()) return;
    for (const auto& report : context->reports) {
      for (const auto& note : report.notes) context->summary += "note: " + note + "\n";
      for (const auto& error : report.errors) context->summary += "error: " + error + "\n";
      const std::string path = AM_STD::pathToUtf8(report.path);
      context->summary += report.errors.empty()
                              ? fmt::format("verify for path {} passed.\n", path)
                              : fmt::format("verify for path {} reported {} problem(s).\n", path,
                                            report.errors.size());
      // Only errors count towards the exit status. A report with two notes and no errors still
      // says "passed" and leaves the result at 0; one with two errors adds 2 and makes it 1.
      context->errors += int(report.errors.size());
    }
  };
  return runJob(context, kVerifyThreadName, body, out);
}

// Shows what an install would do with each entry, without starting a job. Differing files do not
// change the status: it is 1 only when the reader refused entries, and 2 when the folder, the
// archive or its description cannot be used.
int planInstallInto(const fs::path& archive, const fs::path& dataFolder, std::FILE* out) {
  if (!AM_STD::isValidDataFolder(dataFolder, u"Trommelux")) {
    print(out, fmt::format("error: {} is not a Trommelux.data folder (with its Data entry)\n",
                           dataFolder.string()));
    return 2;
  }
  const auto reader = openArchive(archive, out);
  if (!reader) return 2;
  const auto* subProducts = reader->userData<std::vector<std::string>>(ConfigKey::kSubProduct);
  if (!subProducts) {
    print(out, "error: the description names no sub_product\n");
    return 2;
  }
  // The path is made absolute so that the folder lookup does not hang on the working directory.
  // Only a pointer to this local object is registered, so it must be withdrawn before the function
  // ends, yet stay in place while the receipt, the folder map and the plan are worked out.
  DataFolderLocation location(fs::absolute(dataFolder));
  AM_Platform::installPluginLocation(&location);
  // Stays at its default when the description lacks the manufacturer or main product, or when the
  // receipt cannot be read. The latter is only a warning, and the plan is still made.
  InstallWindow window;
  const auto* manufacturer = reader->userData<std::string>(ConfigKey::kManufacturer);
  const auto* mainProduct = reader->userData<std::string>(ConfigKey::kMainProduct);
  try {
    if (manufacturer && mainProduct)
      window = installWindowFromReceipt(
          readInstallReceipt(*manufacturer, *mainProduct, reader->displayName()));
  } catch (const std::exception& e) {
    print(out,
          fmt::format("warning: the receipt of the last install is unreadable - {}\n", e.what()));
  }
  const FolderMap map = makeFolderMap(kMaker, kProduct, *subProducts);
  const bool installNks = shouldInstallNks(*reader, map, *subProducts);
  std::set<std::string> modules;
  const InstallPlan plan = planInstall(*reader, true, map, window, modules, installNks);
  AM_Platform::installPluginLocation(nullptr);

  int folders = 0, identical = 0;
  for (const auto& entry : plan.entries) {
    // The order of the tests decides the word, because the flags can overlap: a file that exists
    // and is identical must read "identical", and an outdated one "replaced", before the plain
    // "differs" for one that exists is reached.
    const char* what = entry.isFolder    ? "folder"
                       : entry.identical ? "identical"
                       : entry.outdated  ? "replaced"
                       : entry.exists    ? "differs"
                                         : "new";
    folders += entry.isFolder;
    identical += entry.identical;
    print(out, fmt::format("{:<9} {} -> {}\n", what, AM_STD::pathToUtf8(entry.entryName),
                           AM_STD::pathToUtf8(entry.target())));
  }
  for (const auto& skipped : plan.skipped)
    print(out, fmt::format("skipped: {} - no folder of the product takes it\n", skipped));
  for (const auto& refused : reader->refused())
    print(out, errorLine(refusedEntryLine(refused, archive)));
  print(out, fmt::format("to write: {}, differing: {}, identical: {}, new folders: {}\n",
                         plan.toWrite, plan.differing, identical, folders));
  if (!modules.empty()) print(out, fmt::format("modules: {}\n", fmt::join(modules, ", ")));
  return reader->refused().empty() ? 0 : 1;
}

// The archive's extension chooses its format: the kind found for the path is checked here and then
// passed on to pack.
int packFolder(const fs::path& folder, const fs::path& archive, std::FILE* out) {
  if (classifyPath(folder) != kKindFolder) {
    print(out, fmt::format("error: {} is not a folder\n", folder.string()));
    return 2;
  }
  const int kind = classifyPath(archive);
  if (kind != kKindZip && kind != kKindSoundSet && kind != kKindLocale) {
    print(out, fmt::format("error: {} needs the extension .zip, .qorv-soundset or .qorv-locale\n",
                           archive.string()));
    return 2;
  }
  // An existing archive is never replaced: the job skips it.
  auto context = std::make_shared<ToolJobContext>();
  context->conflictDecision = PackThreadContext::kSkip;
  // A bare name such as "kit.zip" has an empty parent path, so the current folder stands in for
  // it.
  const fs::path target = archive.parent_path().empty() ? fs::path(".") : archive.parent_path();
  auto body = [&, context](const std::shared_ptr<Progress>& progress,
                           const std::shared_ptr<ThreadContext>&) {
    PackJobCounts counts;
    const bool packed = pack(kind, {{folder, target, archive}}, true, *progress, *context, &counts);
    if (context->isCancelled()) return;
    // Lines of the job's log ("ERROR: ...") mean no archive; the others name entries left out.
    bool archiveMade = true;
    for (const auto& line : counts.errors) {
      // Has to look at the raw line, since errorLine removes the prefix this test depends on.
      if (line.rfind("ERROR: ", 0) == 0) archiveMade = false;
      context->summary += line.find("ERROR: pack failed, destination archive") == 0
                              ? fmt::format("error: {} could not be created - it already exists\n",
                                            archive.string())
                              : errorLine(line);
    }
    context->errors = int(counts.errors.size()) + (packed || !counts.errors.empty() ? 0 : 1);
    context->summary +=
        archiveMade ? fmt::format("packed {} entries into {}, {} errors\n",
                                  counts.files + counts.folders, archive.string(), context->errors)
                    : fmt::format("{} errors\n", context->errors);
  };
  return runJob(context, kPackThreadName, body, out);
}

// The state of the target folder settles the conflict decision before the job starts. A missing or
// empty folder goes ahead with kSkip, one with content needs a yes and switches to kReplace, and a
// no returns 1 with the folder untouched.
int unpackArchive(const fs::path& archive, const fs::path& folder, std::FILE* out) {
  if (!openArchive(archive, out)) return 2;
  std::error_code ec;
  // The error code form does not throw for a folder that is not there yet; the status then simply
  // says it does not exist.
  const fs::file_status status = fs::status(folder, ec);
  if (fs::exists(status) && !fs::is_directory(status)) {
    print(out, fmt::format("error: nothing unpacked: {} is not a folder\n", folder.string()));
    return 1;
  }
  auto context = std::make_shared<ToolJobContext>();
  context->conflictDecision = PackThreadContext::kSkip;
  if (fs::exists(status)) {
    if (fs::is_empty(folder, ec)) {
      fs::remove(folder, ec);  // made again by the job
    } else if (askYesNo(
                   fmt::format("'{}' is not empty. Unpack into it anyway?", folder.string()))) {
      // The folder is replaced; the old one goes to the Trash once the new one is whole.
      context->conflictDecision = PackThreadContext::kReplace;
    } else {
      print(out, "nothing unpacked\n");
      return 1;
    }
  }
  auto body = [&, context](const std::shared_ptr<Progress>& progress,
                           const std::shared_ptr<ThreadContext>&) {
    PackJobCounts counts;
    const bool unpacked = unpack({{archive, folder, {}}}, true, *progress, *context, &counts);
    // Set before the cancel test; as in packFolder, a failure without a line counts as one error.
    context->errors = int(counts.errors.size()) + (unpacked || !counts.errors.empty() ? 0 : 1);
    if (context->isCancelled()) return;
    // When nothing at all came out, the first error becomes the headline instead of a count of
    // zero files.
    if (counts.files + counts.folders == 0 && !counts.errors.empty()) {
      // "ERROR: unpack failed, no space" becomes "error: unpack failed, no space", then loses both
      // leading parts and ends as "error: nothing unpacked: no space". The newline added by
      // errorLine survives the cuts and ends the headline.
      std::string first = errorLine(counts.errors.front()).substr(std::string("error: ").size());
      if (first.rfind("unpack failed, ", 0) == 0)
        first.erase(0, std::string("unpack failed, ").size());
      context->summary = "error: nothing unpacked: " + first;
      // Starts at 1 because the first error is already in the headline.
      for (std::size_t i = 1; i < counts.errors.size(); ++i)
        context->summary += errorLine(counts.errors[i]);
      return;
    }
    for (const auto& line : counts.errors) context->summary += errorLine(line);
    // Only files are named in the count, so an archive holding nothing but folders reports 0
    // files.
    context->summary += fmt::format("unpacked {} files into {}, {} errors\n", counts.files,
                                    folder.string(), context->errors);
  };
  return runJob(context, kUnpackThreadName, body, out);
}

// The steps depend on each other: the data folder must be registered before the preset folders are
// looked up, and the library must be ready before the job gets its bridge. Returns 2 when the
// set-up fails, 1 when the archive does not fit the product or the job counted errors, and 0
// otherwise.
int installArchiveInto(const fs::path& archive, const fs::path& dataFolder, std::FILE* out) {
  if (!AM_STD::isValidDataFolder(dataFolder, u"Trommelux")) {
    print(out, fmt::format("error: {} is not a Trommelux.data folder (with its Data entry)\n",
                           dataFolder.string()));
    return 2;
  }
  // The editor's drop would refuse it: so does the command line. (What does not open is the
  // job's to report.)
  if (const auto reader = createReader(archive);
      reader && reader->open(archive, false, keepEverything())) {
    if (const auto problem = compatibilityProblem(
            *reader, {kProduct, kProduct, unsigned(Trommelux::kVersionCode)})) {
      print(out, errorLine(*problem));
      print(out, "nothing installed\n");
      return 1;
    }
  }
  DataFolderLocation location(fs::absolute(dataFolder));
  AM_Platform::installPluginLocation(&location);
  // Withdraws the location on every way out, early returns and exceptions included. Declared after
  // the location, it is destroyed before it, so the registered pointer does not outlive the
  // object. What is declared further down, such as the database, goes away while the location is
  // still registered.
  struct Uninstall {
    ~Uninstall() { AM_Platform::installPluginLocation(nullptr); }
  } uninstall;

  // The "Presets" library as the instrument opens it: its file in the data folder's database
  // folder, the shared and the user's preset folders as its roots, the tag list in Scripts.
  const auto databaseFolder = SFindDirectory(14, 1, kMaker, kProduct, kProduct, 0);
  const auto local = SFindDirectory(AM_STD::kFolderPresets, 1, kMaker, kProduct, kProduct, 0);
  const auto user = SFindDirectory(AM_STD::kFolderPresets, 0, kMaker, kProduct, kProduct, 0);
  if (!databaseFolder || !local || !user) {
    print(out, "error: the preset folders of the data folder cannot be made\n");
    return 2;
  }
  const fs::path scripts = fs::absolute(dataFolder) / "Scripts";
  AM_Presets::Database database(*databaseFolder / "Trommelux_Presets.presetsdb");
  database.addRoot("\\Local", *local);
  database.addRoot("\\User", *user);
  // A reference into the database, which therefore has to outlive the bridge and the job that use
  // it.
  AM_Presets::Database::Impl& library = database.impl();
  library.setUp(scripts / "Trommelux_Presets.tags", scripts / "Trommelux.nksmap", false, false,
                false);
  // Drives the library's timer from this thread until no scan is running, no scan thread is left
  // and the published status has caught up with the current one. There is no time limit.
  const auto settle = [&library] {
    while (library.scanRunning() || library.hasScanThread() ||
           library.publishedStatus() != library.status()) {
      library.onTimer();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  // The status below means something only once the first scan has come to rest.
  settle();
  if (library.status() != AM_Presets::kStatusReady) {
    print(out,
          fmt::format("error: the preset library is not ready (status {})\n", library.status()));
    return 2;
  }

  auto context = std::make_shared<InstallThreadContext>();
  context->makerName = kMaker;
  context->productFolderName = kProduct;
  context->productName = kProduct;
  // Unlike pack and unpack, a conflict here is met by backing up; the backup flag tells afterwards
  // whether that happened.
  context->conflictDecision = InstallThreadContext::kBackUp;
  auto progress = std::make_shared<SharedProgress>();
  AM_TimerLoop loop;
  TerminalBar bar(stderr);
  // The service lives inside this block, so it is gone before the results are read, and also
  // before the handler runs if something throws.
  try {
    JobService service(loop);
    startInstallJob(service, std::make_shared<ArchiveLibraryBridge>(library), {archive}, context,
                    progress);
    while (loop.tick() > 0) {
      bar.draw(*progress);
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  } catch (const std::exception& e) {
    bar.end();
    print(out, fmt::format("error: the install could not start - {}\n", e.what()));
    return 2;
  }
  bar.end();
  // Lets any scan that the install set off finish before the results are printed and the database
  // is closed.
  settle();
  // The last progress message serves as the result line of the install.
  print(out, progress->currentMessage() + "\n");
  for (const auto& skipped : context->skipped)
    print(out, fmt::format("skipped: {} - no folder of the product takes it\n", skipped));
  if (context->backupFlag) print(out, "Some modified files were found and have been backed up.\n");
  if (context->errorCount > 0) {
    print(out, fmt::format("{} errors during install, first error: {}\n", context->errorCount,
                           context->firstError));
    // The first error is already in the line above, so the list goes on from the second.
    for (std::size_t i = 1; i < context->errors.size(); ++i)
      print(out, errorLine(context->errors[i]));
    return 1;
  }
  return 0;
}

}  // namespace soundset
