#pragma once
// The launcher: the skinned main window with its buttons, the version check in the background, and
// the update with its progress window. Models decide, windows show, workers post their results to
// the window thread; everything else (the shell, the registry, downloads) comes from the services.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Download.h"
#include "platform/EventLoop.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Resources.h"
#include "platform/Shell.h"
#include "platform/SkinWindow.h"
#include "tools/launcher/LauncherConfig.h"
#include "tools/launcher/LauncherSkin.h"
#include "tools/launcher/MainWindowModel.h"
#include "tools/launcher/UpdateWindowModel.h"
#include "tools/launcher/Updater.h"

namespace kestrel {

inline constexpr std::string_view kUpdateLauncherSwitch = "-UpdateLauncher";

struct LauncherServices {
  EventLoop& Loop;
  SkinWindowSystem& Windows;
  TextRenderer& Text;
  MessageBox& Messages;
  Shell& Desktop;
  Registry& Store;
  Clock& Time;
  std::function<std::unique_ptr<Download>()> NewDownload;
  std::filesystem::path TempFolder;  // private to this user
  std::filesystem::path JobsFolder;  // the user's register of jobs in progress
};

// What the start found out.
struct LauncherStart {
  LauncherSettings Settings;
  std::optional<std::filesystem::path> InstallFolder;
  uint16_t CurrentVersion = 0;
  std::vector<uint8_t> PublicKey;  // PEM; without it no update is offered
};

class Launcher {
public:
  Launcher(LauncherServices& services, LauncherStart start, LauncherSkin skin);
  // Cancels any transfer and waits for the workers.
  ~Launcher();
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // Opens the main window and, when the install folder is known, starts the version check. False
  // when no window can be opened.
  bool Open();
  // Cancels any transfer (an installation under way is finished first), closes the windows and
  // ends the event loop.
  void Quit();

  MainWindowModel& Main() { return main_; }
  UpdateWindowModel* UpdateWindow() { return updateModel_.get(); }
  const UpdateProgress& Progress() const { return progress_; }
  uint16_t CurrentVersion() const { return currentVersion_; }
  // Waits until the workers have ended; what they posted waits in the event loop.
  void JoinWorkers();

private:
  class MainEvents;
  class UpdateEvents;

  void ShowMain();
  void ShowUpdate();
  void Perform(MainAction action);
  // Starts a program of the install folder; when it cannot, says so with the reason: false.
  bool StartProgram(const std::string& file);
  void StartUpdate();
  void Offered(const std::optional<UpdateOffer>& offer);
  void UpdateFinished(const UpdateResult& result);
  void RestartTimer();
  void AskCancel();
  void Stop();
  // Runs call on the window thread, unless the launcher is gone by then.
  void PostToWindow(std::function<void()> call);

  LauncherServices& services_;
  LauncherSettings settings_;
  std::optional<std::filesystem::path> installFolder_;
  uint16_t currentVersion_;
  std::vector<uint8_t> publicKey_;
  LauncherSkin skin_;
  MainWindowModel main_;
  std::unique_ptr<MainEvents> mainEvents_;
  std::unique_ptr<SkinWindow> mainWindow_;

  UpdateOffer offer_;
  UpdateProgress progress_;
  std::unique_ptr<UpdateWindowModel> updateModel_;
  std::unique_ptr<UpdateEvents> updateEvents_;
  std::unique_ptr<SkinWindow> updateWindow_;
  uint16_t newLauncherVersion_ = 0;
  int restartTimer_ = 0;
  bool quitting_ = false;

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<Download> versionDownload_;
  std::unique_ptr<Download> updateDownload_;
  std::unique_ptr<UpdateServices> updateServices_;
  std::thread versionThread_;
  std::thread updateThread_;
};

// "-UpdateLauncher": "Launcher.tmp" of the install folder replaces its "Launcher.exe" (a rename,
// which works while the old launcher still runs; the old file's permissions are kept, executable
// for its owner), then that "Launcher.exe" is started. Without "Launcher.tmp" it is only started.
// False without an install folder or when nothing could be started.
bool FinishLauncherUpdate(const std::optional<std::filesystem::path>& installFolder, Shell& shell);

// The launcher's start: first the recovery of jobs killed earlier (an update, an installation),
// then its resources (117 settings, 118 skin, 120 update key), the install folder and game version
// from the registry, then either "-UpdateLauncher" or the main window and the
// event loop until the launcher quits. Answers the exit code.
int RunLauncher(const std::vector<std::string>& arguments, LauncherServices& services, const Resources& resources);

}  // namespace kestrel
