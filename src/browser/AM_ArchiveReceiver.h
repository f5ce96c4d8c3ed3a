#pragma once
// AM_ArchiveReceiver: the editor's receiver of sound sets. The view manager makes one when a drag
// holds sound-set archives or sound-set folders (the factory that registerArchiveReceiver sets)
// and hands it the whole drag: the receiver checks the sets against the product at drag enter,
// answers the drop description on every drag-over, and on a drop installs them (a paste of
// folders verifies and packs them, a paste of archives unpacks them). The help menu's
// "Install Soundset..." makes one for a file picked in a dialog.
//
//   registerArchiveReceiver();                      // once, where the editor is assembled
//   viewMan.chooseDropReceiver(session);            // drag enter: makes a receiver
//   viewMan.dragOver(session);                      // "install 'Strings'", copy
//   viewMan.dragDrop(session);                      // the install job starts
//   ... every editor timer step: the job's questions, then its completion ...
//
// The receiver owns its job (an AM_FileArchive::JobService it drives from its own timer task):
// once the job has ended and its completion ran, the receiver has the view manager destroy it.
// Replaced while its job runs (a new drag enters, the editor closes), it leaves the job to the
// job service: the worker runs on, its questions are answered "not asked", its context is
// released on the editor's thread, and an install still sets the library ready again. Until
// such a job has ended, new sound-set drags answer "operation in progress".
//
// Every refusal is a debug-log line and shows only as the drop description; nothing a sound set
// holds (a mistyped description value too) makes a check throw.
//
// Thread: [editor] for everything; the jobs' bodies run on their workers.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AM_ArchiveJobService.h"
#include "AM_TimerClient.h"
#include "AM_ViewArchiveReceiver.h"

class AM_IViewParts;
class ModulePresetList;

namespace AM_FileArchive {
class Reader;
class InstallThreadContext;
class Progress;
}  // namespace AM_FileArchive

class AM_ArchiveReceiver final : public AM_ViewArchiveReceiver, public AM_TimerClient {
 public:
  explicit AM_ArchiveReceiver(AM_IViewParts& viewMan);
  ~AM_ArchiveReceiver() override;
  AM_ArchiveReceiver(const AM_ArchiveReceiver&) = delete;
  AM_ArchiveReceiver& operator=(const AM_ArchiveReceiver&) = delete;

  // ---- AM_DragDrop::Receiver
  // Examines the dragged sound sets: the archives and the folders, each checked when present.
  void dragEnter(AM_DragDrop::Session& session) override;
  // The drop description into the session's response (text with "%1", detail for it); answers
  // the effect (0: none).
  std::int32_t dragOver(AM_DragDrop::Session& session) override;
  // A drop installs, a paste packs or unpacks; this when a job was started (or an empty folder
  // list was pasted), null when refused.
  void* drop(AM_DragDrop::Session& session) override;
  bool isArchiveJobRunning() const override { return mJobs.isRunning(); }

  // ---- AM_TimerClient: the job's questions and end step. Once the job's completion ran the
  // receiver is destroyed (when it is the view manager's current one) and answers false.
  bool timerTask() override;

  // The drop description of the session (the effect chosen is kept in the session).
  AM_DragDrop::Response dropResponse(AM_DragDrop::Session& session);
  // Each path opened and checked against the product, stopping at the first failure (logged).
  bool checkArchives(const std::vector<std::filesystem::path>& paths);
  bool checkSoundsetFolders(const std::vector<std::filesystem::path>& paths);
  // The opened reader's description against the product; false (logged) when it does not fit
  // or a value has the wrong type.
  bool isCompatible(const AM_FileArchive::Reader& reader);
  // name = the description's title, else the file name without its extension.
  void setNameFromReader(const AM_FileArchive::Reader& reader);
  // Starts the install job (back up changed files). False when it could not start: the
  // library was not ready or no thread could be started (logged, an error box queued).
  bool startInstall(const std::vector<std::filesystem::path>& sources);

  bool evaluated() const { return mEvaluated; }
  bool rejected() const { return mRejected; }
  bool folders() const { return mFolders; }
  const std::string& name() const { return mName; }
  const std::shared_ptr<AM_FileArchive::ThreadContext>& context() const { return mJobs.context(); }

  // Whether any sound-set job whose receiver was replaced still runs (process-wide).
  static bool isLeftJobRunning();

 private:
  // A timer host for the job service: the receiver ticks the service itself, so that its own
  // end (which destroys the service) never comes in the middle of the view manager's pass over
  // its clients.
  class OwnTicks final : public AM_TimerHost {
   public:
    void addTimerTask(AM_TimerClient*) override {}
    void removeTimerTask(AM_TimerClient*) override {}
  };

  // The paths of a drop: the dragged sound-set folders and archives, the ones the last
  // evaluation passed.
  std::vector<std::filesystem::path> droppedSoundSets(AM_DragDrop::Session& session);
  void* startPaste(const AM_DragDrop::Session& session);
  // One sound set opened and checked; the texts log a missing reader and a failed open.
  bool checkSoundSet(const std::filesystem::path& path, const char* noReader,
                     const char* notOpened);
  void announceProgress(const std::shared_ptr<AM_FileArchive::Progress>& progress);

  AM_IViewParts& mViewMan;
  bool mRejected = false;
  bool mEvaluated = false;
  bool mFolders = false;
  std::string mName;
  std::vector<std::filesystem::path> mChecked;  // the paths the last evaluation passed
  // Held while the receiver lives; the job's completion looks at it and leaves the editor alone
  // once the receiver is gone.
  std::shared_ptr<AM_ArchiveReceiver*> mAlive;
  OwnTicks mTicks;
  AM_FileArchive::JobService mJobs{mTicks};
};

// The help menu's "Install Soundset...": a ".qorv-soundset" picked in a file dialog (starting in
// Downloads) is checked and installed; one that does not fit shows "Could not Install".
void installSoundsetViaFileDialog(AM_IViewParts& viewMan);

// Sets the view framework's receiver factory and sound-set installer to the above (true), or
// takes them away (false). Where the editor is assembled, before any editor opens.
void registerArchiveReceiver(bool on = true);
