/*
 * Checks sound sets that are dragged, pasted or picked in a file dialog, and hands them to a
 * background install, pack or unpack job. dragEnter opens each candidate until one fails and keeps
 * the verdict, the display name and the checked paths; dropResponse turns these and the session's
 * state into the text and effect shown, and drop tests the state again before it starts a job. The
 * timer then drives the job service until the job's context is gone, whereupon the receiver gives
 * itself up. A receiver can be destroyed while its job runs, so the install's completion holds it
 * weakly and a shared timer client takes over the ticking.
 */
#include "AM_ArchiveReceiver.h"

#include <fmt/format.h>

#include <exception>
#include <utility>

#include "AM_ArchiveProgress.h"
#include "AM_Clipboard.h"
#include "AM_Dialog.h"
#include "AM_DragDrop.h"
#include "AM_FileArchive.h"
#include "AM_FilesystemSupport.h"
#include "AM_FolderService.h"
#include "AM_IViewParts.h"
#include "AM_InstallJob.h"
#include "AM_PackJobs.h"
#include "AM_PreferenceFile.h"
#include "AM_PresetFolders.h"
#include "AM_RootView.h"
#include "AM_SoundSetConfig.h"
#include "AM_VerifyJob.h"
#include "AM_View_Interface.h"
#include "ArchiveLibraryBridge.h"
#include "ArchiveVerifyBridge.h"
#include "ModulePresetList.h"
#include "ProcessDescription.h"

namespace fs = std::filesystem;

namespace archive_receiver_cpp {

constexpr std::int32_t kMessageProgress = 62;
constexpr std::int32_t kMessageModuleInstalled = 73;
constexpr std::uint32_t kModuleAddress = 2048;
constexpr std::int32_t kFolderBackups = 19;
// Offered to selectDropEffect when the checked sets may be dropped; otherwise 0 is offered.
constexpr std::int32_t kAllEffects =
    AM_DragDrop::kEffectCopy | AM_DragDrop::kEffectMove | AM_DragDrop::kEffectLink;
constexpr const char* kPresets = "Presets";

// Ticks the job service of nobody: jobs whose receiver was replaced are finished and released by
// this client of the editor that last left one, until none is left.
class LeftJobs final : public AM_TimerClient {
 public:
  // The answer doubles as the request for another tick: true while reapAbandoned still counts a
  // job, false once it reports 0.
  bool timerTask() override { return AM_FileArchive::JobService::reapAbandoned() > 0; }
};

// The client has to outlive the receivers, because a receiver registers it from its own
// destructor. The function-local static gives all of them the same object.
LeftJobs& leftJobs() {
  static LeftJobs jobs;
  return jobs;
}

// The library of the "Presets" list for an install: kept alive while the job holds it.
class HeldLibrary final : public AM_FileArchive::InstallLibrary {
 public:
  explicit HeldLibrary(std::shared_ptr<AM_Presets::Database> database)
      : mDatabase(std::move(database)), mBridge(mDatabase->impl()) {}
  void markBusy() override { mBridge.markBusy(); }
  void applyFileChanges(const std::vector<fs::path>& changedFiles,
                        const std::vector<fs::path>& newFiles,
                        const std::function<void(int last, int current)>& progress) override {
    mBridge.applyFileChanges(changedFiles, newFiles, progress);
  }
  void markReady() override { mBridge.markReady(); }

 private:
  // Must stay declared before mBridge. Members are initialised in this order, so the constructor
  // first moves the pointer in here and then calls impl() through it; in destruction the bridge
  // goes first, while the database is still held.
  std::shared_ptr<AM_Presets::Database> mDatabase;
  ArchiveLibraryBridge mBridge;
};

// Null when the editor has no view, or when the list found is missing or not a ModulePresetList,
// so callers have to test the result.
ModulePresetList* presetsList(AM_IViewParts& viewMan) {
  AM_View_Interface* view = viewMan.values();
  return view ? dynamic_cast<ModulePresetList*>(view->findPresetList(kPresets)) : nullptr;
}

// The receiver of a finished install, when it is still there: the editor's side of the
// completion (boxes, messages, the installed set shown). The library is set ready in any case.
void completeInstall(AM_IViewParts* viewMan, AM_FileArchive::InstallThreadContext& context,
                     const std::optional<fs::path>& backupsRoot) {
  // Errors do not end the completion: an install that failed in part still reports its backups,
  // rescans the list and shows the last set it installed.
  if (viewMan && context.errorCount > 0)
    AM_STD::messageBox("ERROR During Installation", AM_FileArchive::installErrorText(context),
                       AM_STD::MessageButtons::Ok, AM_Platform::DialogIcon::Error);
  if (viewMan && context.backupFlag) {
    const std::string answer = AM_STD::runDialog(
        "Installation completed", "Some modified files were found and have been backed up.\n",
        {"OK", "Show..."}, 1);
    // The folder this install made (the last one), else the root they are made in.
    const std::optional<fs::path> shown =
        context.backupFolders.empty() ? backupsRoot : context.backupFolders.back();
    // runDialog's answer is compared with the button's label, so the two "Show..." strings must
    // stay equal. Without a backup folder and without a root there is nothing to reveal.
    if (answer == "Show..." && shown) AM_STD::revealInExplorer(*shown);
  }
  // Ready before the list looks again; finish would do it after us.
  if (std::shared_ptr<AM_FileArchive::InstallLibrary> library = std::exchange(context.library, {}))
    library->markReady();
  // With the receiver gone the work ends here, but the library has already been marked ready and
  // the exchange has emptied context.library.
  if (!viewMan) return;
  ModulePresetList* list = presetsList(*viewMan);
  // The rescan comes before the folder search below, which is to find a set whose files have only
  // just arrived.
  if (list) list->rescanLibrary();
  // The pointer sent leads into the context's own string, so a listener that keeps the name beyond
  // the context's life has to copy it.
  if (AM_RootView* root = viewMan->tree().getRootView())
    for (const std::string& module : context.installedModuleNames)
      root->send(kModuleAddress, kMessageModuleInstalled, 0, const_cast<char*>(module.c_str()));
  // One set is shown, the last installed: after installing A and then B, the list opens B. An
  // empty last name shows nothing.
  if (!list || !list->rootFolder() || context.installedSoundSets.empty() ||
      context.installedSoundSets.back().empty())
    return;
  PresetFolder* user = list->rootFolder()->findFolderByName("User", false);
  // The cast gives null both for a missing "User" folder and for one of another type, so this one
  // test covers both.
  if (!dynamic_cast<PresetFileFolder*>(user)) return;
  if (PresetFolder* set = user->findFolderByName(context.installedSoundSets.back(), false))
    list->showFolder(set, 1);
}

}  // namespace archive_receiver_cpp

AM_ArchiveReceiver::AM_ArchiveReceiver(AM_IViewParts& viewMan)
    : mViewMan(viewMan), mAlive(std::make_shared<AM_ArchiveReceiver*>(this)) {
  // Paired with removeTimerTask in the destructor; a registration left behind would tick a dead
  // object.
  mViewMan.session().addTimerTask(this);
}

AM_ArchiveReceiver::~AM_ArchiveReceiver() {
  mAlive.reset();  // a completion that still runs leaves the editor alone
  mViewMan.session().removeTimerTask(this);
  // Read in the destructor's body because mJobs, a member, is destroyed only after the body ends.
  // After a normal end the context is already null, and no follow-up client is registered.
  const std::shared_ptr<AM_FileArchive::ThreadContext>& job = mJobs.context();
  // The service keeps a job that still runs; someone must tick it to its end, also when no
  // new receiver comes.
  if (job && job->isRunning() && job->state() != AM_FileArchive::ThreadContext::kFinished &&
      !mViewMan.session().isBeingDeleted())
    mViewMan.session().addTimerTask(&archive_receiver_cpp::leftJobs());
}

bool AM_ArchiveReceiver::isLeftJobRunning() {
  // Not a pure query: asking also gives the abandoned jobs a chance to be finished and released,
  // just as a tick of LeftJobs does.
  return AM_FileArchive::JobService::reapAbandoned() > 0;
}

// ---- Evaluation

void AM_ArchiveReceiver::dragEnter(AM_DragDrop::Session& session) {
  mFolders = false;
  const AM_Clipboard::Item* archives =
      session.findItem(AM_Clipboard::Item::kFiles, AM_Clipboard::kSoundSet);
  const AM_Clipboard::Item* folders =
      session.findItem(AM_Clipboard::Item::kFiles, AM_Clipboard::kFolder);
  if (!archives && !folders) return;
  mEvaluated = true;
  // Emptied before the checks, so that a check that fails or throws leaves no paths from an
  // earlier evaluation.
  mChecked.clear();
  // Both kinds are checked: a drop installs every dragged set, so each must pass.
  bool passed = true;
  try {
    if (archives) passed = checkArchives(archives->files);
    // Folders are not opened once an archive has failed, since a single failure rejects the whole
    // drop.
    if (passed && folders) passed = checkSoundsetFolders(folders->files);
  } catch (const std::exception& e) {  // a folder that cannot be examined
    AM_FileArchive::logLine(fmt::format("ERROR: sound sets could not be checked - {}", e.what()));
    passed = false;
  }
  // Steers a paste: true packs the folders, false unpacks the archives. A mix of both counts as
  // archives, so its folders are not packed.
  mFolders = folders && !archives;
  mRejected = !passed;
  if (!passed) return;
  // Folders go first and archives after them, the same order droppedSoundSets builds. With folder
  // A and archive B both lists are [A, B]; in another order an unchanged drop would compare
  // unequal and be checked a second time.
  if (folders) mChecked = folders->files;
  if (archives) mChecked.insert(mChecked.end(), archives->files.begin(), archives->files.end());
}

bool AM_ArchiveReceiver::checkSoundSet(const fs::path& path, const char* noReader,
                                       const char* notOpened) {
  // The reader serves this check alone and is released on return; the jobs are given paths, not
  // readers.
  std::unique_ptr<AM_FileArchive::Reader> reader = AM_FileArchive::createReader(path);
  if (!reader) {
    // noReader and notOpened are format strings with one placeholder for the path. They arrive as
    // parameters, so fmt cannot check them at compile time and needs fmt::runtime.
    AM_FileArchive::logLine(fmt::format(fmt::runtime(noReader), path.string()));
    return false;
  }
  if (!reader->open(path, false, AM_FileArchive::keepEverything())) {
    AM_FileArchive::logLine(fmt::format(fmt::runtime(notOpened), path.string()));
    return false;
  }
  // Set before the compatibility test, so that the "not compatible" text can name the set that was
  // turned down.
  setNameFromReader(*reader);
  if (isCompatible(*reader)) return true;
  AM_FileArchive::logLine(
      fmt::format("ERROR: archive '{}' does not conform to plugin.", path.string()));
  return false;
}

bool AM_ArchiveReceiver::checkArchives(const std::vector<fs::path>& paths) {
  // Stops at the first failure, which leaves mName with that set's name if it could be opened. An
  // empty list passes.
  for (const fs::path& path : paths)
    if (!checkSoundSet(path, "ERROR: no reader for path '{}'",
                       "ERROR: reader could not open path '{}'"))
      return false;
  return true;
}

bool AM_ArchiveReceiver::checkSoundsetFolders(const std::vector<fs::path>& paths) {
  for (const fs::path& path : paths) {
    std::error_code error;
    // The error_code overload turns a missing or unreadable path into false instead of an
    // exception, so it is logged and rejected like a plain file.
    if (!fs::is_directory(path, error) || !AM_FileArchive::hasConfigJson(path)) {
      AM_FileArchive::logLine(fmt::format("ERROR: path '{}' is not an archive.", path.string()));
      return false;
    }
    if (!checkSoundSet(path, "ERROR: could not create reader for archive '{}'.",
                       "ERROR: could not load archive '{}'."))
      return false;
  }
  return true;
}

void AM_ArchiveReceiver::setNameFromReader(const AM_FileArchive::Reader& reader) {
  const std::string* title = reader.userData<std::string>(AM_FileArchive::ConfigKey::kTitle);
  // Without a title in the description the file name has to do: "Pad.qorv-soundset" is shown as
  // "Pad".
  mName = title ? *title : reader.path().stem().string();
}

bool AM_ArchiveReceiver::isCompatible(const AM_FileArchive::Reader& reader) {
  const ProductIdentity identity = mViewMan.session().productIdentity();
  // versionCode is passed on unconverted, so it must already be packed the way ProductForSoundSets
  // expects: version 1.2.3 is 0x010203, or 66051. A returned text is the reason for refusal; no
  // text means the set fits.
  const auto problem = AM_FileArchive::compatibilityProblem(
      reader, {identity.productFolderName, identity.productName,
               unsigned(mViewMan.session().getProcessDescription().versionCode)});
  if (problem) AM_FileArchive::logLine(*problem);
  return !problem;
}

// ---- The drop

AM_DragDrop::Response AM_ArchiveReceiver::dropResponse(AM_DragDrop::Session& session) {
  AM_DragDrop::Response response;
  response.text = "Not Allowed";
  std::int32_t supported = 0;
  // The first matching branch decides, so a busy state hides the verdict on the sets. The empty
  // branches keep "Not Allowed" and the 0 in supported.
  if (mViewMan.session().isArchiveOperationRunning()) {
  } else if (isLeftJobRunning()) {
    response.text = "operation in progress";
  } else if (mViewMan.session().isPresetDatabaseBusy()) {
    response.text = "blocked during preset scan";
  } else if (mJobs.isRunning()) {
    response.text = "operation in progress";
  } else if (!mEvaluated) {
  } else if (mRejected) {
    // mName takes the place of %1. The leading 0 is provisional, as kind is assigned after the
    // chain.
    response = {0, "'%1' not compatible", mName};
  } else {
    response = {0, session.isPaste() ? (mFolders ? "pack '%1'" : "unpack '%1'") : "install '%1'",
                mName};
    supported = archive_receiver_cpp::kAllEffects;
  }
  // Refusals pass through here too, with no effect on offer.
  response.kind = AM_DragDrop::selectDropEffect(session, supported);
  return response;
}

std::int32_t AM_ArchiveReceiver::dragOver(AM_DragDrop::Session& session) {
  session.response = dropResponse(session);
  return session.response.kind;
}

std::vector<fs::path> AM_ArchiveReceiver::droppedSoundSets(AM_DragDrop::Session& session) {
  std::vector<fs::path> paths;
  for (std::int32_t kind : {AM_Clipboard::kFolder, AM_Clipboard::kSoundSet})
    if (const AM_Clipboard::Item* item = session.findItem(AM_Clipboard::Item::kFiles, kind))
      paths.insert(paths.end(), item->files.begin(), item->files.end());
  // The comparison is by content and order. It spares an unchanged drop from being opened and
  // checked again.
  if (paths == mChecked) return paths;
  // The items changed since they were checked: what is installed is what passed.
  dragEnter(session);
  // dragEnter has rebuilt mChecked and mRejected from the present items; drop takes an empty list
  // as nothing to install.
  return mRejected ? std::vector<fs::path>{} : mChecked;
}

void* AM_ArchiveReceiver::drop(AM_DragDrop::Session& session) {
  // The state is asked again because another operation or a preset scan can have begun since the
  // last dragOver.
  if (mViewMan.session().isArchiveOperationRunning() || isLeftJobRunning() ||
      mViewMan.session().isPresetDatabaseBusy()) {
    AM_FileArchive::logLine("ERROR: on drop blocked.");
    return nullptr;
  }
  if (!mEvaluated || mRejected) {
    AM_FileArchive::logLine("ERROR: on drop archive rejected.");
    return nullptr;
  }
  if (session.isPaste()) {
    // Starting a job can throw, for instance when no thread can be created. startInstall catches
    // this itself and shows a box; a paste is caught here and only logged.
    try {
      return startPaste(session);
    } catch (const std::exception& e) {
      AM_FileArchive::logLine(fmt::format("ERROR: the job could not start - {}", e.what()));
      return nullptr;
    }
  }
  const std::vector<fs::path> paths = droppedSoundSets(session);
  if (paths.empty()) return nullptr;
  return startInstall(paths) ? this : nullptr;
}

void AM_ArchiveReceiver::announceProgress(
    const std::shared_ptr<AM_FileArchive::Progress>& progress) {
  // The message carries the address of this local shared_ptr, which is valid until send returns. A
  // listener that wants to keep the progress must copy the shared_ptr, not the address.
  std::shared_ptr<AM_FileArchive::Progress> shown = progress;
  if (AM_RootView* root = mViewMan.tree().getRootView())
    root->send(0, archive_receiver_cpp::kMessageProgress, 0, &shown);
}

bool AM_ArchiveReceiver::startInstall(const std::vector<fs::path>& sources) {
  ModulePresetList* list = archive_receiver_cpp::presetsList(mViewMan);
  if (!list || !list->library()) {
    AM_FileArchive::logLine("ERROR: install without a preset library.");
    mViewMan.session().queueMessageBox("ERROR During Installation",
                                       "The preset library is not open.");
    return false;
  }
  auto context = std::make_shared<AM_FileArchive::InstallThreadContext>();
  // Conflicts are settled without a question, unlike in the paste jobs, which use kAsk;
  // completeInstall tells the user about the backups at the end.
  context->conflictDecision = AM_FileArchive::InstallThreadContext::kBackUp;
  const ProductIdentity product = mViewMan.session().productIdentity();
  context->copyFrom(product);
  // Looked up now and captured by value, because the completion may run when the receiver is gone.
  const std::optional<fs::path> backups =
      SFindProductDirectory(archive_receiver_cpp::kFolderBackups, 1, &product, 0);
  // The context owns this function, so capturing its shared_ptr would form a cycle that never
  // frees it; the raw pointer is valid as long as the function is stored there. The weak pointer
  // fails to lock once the destructor has reset mAlive, and completeInstall then gets a null
  // viewMan and leaves the editor alone.
  context->completion = [alive = std::weak_ptr<AM_ArchiveReceiver*>(mAlive), job = context.get(),
                         backups] {
    const std::shared_ptr<AM_ArchiveReceiver*> receiver = alive.lock();
    archive_receiver_cpp::completeInstall(receiver ? &(*receiver)->mViewMan : nullptr, *job,
                                          backups);
  };
  try {
    AM_FileArchive::startInstallJob(
        mJobs, std::make_shared<archive_receiver_cpp::HeldLibrary>(list->library()), sources,
        context, std::make_shared<AM_FileArchive::SharedProgress>(),
        [this](const std::shared_ptr<AM_FileArchive::Progress>& progress) {
          announceProgress(progress);
        });
  } catch (const std::exception& e) {
    // The failure is reported right here, so the context must not report an end of the install as
    // well.
    context->completion = nullptr;
    AM_FileArchive::logLine(fmt::format("ERROR: the install could not start - {}", e.what()));
    mViewMan.session().queueMessageBox("ERROR During Installation",
                                       fmt::format("The install could not start: {}", e.what()));
    return false;
  }
  return true;
}

void* AM_ArchiveReceiver::startPaste(const AM_DragDrop::Session& session) {
  const auto announce = [this](const std::shared_ptr<AM_FileArchive::Progress>& progress) {
    announceProgress(progress);
  };
  const auto progress = std::make_shared<AM_FileArchive::SharedProgress>();
  if (mFolders) {
    const AM_Clipboard::Item* folders =
        session.findItem(AM_Clipboard::Item::kFiles, AM_Clipboard::kFolder);
    if (!folders) {
      AM_FileArchive::logLine("ERROR[pack]: no folders in clipboard.");
      return nullptr;
    }
    if (folders->files.empty()) {
      AM_FileArchive::logLine("ERROR[pack]: folder list empty.");
      return this;
    }
    auto context = std::make_shared<AM_FileArchive::VerifyThreadContext>();
    context->conflictDecision = AM_FileArchive::PackThreadContext::kAsk;
    context->copyFrom(mViewMan.session().productIdentity());
    // Has to follow copyFrom, which fills productName; the verify job reads pluginName.
    context->pluginName = context->productName;
    context->presets = std::make_shared<ArchiveVerifyBridge>();
    // verifyOnly keeps its default of 0, so when every folder passes, the same worker goes on to
    // pack them.
    mJobs.start(context, progress, AM_FileArchive::kVerifyThreadName,
                AM_FileArchive::verifyAndPackJobBody(folders->files), announce);
    return this;
  }
  const AM_Clipboard::Item* archives =
      session.findItem(AM_Clipboard::Item::kFiles, AM_Clipboard::kSoundSet);
  if (!archives) {
    AM_FileArchive::logLine("ERROR[unpack]: no archive in clipboard.");
    return nullptr;
  }
  auto context = std::make_shared<AM_FileArchive::PackThreadContext>();
  context->conflictDecision = AM_FileArchive::PackThreadContext::kAsk;
  mJobs.start(context, progress, AM_FileArchive::kUnpackThreadName,
              AM_FileArchive::unpackJobBody(archives->files, std::nullopt), announce);
  return this;
}

// ---- The job's end

bool AM_ArchiveReceiver::timerTask() {
  // Noted before the tick, because the tick is what can release the context. Only the change from
  // a job to none counts as the end; a receiver that has not started a job yet keeps ticking.
  const bool hadJob = mJobs.context() != nullptr;
  mJobs.timerTask();
  if (!hadJob || mJobs.context()) return true;
  // The job has ended and its completion ran: this receiver is done.
  if (mViewMan.session().dropReceiver() == this)
    mViewMan.session().setDropReceiver(nullptr);  // deletes this
  // The object may already be deleted at this point, so nothing here may touch a member. The
  // comparison with dropReceiver() keeps it from deleting a receiver that has taken its place.
  return false;
}

// ---- "Install Soundset..."

void installSoundsetViaFileDialog(AM_IViewParts& viewMan) {
  if (viewMan.session().isArchiveOperationRunning() || AM_ArchiveReceiver::isLeftJobRunning() ||
      viewMan.session().isPresetDatabaseBusy()) {
    AM_FileArchive::logLine("ERROR: on install blocked.");
    return;
  }
  const std::optional<fs::path> downloads =
      SFindDirectory(AM_STD::kFolderDownloads, 1, "", "", "", 0);
  const std::optional<fs::path> picked = AM_STD::openFileDialog(
      "Select qorv Soundset", AM_Platform::FileFilter{"qorv Soundset", {".qorv-soundset"}},
      downloads);
  if (!picked) return;
  auto receiver = std::make_unique<AM_ArchiveReceiver>(viewMan);
  // Called directly, without dragEnter, so mEvaluated and mRejected are not set by this route;
  // that is why startInstall is used below and not drop.
  if (!receiver->checkArchives({*picked})) {
    // Destroyed before the dialog opens, which takes the unused receiver off the session's timer
    // while the user reads.
    receiver.reset();
    AM_STD::runDialog("Could not Install",
                      fmt::format("Soundarchive '{}' not compatible", picked->stem().string()),
                      {"OK"}, 4);
    return;
  }
  // Taken before the move, which leaves the unique_ptr empty. The session owns the receiver from
  // then on, and timerTask relies on that to give it up when the job ends.
  AM_ArchiveReceiver& installer = *receiver;
  viewMan.session().setDropReceiver(std::move(receiver));
  installer.startInstall({*picked});
}

// Sets or clears both hooks together. The lambdas capture nothing, so they can be kept after this
// function returns.
void registerArchiveReceiver(bool on) {
  if (!on) {
    AM_ViewArchiveReceiver::setFactory({});
    AM_ViewArchiveReceiver::setSoundsetInstaller({});
    return;
  }
  AM_ViewArchiveReceiver::setFactory([](AM_ViewMan& viewMan) {
    return std::make_unique<AM_ArchiveReceiver>(AM_ViewArchiveReceiver::partsOf(viewMan));
  });
  AM_ViewArchiveReceiver::setSoundsetInstaller([](AM_ViewMan& viewMan) {
    installSoundsetViaFileDialog(AM_ViewArchiveReceiver::partsOf(viewMan));
  });
}
