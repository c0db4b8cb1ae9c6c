/*
 * Drives the launcher from its entry points and checks the traces it leaves: the picture and
 * cursor of the recorded window, the requests to a recording shell, the state of the message loop
 * and the files of a temporary install. The window tests open the launcher through the harness,
 * feed it events or clicks and read those recordings back. The update tests call
 * FinishLauncherUpdate directly and then start the real program. The last ones check where the
 * settings, the install folder and the version come from.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/tools/common/ZipFixtures.h"
#include "tests/tools/launcher/SkinFixtures.h"
#include "tests/tools/launcher/UpdateFixtures.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using namespace test;

TEST(Launcher, OpensItsWindowAtRest) {
  LauncherHarness h;
  h.Open(TestLauncherSettings(), {});
  ASSERT_EQ(h.windows.Windows.size(), 1u);
  const auto& window = h.MainWindow();
  EXPECT_EQ(window.Options.Caption, "Skyforge");
  EXPECT_EQ(window.Options.Width, 600);
  EXPECT_EQ(window.Options.Height, 300);
  EXPECT_TRUE(window.Options.OnTopAtFirst);
  EXPECT_EQ(window.Picture, h.launcher->Main().Compose());
  // (60, 125) lies just inside the play button, whose corner is at (58, 121). It shows the resting
  // copy because nothing has been hovered yet.
  EXPECT_EQ(window.Picture.At(60, 125), SolidColour(SkinPlayOff));
}

TEST(Launcher, ReleasesAskTheShellAndQuitAsTheButtonSays) {
  struct Case {
    uint16_t button;
    bool installed;
    std::vector<RecordingShell::Request> requests;
    bool quits;
  };
  // Gives the table an install folder to name. Each case below opens a harness of its own, whose
  // install folder is a different one, so the expected requests are adjusted before they are
  // compared.
  LauncherHarness probe;
  const std::string install = probe.install.string();
  const Case cases[] = {
      {SkinPlay, true, {{"start", {"Skyforge.exe"}, install}}, true},
      {SkinUninstall, true, {{"start", {"Uninstall.exe"}, install}}, true},
      {SkinManual, true, {{"start", {"Manuel.exe"}, install}}, false},
      {SkinWebSite, true, {{"open", {"skyforge.example"}, ""}}, false},
      {SkinQuit, true, {}, true},
      {SkinMakers, true, {}, false},
      {SkinUpdate, true, {}, false},  // no update available
      {SkinPlay, false, {{"start", {"Skyforge.exe"}, ""}}, true},  // not installed: an empty working folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.button << (c.installed ? "" : " not installed"));
    LauncherHarness h;
    h.Open(TestLauncherSettings(), {}, 354, c.installed);
    h.Click(c.button);
    std::vector<RecordingShell::Request> expected = c.requests;
    for (auto& request : expected) {
      // Only requests that name the probe's folder are redirected. The case that is not installed
      // expects an empty folder, which does not match and so stays empty.
      if (request.Folder == install) request.Folder = h.install.string();
    }
    ASSERT_EQ(h.shell.Requests.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(h.shell.Requests[i].Kind, expected[i].Kind);
      EXPECT_EQ(h.shell.Requests[i].Paths, expected[i].Paths);
      EXPECT_EQ(h.shell.Requests[i].Folder, expected[i].Folder);
    }
    EXPECT_EQ(h.loop.Terminated(), c.quits);
    // Quitting has to end the loop and close the window together; a button that does not quit must
    // leave both as they were.
    EXPECT_EQ(h.MainWindow().Open, !c.quits);
    EXPECT_EQ(h.MainWindow().Beeps, 0);
  }
}

TEST(Launcher, HoverRepaintsWithItsCursorAndBusyPressesBeep) {
  LauncherHarness h;
  h.Open(TestLauncherSettings(), {});
  auto& window = h.MainWindow();
  // Taken before the move, so that shows made while opening do not count: one change of the
  // hovered button must cost exactly one more.
  const int shows = window.ShowCount;
  window.Events->MouseMove({30, 40});  // the web site button
  EXPECT_EQ(window.ShowCount, shows + 1);
  EXPECT_EQ(window.Cursor, SkinCursor::Hand);
  EXPECT_EQ(window.Picture.At(30, 40), SolidColour(SkinWebSite));
  // This point is in the info frame, which covers x 232 to 582 and y 26 to 276, so hovering a
  // button on the left also changes the picture on the right.
  EXPECT_EQ(window.Picture.At(300, 100), SolidColour(SkinFrameWebSite));
  window.Events->MouseMove({5, 110});
  EXPECT_EQ(window.Cursor, SkinCursor::Arrow);
  EXPECT_TRUE(window.Events->Draggable({5, 110}));
  EXPECT_FALSE(window.Events->Draggable({30, 40}));
  window.Events->LeftDown({5, 110});
  EXPECT_EQ(window.Beeps, 0);
  // Set on the model directly, so no update has to run. Both presses then beep, on the background
  // as well as on a button, which takes the count from 0 to 2.
  h.launcher->Main().Busy = true;
  window.Events->LeftDown({5, 110});
  window.Events->LeftDown({30, 40});
  EXPECT_EQ(window.Beeps, 2);
  // The window manager's close quits.
  window.Events->CloseRequested();
  EXPECT_TRUE(h.loop.Terminated());
}

TEST(Launcher, UpdateLauncherMovesTheStagedLauncherIntoPlaceAndStartsIt) {
  TempDir dir;
  const fs::path install = dir / "Skyforge";
  WriteFileBytes(install / "Launcher.exe", "old launcher");
  // The two files get different contents and, below, different modes, so the result shows which
  // file supplied the bytes and which the permissions.
  WriteFileBytes(install / "Launcher.tmp", "new launcher");
  ::chmod((install / "Launcher.exe").c_str(), 0750);
  ::chmod((install / "Launcher.tmp").c_str(), 0600);
  RecordingShell shell;
  EXPECT_TRUE(FinishLauncherUpdate(install, shell));
  EXPECT_EQ(ReadText(install / "Launcher.exe"), "new launcher");
  EXPECT_FALSE(fs::exists(install / "Launcher.tmp"));
  struct stat st;
  ASSERT_EQ(::stat((install / "Launcher.exe").c_str(), &st), 0);
  // The mask drops the file type and keeps the permission bits. The mode must be the 0750 of the
  // replaced file: with the staged file's 0600 the new launcher could not be executed.
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  ASSERT_EQ(shell.Requests.size(), 1u);
  EXPECT_EQ(shell.Requests[0].Paths, std::vector<std::string>{(install / "Launcher.exe").string()});
  EXPECT_EQ(shell.Requests[0].Folder, install.string());

  // Without a staged launcher it is only started; without an install nothing happens.
  EXPECT_TRUE(FinishLauncherUpdate(install, shell));
  EXPECT_EQ(ReadText(install / "Launcher.exe"), "new launcher");
  EXPECT_EQ(shell.Requests.size(), 2u);
  EXPECT_FALSE(FinishLauncherUpdate(std::nullopt, shell));
  EXPECT_EQ(shell.Requests.size(), 2u);
}

// The real program with "-UpdateLauncher", its registry pointing at a temporary install whose
// staged launcher is a script that reports through a pipe where it was started.
TEST(Launcher, TheProgramReplacesTheRunningLauncherAndStartsTheNewOne) {
  TempDir dir;
  const fs::path install = dir / "Skyforge", report = dir / "report";
  fs::create_directories(install);
  // A pipe rather than a plain file, because opening it for reading blocks until the script opens
  // it for writing. The test therefore cannot read too early, even if the program ends before the
  // script has run.
  ASSERT_EQ(::mkfifo(report.c_str(), 0600), 0);
  // Linux refuses to open a running executable for writing, so the running copy has to be replaced
  // under its name and cannot simply be overwritten.
  fs::copy_file(KESTREL_LAUNCHER, install / "Launcher.exe");
  WriteFileBytes(install / "Launcher.tmp", "#!/bin/sh\npwd > " + Quote(report) + "\n");
  ::chmod((install / "Launcher.tmp").c_str(), 0644);
  Registry registry(dir / "registry");
  // Has to be stored before the program starts: this value is how the program learns which install
  // to update, through the same registry folder that its environment names.
  registry.WriteString(RegistryHive::LocalMachine, kUninstallKey, "InstallLocation", install.string());
  // The launcher being replaced is the one that runs.
  RunCommand("cd " + Quote(install) + " && KESTREL_REGISTRY_DIR=" + Quote(dir / "registry") + " XDG_RUNTIME_DIR=" +
             Quote(dir.Path()) + " SDL_VIDEODRIVER=dummy ./Launcher.exe -UpdateLauncher > /dev/null");
  EXPECT_EQ(ReadText(report), install.string() + "\n");  // waits for the new launcher
  EXPECT_FALSE(fs::exists(install / "Launcher.tmp"));
  struct stat st;
  ASSERT_EQ(::stat((install / "Launcher.exe").c_str(), &st), 0);
  // The staged script was given mode 0644, so the execute bit can only have come from the
  // replacement.
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST(Launcher, StartsFromItsResourcesAndTheRegistry) {
  // Settings, skin and key as the build packs them; the registry's version wins over AppVersion.
  LauncherHarness h;
  const fs::path work = h.home / "work";
  for (const auto& [name, bytes] : SolidSkinMembers()) WriteFileBytes(work / "skin" / name, std::string(bytes.begin(), bytes.end()));
  MakeInfoZip(work / "skin.zip", work / "skin", "-X", "*.bmp");
  RunCommand("/usr/bin/python3 " + Quote(fs::path(KESTREL_SOURCE_DIR) / "tools/common/make_config_records.py") + " " +
             Quote(work / "config.bin") +
             " string:AppName=Forge int16:AppVersion=300 string:WebSite=skyforge.example int16:LauncherVersion=7");
  MemoryResources resources;
  resources.Add("FILE", "118", ReadFileBytes(work / "skin.zip"));
  resources.Add("FILE", "117", ReadFileBytes(work / "config.bin"));
  h.registry.WriteString(RegistryHive::LocalMachine, kUninstallKey, "InstallLocation", h.install.string());
  // Runs inside RunLauncher, which does not return until the loop ends. The check for termination
  // keeps the quit button from being clicked again if the loop waits once more after quitting.
  h.loop.OnWait = [&] {
    // The loop waits once the window is up: quit through its button.
    if (!h.loop.Terminated() && !h.windows.Windows.empty()) {
      EXPECT_EQ(h.MainWindow().Options.Caption, "Forge");
      EXPECT_EQ(h.MainWindow().Picture.Width, 600);
      h.Click(SkinQuit);
    }
  };
  EXPECT_EQ(RunLauncher({}, h.services, resources), 0);
  EXPECT_TRUE(h.loop.Terminated());
  EXPECT_EQ(h.windows.Windows.size(), 1u);

  // A skin that cannot be read ends the start with 1; "-UpdateLauncher" needs no skin.
  MemoryResources broken;
  broken.Add("FILE", "118", {1, 2, 3});
  EXPECT_EQ(RunLauncher({}, h.services, broken), 1);
  // The install folder written above is still in the registry, but no staged launcher lies there,
  // so the installed one is simply started.
  EXPECT_EQ(RunLauncher({"-UpdateLauncher"}, h.services, broken), 0);
  // Counts all three runs: neither quitting through the button nor the failed start asked the
  // shell for anything.
  ASSERT_EQ(h.shell.Requests.size(), 1u);
  EXPECT_EQ(h.shell.Requests[0].Paths, std::vector<std::string>{(h.install / "Launcher.exe").string()});
}

TEST(LauncherConfig, KnownKeysOfTheirTypeSetTheSettings) {
  const fs::path script = fs::path(KESTREL_SOURCE_DIR) / "tools/common/make_config_records.py";
  TempDir dir;
  RunCommand("/usr/bin/python3 " + Quote(script) + " " + Quote(dir / "block") +
             " string:AppName=Skyforge int16:AppVersion=354 string:GameFileName=Skyforge.exe"
             " string:ManualFileName=Manuel.exe string:UninstallFileName=Uninstall.exe string:WebSite=first.example"
             " int16:LauncherVersion=101 string:WebSite=skyforge.example string:LauncherVersion=999"
             " int16:GameFileName=5 string:Other=x");
  const auto block = ReadFileBytes(dir / "block");
  const auto entries = ReadConfigRecords(block);
  ASSERT_TRUE(entries);
  LauncherSettings settings;
  // Receives the AppVersion record as well as the settings do, so it must leave 0 and become 354.
  uint16_t current = 0;
  ApplyLauncherConfig(*entries, settings, current);
  EXPECT_EQ(settings.AppName, "Skyforge");
  EXPECT_EQ(settings.AppVersion, 354);
  EXPECT_EQ(current, 354);
  EXPECT_EQ(settings.GameFileName, "Skyforge.exe");  // the number of the wrong type is passed over
  EXPECT_EQ(settings.ManualFileName, "Manuel.exe");
  EXPECT_EQ(settings.UninstallFileName, "Uninstall.exe");
  EXPECT_EQ(settings.WebSite, "skyforge.example");  // the later record wins
  // The later record with the value 999 is a string. A key counts only with its own type, so the
  // number 101 stays although a later record usually wins.
  EXPECT_EQ(settings.LauncherVersion, 101);
}

TEST(LauncherConfig, TheRegistryGivesTheInstallAndTheVersion) {
  TempDir dir;
  Registry registry(dir.Path());
  StagedFolder staged(dir / "Skyforge", dir / "jobs");
  EXPECT_FALSE(ReadInstallFolder(registry));
  EXPECT_FALSE(ReadGameVersion(registry));
  // Succeeds although there is no key to hold the version, so a missing key is not a failure to
  // the caller.
  EXPECT_TRUE(WriteGameVersion(staged, registry, 355));  // the makers' key is opened, not created
  EXPECT_FALSE(registry.KeyExists(RegistryHive::LocalMachine, kMakersKey));
  registry.WriteString(RegistryHive::LocalMachine, kUninstallKey, "InstallLocation", "/opt/Skyforge");
  // 0x10000 + 354 is 65890, which does not fit the 16 bits of a version. Reading keeps the low
  // half and gives 354.
  registry.WriteDword(RegistryHive::LocalMachine, kMakersKey, "GameVersion", 0x10000 + 354);
  EXPECT_EQ(ReadInstallFolder(registry), fs::path("/opt/Skyforge"));
  EXPECT_EQ(ReadGameVersion(registry), 354);  // the low 16 bits
  EXPECT_TRUE(WriteGameVersion(staged, registry, 355));
  // The whole value is replaced: the high bit set above is gone, so the result is 355 and not
  // 0x10000 + 355.
  EXPECT_EQ(registry.ReadDword(RegistryHive::LocalMachine, kMakersKey, "GameVersion"), 355u);
  // A damaged store reads as nothing.
  WriteFileBytes(registry.StorePath(RegistryHive::LocalMachine), "damaged\n");
  EXPECT_FALSE(ReadInstallFolder(registry));
  EXPECT_FALSE(ReadGameVersion(registry));
}

}  // namespace
}  // namespace kestrel
