#pragma once
// The installer: loads its settings and skin, shows the wizard in a skinned window, and runs the
// installation job on its own thread. The job never touches the wizard: it posts what changed to
// the window thread through the event loop. Once the loop has ended (a quit from the desktop) or
// the installer goes, a job still running is cancelled, which leaves the machine as it was.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "platform/EventLoop.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Resources.h"
#include "platform/Shell.h"
#include "platform/SkinWindow.h"
#include "tools/installer/InstallJob.h"
#include "tools/installer/InstallerWizard.h"

namespace kestrel {

struct InstallerServices {
  EventLoop& Loop;
  SkinWindowSystem& Windows;
  TextRenderer& Text;
  MessageBox& Messages;
  Shell& Desktop;
  Registry& Store;
  const Resources& Program;  // the installer's own resources: settings, skin, payload, font
  std::filesystem::path JobsFolder;  // the user's register of jobs in progress
};

class Installer final : public WizardHost {
public:
  Installer(InstallerServices& services, InstallerSettings settings, InstallerSkin skin, std::string installFolder);
  // Cancels the job and waits for it.
  ~Installer() override;
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;

  // Opens the wizard's window: caption AppName, the first page's size, centred. False when no
  // window can be opened.
  bool Open();
  InstallerWizard& Wizard() { return wizard_; }
  // Shows the wizard's picture and cursor when they changed.
  void Refresh();
  // Waits until the job has ended; what it posted waits in the event loop.
  void JoinJob();
  std::optional<int> ExitCode() const { return exitCode_; }

  void StartInstall(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& madeFolders) override;
  void Beep() override;
  void CloseWindow() override;
  void Quit(int exitCode) override;

private:
  class WindowEvents;
  class JobListener;

  // Runs call on the window thread, unless the installer is gone by then.
  void PostToWindow(std::function<void()> call);

  InstallerServices& services_;
  InstallerWizard wizard_;
  std::unique_ptr<WindowEvents> events_;
  std::unique_ptr<SkinWindow> window_;
  std::optional<int> exitCode_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::atomic<bool> cancelJob_ = false;
  std::thread job_;
};

// The installer's start: first the recovery of jobs killed earlier, then settings (resource 105)
// and skin (resource 104), then the wizard and the event loop until it quits. A configuration or
// skin that does not load shows "Erreur de chargment !" (caption "Erreur"). Answers the exit code:
// 0 once installed, 1 otherwise.
int RunInstaller(InstallerServices& services, const std::filesystem::path& home);

}  // namespace kestrel
