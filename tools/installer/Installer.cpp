/*
 * Connects the wizard, its window and the job thread. Window events go to the wizard and are
 * followed by Refresh, which redraws only when the model is dirty. StartInstall runs InstallThread
 * on job_, and its progress and result come back as calls posted to the event loop, so wizard
 * state is changed on the window thread alone. RunInstaller recovers earlier jobs, loads the
 * resources, opens the window and runs the loop until it ends.
 */
#include "tools/installer/Installer.h"

#include "tools/common/ConfigRecords.h"
#include "tools/common/JobRecovery.h"
#include "tools/installer/Product.h"

namespace kestrel {

namespace fs = std::filesystem;

class Installer::WindowEvents final : public SkinWindowEvents {
public:
  explicit WindowEvents(Installer& installer) : installer_(installer) {}

  void MouseMove(TPoint point) override {
    installer_.wizard_.MouseMove(point);
    installer_.Refresh();
  }
  void LeftUp(TPoint point) override {
    installer_.wizard_.LeftUp(point);
    installer_.Refresh();
  }
  bool Draggable(TPoint point) const override { return installer_.wizard_.Draggable(point); }
  void CloseRequested() override {
    installer_.wizard_.CloseRequested();
    installer_.Refresh();
  }

private:
  Installer& installer_;
};

// Runs on the job's thread: hands every change to the window thread.
class Installer::JobListener final : public InstallListener {
public:
  explicit JobListener(Installer& installer) : installer_(installer) {}

  void ProgressChanged(int step) override {
    // Captures the installer and not the listener, which lives on the job thread's stack and may
    // be gone when the call runs.
    installer_.PostToWindow([&installer = installer_, step] {
      installer.wizard_.ProgressChanged(step);
      installer.Refresh();
    });
  }
  // Read from the job thread. The loop's end counts as a cancel too, so a job does not go on
  // unpacking after the window has gone.
  bool CancelRequested() override { return installer_.cancelJob_ || installer_.services_.Loop.Terminated(); }

private:
  Installer& installer_;
};

Installer::Installer(InstallerServices& services, InstallerSettings settings, InstallerSkin skin,
                     std::string installFolder)
    : services_(services),
      wizard_({services.Messages, services.Desktop, services.Text, *this}, std::move(settings), std::move(skin),
              std::move(installFolder)),
      events_(std::make_unique<WindowEvents>(*this)) {}

// The flag drops first so that calls still queued do nothing, then the job is told to stop and
// awaited, because its thread uses this object.
Installer::~Installer() {
  *alive_ = false;
  cancelJob_ = true;
  JoinJob();
}

void Installer::PostToWindow(std::function<void()> call) {
  // The lambda holds its own share of alive_, so the flag can still be read after the installer is
  // destroyed.
  services_.Loop.Post([alive = alive_, call = std::move(call)] {
    if (*alive) call();
  });
}

bool Installer::Open() {
  SkinWindowOptions options;
  options.Caption = wizard_.Settings().AppName;
  options.Width = wizard_.Model().Width();
  options.Height = wizard_.Model().Height();
  window_ = services_.Windows.Open(options, *events_);
  if (!window_) return false;
  // Forces the first picture, since Refresh skips a model that is not dirty.
  wizard_.Model().Dirty = true;
  Refresh();
  return true;
}

void Installer::Refresh() {
  WizardModel& model = wizard_.Model();
  // Without a window the dirty mark is kept. This also covers an event whose handling closed the
  // window before its Refresh.
  if (!window_ || !model.Dirty) return;
  model.Dirty = false;
  window_->SetCursor(model.Cursor);
  window_->Show(model.Compose());
}

void Installer::JoinJob() {
  if (job_.joinable()) job_.join();
}

void Installer::StartInstall(const fs::path& folder, const std::vector<fs::path>& madeFolders) {
  // Assigning to a std::thread that is still joinable would end the program, so an earlier job is
  // awaited first.
  JoinJob();
  InstallJob job{folder, wizard_.Settings(), madeFolders};
  job_ = std::thread([this, job = std::move(job)] {
    JobListener listener(*this);
    InstallResult result;
    try {
      result = InstallThread(job, {services_.Program, services_.Store, services_.Desktop, services_.JobsFolder},
                             listener);
    } catch (...) {
      result = {InstallOutcome::Failed, {}, "erreur inattendue"};  // nothing leaves the thread
    }
    // A cancelled job passes an empty text to InstallFailed.
    const std::string failure = result.Outcome == InstallOutcome::Failed ? InstallFailureText(result) : "";
    PostToWindow([this, installed = result.Outcome == InstallOutcome::Installed, failure] {
      if (installed) {
        wizard_.InstallFinished();
      } else {
        wizard_.InstallFailed(failure);
      }
      Refresh();
    });
  });
}

void Installer::Beep() {
  if (window_) window_->Beep();
}

void Installer::CloseWindow() { window_.reset(); }

void Installer::Quit(int exitCode) {
  exitCode_ = exitCode;
  services_.Loop.Terminate();
}

int RunInstaller(InstallerServices& services, const fs::path& home) {
  // Comes before anything else, so that a half-done job is put back before a new one can start.
  RecoverInterruptedJobs(services.JobsFolder, services.Store);
  const auto settings = LoadInstallerConfig(LoadResourceBlock(services.Program, kConfigResource, "FILE"));
  auto skin = settings ? LoadInstallerSkin(LoadResourceBlock(services.Program, kSkinResource, "FILE")) : std::nullopt;
  if (!settings || !skin) {
    services.Messages.Show(std::string(kLoadErrorText), std::string(kLoadErrorCaption), MessageIcon::Error);
    return 1;
  }
  Installer installer(services, *settings, std::move(*skin), DefaultInstallFolder(*settings, home));
  if (!installer.Open()) return 1;
  services.Loop.Run();
  installer.JoinJob();
  // A loop that ended without Quit leaves no exit code and counts as 1.
  return installer.ExitCode().value_or(1);
}

}  // namespace kestrel
