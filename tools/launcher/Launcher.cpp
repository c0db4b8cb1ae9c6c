/*
 * Runs the launcher's window and the update of the game. Open shows the window and starts a
 * version check on a worker thread; its result reaches Offered, and a later click leads to
 * StartUpdate, whose own worker ends in UpdateFinished. The workers do not touch the windows
 * themselves but hand calls to the event loop through PostToWindow. Stop cancels and joins both,
 * so they do not outlive the launcher. When an update brings a new launcher, a second process
 * started with a switch runs FinishLauncherUpdate to put it in place.
 */
#include "tools/launcher/Launcher.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "tools/common/ConfigRecords.h"
#include "tools/common/FrenchErrors.h"
#include "tools/common/JobRecovery.h"
#include "tools/common/ZipArchive.h"
#include "tools/launcher/VersionCheck.h"

namespace kestrel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUpdateFailed = "Echec de la mise à jour !";
constexpr const char* kUpdateDone = "La mise à jour est terminée.";
constexpr const char* kRestart = "Afin que la mise à jour prenne effet,\r\nle programme va se relancer.";
constexpr const char* kAskCancel = "Êtes vous sur de vouloir annuler l'opération en cours ?";
constexpr const char* kAskCancelCaption = "Mis à jour";
constexpr const char* kUpdateCaption = "Mise à jour de Skyforge";
constexpr const char* kCannotStart = "Impossible de lancer ";

}  // namespace

class Launcher::MainEvents final : public SkinWindowEvents {
public:
  explicit MainEvents(Launcher& launcher) : launcher_(launcher) {}
  void MouseMove(TPoint at) override {
    launcher_.main_.MouseMove(at);
    launcher_.ShowMain();
  }
  void LeftDown(TPoint at) override {
    if (launcher_.main_.LeftDown(at).Beep && launcher_.mainWindow_) launcher_.mainWindow_->Beep();
  }
  void LeftUp(TPoint at) override {
    const MainAction action = launcher_.main_.LeftUp(at);
    // Painting comes before the action, because the action may quit and destroy the window.
    launcher_.ShowMain();
    launcher_.Perform(action);
  }
  bool Draggable(TPoint at) const override { return launcher_.main_.Draggable(at); }
  void CloseRequested() override { launcher_.Quit(); }

private:
  Launcher& launcher_;
};

// StartUpdate creates the model and UpdateFinished drops it, so each handler tests for it first.
// Without a model the whole window can be dragged.
class Launcher::UpdateEvents final : public SkinWindowEvents {
public:
  explicit UpdateEvents(Launcher& launcher) : launcher_(launcher) {}
  void MouseMove(TPoint at) override {
    if (launcher_.updateModel_ && launcher_.updateModel_->MouseMove(at)) launcher_.ShowUpdate();
  }
  void LeftDown(TPoint at) override {
    if (launcher_.updateModel_ && launcher_.updateModel_->LeftDown(at).AskCancel) launcher_.AskCancel();
  }
  bool Draggable(TPoint at) const override { return !launcher_.updateModel_ || launcher_.updateModel_->Draggable(at); }

private:
  Launcher& launcher_;
};

// main_ is built from the member skin_, as the parameter has been moved from by then; skin_
// therefore has to be initialised before main_.
Launcher::Launcher(LauncherServices& services, LauncherStart start, LauncherSkin skin)
    : services_(services), settings_(std::move(start.Settings)), installFolder_(std::move(start.InstallFolder)),
      currentVersion_(start.CurrentVersion), publicKey_(std::move(start.PublicKey)), skin_(std::move(skin)),
      main_(skin_) {}

Launcher::~Launcher() {
  // The workers may post until they are joined. Only then is the flag cleared, which turns the
  // calls still waiting in the loop into nothing.
  Stop();
  *alive_ = false;
}

// Queues a call for the loop. The queued function carries its own copy of alive_ and tests it
// first, so a call that runs after the launcher is gone does not reach the dead object.
void Launcher::PostToWindow(std::function<void()> call) {
  services_.Loop.Post([alive = alive_, call = std::move(call)] {
    if (*alive) call();
  });
}

bool Launcher::Open() {
  mainEvents_ = std::make_unique<MainEvents>(*this);
  updateEvents_ = std::make_unique<UpdateEvents>(*this);
  main_.ResetSkinItems();
  mainWindow_ = services_.Windows.Open({settings_.AppName, main_.Width(), main_.Height(), true}, *mainEvents_);
  if (!mainWindow_) return false;
  ShowMain();
  // An update is offered only when it can be checked.
  if (installFolder_ && !publicKey_.empty()) {
    // The download is kept in a member so that Stop can cancel it while the worker is using it.
    versionDownload_ = services_.NewDownload();
    const VersionCheck check{settings_.WebSite, currentVersion_, services_.TempFolder};
    versionThread_ = std::thread([this, check, download = versionDownload_.get()] {
      const auto offer = VersionCheckThread(*download, check);
      PostToWindow([this, offer] { Offered(offer); });
    });
  }
  return true;
}

// Does nothing unless the model has changed, so handlers can call it after every event.
void Launcher::ShowMain() {
  if (!main_.Dirty || !mainWindow_) return;
  mainWindow_->Show(main_.Compose());
  mainWindow_->SetCursor(main_.Cursor);
  main_.Dirty = false;
}

void Launcher::ShowUpdate() {
  if (updateWindow_ && updateModel_) updateWindow_->Show(updateModel_->Compose());
}

void Launcher::Offered(const std::optional<UpdateOffer>& offer) {
  // Posting this call is the last thing the worker does, so the join hardly waits.
  if (versionThread_.joinable()) versionThread_.join();
  if (!offer || quitting_) return;
  offer_ = *offer;
  main_.OfferUpdate();
  ShowMain();
}

// Uses the install folder as the working folder, or an empty path when none is known. A failure is
// shown with the path and the system's error text, and the false result lets Perform keep the
// launcher open.
bool Launcher::StartProgram(const std::string& file) {
  const fs::path folder = installFolder_.value_or(fs::path());
  const ProgramStart started = services_.Desktop.StartProgram(file, {}, folder);
  if (started) return true;
  const std::string text = kCannotStart + (folder / file).string() + " :\r\n" + FrenchErrorText(started.Error);
  services_.Messages.Show(text, std::string(kGameTitle), MessageIcon::Error);
  return false;
}

void Launcher::Perform(MainAction action) {
  switch (action) {
    case MainAction::OpenGame:
      if (StartProgram(settings_.GameFileName)) Quit();
      break;
    case MainAction::OpenUninstall:
      if (StartProgram(settings_.UninstallFileName)) Quit();
      break;
    case MainAction::OpenManual: StartProgram(settings_.ManualFileName); break;
    case MainAction::OpenWebSite: services_.Desktop.OpenDocument(settings_.WebSite); break;
    case MainAction::Quit: Quit(); break;
    case MainAction::StartUpdate: StartUpdate(); break;
    case MainAction::None: break;
  }
}

void Launcher::StartUpdate() {
  main_.UpdateRunning = true;
  // The progress is shared by the window's model and the worker, so what an earlier update left is
  // cleared before either uses it.
  progress_.Reset();
  updateModel_ = std::make_unique<UpdateWindowModel>(skin_, progress_, services_.Text, offer_.DisplayVersion);
  updateWindow_ = services_.Windows.Open({kUpdateCaption, updateModel_->Width(), updateModel_->Height(), false},
                                         *updateEvents_);
  ShowUpdate();

  updateDownload_ = services_.NewDownload();
  // The worker uses these services by reference, so they stay in a member until it has been
  // joined. The redraw callback is called by the update's worker and therefore only posts
  // ShowUpdate.
  updateServices_ = std::make_unique<UpdateServices>(
      UpdateServices{*updateDownload_, services_.Store, services_.Time, progress_,
                     [this] { PostToWindow([this] { ShowUpdate(); }); }, services_.JobsFolder});
  UpdateJob job{settings_.WebSite, offer_, services_.TempFolder, installFolder_.value_or(fs::path()),
                settings_.LauncherVersion, publicKey_};
  // The job is moved into the thread, which then works on its own copy of the offer and the
  // settings.
  updateThread_ = std::thread([this, job = std::move(job)] {
    const UpdateResult result = UpdateThread(job, *updateServices_);
    PostToWindow([this, result] { UpdateFinished(result); });
  });
}

void Launcher::AskCancel() {
  // The worker goes on while the question is open, so the phase is read after the answer and not
  // before it.
  const bool yes = services_.Messages.AskYesNo(kAskCancel, kAskCancelCaption, MessageIcon::Error);
  // Once the installation has begun the update is finished whatever the answer.
  if (progress_.Phase == PhaseInstallation) return;
  // A No stores false and so also takes back an earlier request.
  progress_.CancelRequested = yes;
  if (yes && updateDownload_) updateDownload_->Cancel();
}

void Launcher::UpdateFinished(const UpdateResult& result) {
  // The join comes before the quitting test, so the thread is collected on either path.
  if (updateThread_.joinable()) updateThread_.join();
  if (quitting_) return;
  bool restart = false;
  switch (result.Outcome) {
    case UpdateOutcome::Failed: services_.Messages.Show(kUpdateFailed, std::string(kGameTitle), MessageIcon::Error); break;
    case UpdateOutcome::Cancelled: break;
    case UpdateOutcome::Done:
      services_.Messages.Show(kUpdateDone, std::string(kGameTitle), MessageIcon::None);
      currentVersion_ = offer_.Version;
      main_.UpdateAvailable = false;
      newLauncherVersion_ = result.NewLauncherVersion;
      // Only a launcher that was staged can be restarted.
      restart = settings_.LauncherVersion < newLauncherVersion_ && result.LauncherStaged;
      if (restart) {
        main_.Busy = false;
        services_.Messages.Show(kRestart, std::string(kGameTitle), MessageIcon::None);
        restartTimer_ = services_.Loop.SetTimer(100, [this] { RestartTimer(); });
      }
      break;
  }
  main_.UpdateRunning = false;
  updateWindow_.reset();
  updateModel_.reset();
  // The finished update's button does not stay highlighted.
  main_.ResetSkinItems();
  main_.Hovered = restart ? SkinQuit : -1;
  ShowMain();
  main_.Busy = false;
}

void Launcher::RestartTimer() {
  // Returning without killing the timer leaves the restart to a later tick.
  if (main_.Busy) return;
  services_.Loop.KillTimer(restartTimer_);
  restartTimer_ = 0;
  mainWindow_.reset();
  if (settings_.LauncherVersion < newLauncherVersion_) {
    // The started copy finds the switch in RunLauncher, moves the staged launcher into place and
    // starts it, while this process quits.
    services_.Desktop.StartProgram(services_.TempFolder / kLauncherFile, {std::string(kUpdateLauncherSwitch)});
  }
  Quit();
}

// Both flags are raised before the joins, so the worker can see the request and a queued
// UpdateFinished will do nothing but join. The call blocks until both workers return, which
// includes finishing an installation already begun. A second call, as from the destructor after
// Quit, finds nothing left to join.
void Launcher::Stop() {
  quitting_ = true;
  progress_.CancelRequested = true;  // ignored once the installation has begun
  if (versionDownload_) versionDownload_->Cancel();
  if (updateDownload_) updateDownload_->Cancel();
  JoinWorkers();
}

void Launcher::JoinWorkers() {
  if (versionThread_.joinable()) versionThread_.join();
  if (updateThread_.joinable()) updateThread_.join();
}

void Launcher::Quit() {
  Stop();
  if (restartTimer_) services_.Loop.KillTimer(restartTimer_);
  restartTimer_ = 0;
  updateWindow_.reset();
  mainWindow_.reset();
  // Comes last and lets the loop's Run return in RunLauncher.
  services_.Loop.Terminate();
}

bool FinishLauncherUpdate(const std::optional<fs::path>& installFolder, Shell& shell) {
  if (!installFolder) return false;
  const fs::path staged = *installFolder / kStagedLauncherFile;
  const fs::path launcher = *installFolder / kLauncherFile;
  struct stat st;
  // lstat does not follow links, so a symbolic link under the staged name is not a regular file
  // and is left alone.
  if (::lstat(staged.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    mode_t mode = 0755;
    // The new launcher takes over the old one's permissions and is made executable for its owner:
    // 0644 becomes 0744. With no old launcher it gets 0755.
    if (::stat(launcher.c_str(), &st) == 0) mode = (st.st_mode & 07777) | S_IXUSR;
    ::chmod(staged.c_str(), mode);
    std::error_code ignored;
    // The rename replaces the old launcher in one step. If it fails, the old file is still there
    // and is the one started below.
    fs::rename(staged, launcher, ignored);
  }
  return static_cast<bool>(shell.StartProgram(launcher, {}, *installFolder));
}

int RunLauncher(const std::vector<std::string>& arguments, LauncherServices& services, const Resources& resources) {
  // Runs first, so that the install folder and the game version are read from the store after any
  // recovery.
  RecoverInterruptedJobs(services.JobsFolder, services.Store);
  const std::vector<uint8_t> skinArchive = LoadResourceBlock(resources, kLauncherSkinResource, "FILE");
  const std::vector<uint8_t> config = LoadResourceBlock(resources, kLauncherConfigResource, "FILE");
  LauncherStart start;
  start.PublicKey = LoadResourceBlock(resources, kUpdateKeyResource, "FILE");
  start.InstallFolder = ReadInstallFolder(services.Store);
  try {
    if (const auto entries = ReadConfigRecords(config)) ApplyLauncherConfig(*entries, start.Settings, start.CurrentVersion);
  } catch (const EConfigError& e) {
    std::fprintf(stderr, "Launcher: %s\n", e.what());  // no settings, as without the resource
  }
  // The version in the store takes precedence over the one in the configuration, so it has to be
  // read after it.
  if (const auto version = ReadGameVersion(services.Store)) start.CurrentVersion = *version;

  // Handled before the skin is loaded, since this run opens no window. It returns 0 whether or not
  // the launcher could be started.
  if (std::find(arguments.begin(), arguments.end(), kUpdateLauncherSwitch) != arguments.end()) {
    FinishLauncherUpdate(start.InstallFolder, services.Desktop);
    return 0;
  }

  LauncherSkin skin;
  try {
    skin = LoadSkinBitmaps(std::span<const uint8_t>(skinArchive));
  } catch (const ESkinError& e) {
    std::fprintf(stderr, "Launcher: %s\n", e.what());
    return 1;
  }
  // A failure inside an event does not end the launcher.
  services.Loop.SetExceptionHandler([](std::exception_ptr failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Launcher: %s\n", e.what());
    }
  });
  Launcher launcher(services, std::move(start), std::move(skin));
  if (!launcher.Open()) return 1;
  services.Loop.Run();
  return 0;
}

}  // namespace kestrel
