// The update's installation, in a process of its own, killed while it moves the new files in; the
// next start of the launcher puts the installed version back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "tests/support/SteppedChild.h"
#include "tests/tools/common/ZipFixtures.h"
#include "tests/tools/launcher/UpdateFixtures.h"
#include "tools/launcher/UpdateSignature.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Kills the update at its first, a middle and its last file move, then checks that one launcher
// start undoes whatever had been done.
TEST(KilledUpdate, TheNextLauncherPutsTheInstalledVersionBack) {
  // The two sets overlap in part: some files are replaced, some exist just before and some just
  // after. Restoring must therefore bring back old contents and also remove new files.
  const std::map<std::string, std::pair<std::string, mode_t>> installed = {
      {"Skyforge.exe", {"#!/bin/sh\n# 1.0\n", 0755}}, {"Kestrel.ini", {"[Kestrel]\nold\n", 0640}},
      {"Data/Map0001.lmu", {"map one", 0644}},         {"Music/Title.mid", {"MThd old", 0644}},
      {"Save01.lsd", {"played", 0600}},
  };
  const std::map<std::string, std::string> update = {
      {"Skyforge.exe", "#!/bin/sh\n# 1.1\n"}, {"Kestrel.ini", "[Kestrel]\nnew\n"}, {"Data/Map0002.lmu", "map two"},
      {"Music/Title.mid", "MThd new"},        {"Music/Battle.mid", "MThd battle"}, {"Zone/Map0100.lmu", "zone"},
  };
  TempDir work;
  for (const auto& [name, bytes] : update) WriteFileBytes(work / "payload" / name, bytes);
  const fs::path payload = MakeInfoZip(work / "payload.zip", work / "payload", "-r -X");
  MakeUpdateProgram(work / "archive" / "Setup.exe", std::vector<std::string>{"int16:LauncherVersion=100"}, payload);
  const fs::path archive = MakeInfoZip(work / "SkyforgeUpdate.zip", work / "archive", "-X", "Setup.exe");
  const KeyPair key = MakeKeyPair(work.Path(), "publisher");
  WriteFileBytes(work / "publisher.pem", std::string(key.PublicPem.begin(), key.PublicPem.end()));
  // The signed text includes the archive's hash, so the archive has to be complete before this
  // point.
  const std::string signature = Hex(Sign(work.Path(), key, SignedUpdateText("355", FileSha256Hex(archive).value())));

  // Six files give moves 0 to 5, so the kills come at 0, 2 and 5.
  const int last = static_cast<int>(update.size()) - 1;  // one move per file
  for (const int killAt : {0, last / 2, last}) {
    SCOPED_TRACE(killAt);
    LauncherHarness h;
    for (const auto& [name, file] : installed) {
      WriteFileBytes(h.install / name, file.first);
      ::chmod((h.install / name).c_str(), file.second);
    }
    const std::vector<std::string> before = ListTreeWithHashes(h.home.Path());

    // The child gets the harness's home, state and registry folders, so the launcher started below
    // works on what the killed job left.
    SteppedChild job({UPDATE_JOB_CHILD, archive.string(), h.install.string(), h.temp.string(),
                      (work / "publisher.pem").string(), signature},
                     {"HOME=" + h.home.Path().string(), "XDG_STATE_HOME=" + (h.home / "state").string(),
                      "KESTREL_REGISTRY_DIR=" + h.registry.Folder().string()});
    // No GoOn is sent for the chosen step, so the child is killed while it waits there.
    for (std::optional<int> step; (step = job.Next()) && *step != killAt;) job.GoOn();
    const int status = job.Kill();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    // Guards the test itself: had the job changed nothing, the restore check below would prove
    // nothing.
    EXPECT_NE(ListTreeWithHashes(h.home.Path()), before);

    // The launcher's start, up to its skin (none here).
    MemoryResources noSkin;
    // The missing skin makes the start return 1, but the restore must already be done by then.
    EXPECT_EQ(RunLauncher({}, h.services, noSkin), 1);
    EXPECT_EQ(ListTreeWithHashes(h.home.Path()), before);
    EXPECT_EQ(h.GameVersion(), 354u);
  }
}

}  // namespace
}  // namespace kestrel
