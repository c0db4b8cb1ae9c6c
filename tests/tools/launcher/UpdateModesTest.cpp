// What an update leaves the launcher to start: the permission bits of the files it replaces stay,
// whatever the archive says; and a program the launcher cannot start is named, with the reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "tests/tools/common/ZipFixtures.h"
#include "tests/tools/launcher/SkinFixtures.h"
#include "tests/tools/launcher/UpdateFixtures.h"
#include "tools/launcher/UpdateSignature.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using namespace test;

const std::string kGameScript = "#!/bin/sh\necho \"$0 $*\" >> ran.txt\n";

// The harness's launcher, starting programs for real.
struct StartingLauncher {
  explicit StartingLauncher(LauncherHarness& h)
      : shell(ProcessEnvironment(), h.messages),
        services{h.loop, h.windows, h.text, h.messages, shell, h.registry, h.clock, h.services.NewDownload, h.temp,
                 h.jobs} {
    LauncherStart start;
    start.Settings = TestLauncherSettings();
    start.InstallFolder = h.install;
    launcher = std::make_unique<Launcher>(services, std::move(start), SolidSkin());
    if (!launcher->Open()) throw std::runtime_error("the launcher did not open");
  }
  ~StartingLauncher() {
    launcher.reset();
    while (::waitpid(-1, nullptr, 0) > 0) {  // what it started
    }
  }

  SystemShell shell;
  LauncherServices services;
  std::unique_ptr<Launcher> launcher;
};

mode_t Mode(const fs::path& file) {
  struct stat st;
  return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// An archive made on a system without Unix modes (as Windows zip tools make them) replaces the game
// program and a file the user made 0640, and adds a file.
TEST(UpdateModes, AnArchiveWithoutModesKeepsThoseOfTheFilesItReplaces) {
  LauncherHarness h;
  WriteFileBytes(h.install / "Skyforge.exe", "#!/bin/sh\n# 1.0\n");
  ::chmod((h.install / "Skyforge.exe").c_str(), 0755);
  WriteFileBytes(h.install / "Kestrel.ini", "[Kestrel]\nold\n");
  ::chmod((h.install / "Kestrel.ini").c_str(), 0640);

  const fs::path work = h.home / "work";
  fs::create_directories(work);
  std::vector<PythonZipItem> payload{{"Skyforge.exe", kGameScript}, {"Kestrel.ini", "[Kestrel]\nnew\n"},
                                     {"Data/Map0002.lmu", "map"}};
  for (PythonZipItem& item : payload) {
    item.createSystem = 0;           // MS-DOS
    item.externalAttributes = 0x20;  // the archive bit only
  }
  MakePythonZip(work / "payload.zip", payload);
  MakeUpdateProgram(work / "archive" / "Setup.exe", std::vector<std::string>{"int16:LauncherVersion=100"},
                    work / "payload.zip");
  const fs::path archive = MakeInfoZip(work / "SkyforgeUpdate.zip", work / "archive", "-X", "Setup.exe");
  const KeyPair key = MakeKeyPair(work, "publisher");
  UpdateJob job;
  job.Offer.Version = 355;
  job.Offer.VersionText = "355";
  job.Offer.Signature = Sign(work, key, SignedUpdateText("355", FileSha256Hex(archive).value()));
  job.TempFolder = h.temp;
  job.InstallFolder = h.install;
  job.LauncherVersion = 100;
  job.PublicKey = key.PublicPem;
  UpdateProgress progress;
  CurlDownload download;
  UpdateServices update{download, h.registry, h.clock, progress, [] {}, h.jobs};
  ASSERT_EQ(ApplyUpdate(job, update, archive).Outcome, UpdateOutcome::Done);

  EXPECT_EQ(ReadText(h.install / "Skyforge.exe"), kGameScript);
  EXPECT_EQ(Mode(h.install / "Skyforge.exe"), 0755u);
  EXPECT_EQ(ReadText(h.install / "Kestrel.ini"), "[Kestrel]\nnew\n");
  EXPECT_EQ(Mode(h.install / "Kestrel.ini"), 0640u);
  EXPECT_EQ(Mode(h.install / "Data/Map0002.lmu"), 0644u);
  EXPECT_EQ(h.GameVersion(), 355u);

  // The play button starts the updated game in its folder, and the launcher goes.
  {
    StartingLauncher starting(h);
    h.Click(SkinPlay);
    EXPECT_TRUE(h.loop.Terminated());
  }
  EXPECT_EQ(ReadText(h.install / "ran.txt"), "Skyforge.exe \n");
  EXPECT_TRUE(h.messages.Shown.empty());
}

// A button whose program cannot be started says which and why, and the launcher stays.
TEST(UpdateModes, AProgramThatCannotStartIsNamedWithTheReason) {
  struct Case {
    const char* what;
    uint16_t button;
    std::string file;
    std::optional<std::string> bytes;  // nothing: missing
    mode_t mode;
    std::string reason;
  };
  const Case cases[] = {
      {"the game missing", SkinPlay, "Skyforge.exe", std::nullopt, 0, "fichier introuvable"},
      {"the game not executable", SkinPlay, "Skyforge.exe", kGameScript, 0644, "permission refusée"},
      {"the game no program", SkinPlay, "Skyforge.exe", "MZ not for this system", 0755, "ce n'est pas un programme"},
      {"the manual missing", SkinManual, "Manuel.exe", std::nullopt, 0, "fichier introuvable"},
      {"the uninstaller not executable", SkinUninstall, "Uninstall.exe", "#!/bin/sh\n", 0600, "permission refusée"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LauncherHarness h;
    if (c.bytes) {
      WriteFileBytes(h.install / c.file, *c.bytes);
      ::chmod((h.install / c.file).c_str(), c.mode);
    }
    StartingLauncher starting(h);
    h.Click(c.button);
    ASSERT_EQ(h.messages.Shown.size(), 1u);
    EXPECT_EQ(h.messages.Shown[0].Text, "Impossible de lancer " + (h.install / c.file).string() + " :\r\n" + c.reason);
    EXPECT_EQ(h.messages.Shown[0].Caption, "Skyforge");
    EXPECT_EQ(h.messages.Shown[0].Icon, MessageIcon::Error);
    EXPECT_FALSE(h.loop.Terminated());
    EXPECT_TRUE(h.MainWindow().Open);
  }
}

}  // namespace
}  // namespace kestrel
