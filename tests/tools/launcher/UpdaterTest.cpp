/*
 * Follows an update from the version check through download progress to its installation. The
 * ApplyUpdate tests share a fixture: Program writes an update program, Job zips chosen members and
 * signs the archive, and Apply runs the update on that archive, so they are called in this order.
 * The version check runs against a local HTTP server. Outcomes are judged by the files left in the
 * game and temporary folders and by the shared progress values.
 */
#include <gtest/gtest.h>

#include <map>

#include "tests/tools/common/ZipFixtures.h"
#include "tests/tools/launcher/UpdateFixtures.h"
#include "tools/launcher/UpdateSignature.h"
#include "tools/launcher/Updater.h"
#include "tools/launcher/VersionCheck.h"
#include "tests/support/HttpTestServer.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Bytes are stored on each call that goes on, but percent, speed and repaint wait until 1,000 ms
// after the last report. The speed is the bytes since that report divided by 1,000: from 1,000 to
// 51,000 bytes gives 50.
TEST(DownloadCallback, CountsEveryCallAndReportsOnceASecond) {
  VirtualClock clock(5000);
  UpdateProgress progress;
  int repaints = 0;
  DownloadCallback callback(progress, clock, [&] { ++repaints; });
  struct Step {
    int64_t advanceMs;
    uint64_t done, total;
    float percent, speed;
    int repaints;
  };
  const Step steps[] = {
      {0, 1000, 100000, 1, 1, 1},        // the first call reports at once
      {500, 30000, 100000, 1, 1, 1},     // within the second: bytes only
      {500, 51000, 100000, 51, 50, 2},   // 1,000 ms on: 50,000 bytes since
      {999, 52000, 100000, 51, 50, 2},
      {1, 100000, 100000, 100, 49, 3},
      {2000, 100500, 0, 100, 0.5f, 4},   // no length: the percent stays
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.done);
    clock.Advance(step.advanceMs);
    EXPECT_TRUE(callback.OnProgress(step.done, step.total));
    EXPECT_EQ(progress.BytesDone, step.done);
    EXPECT_EQ(progress.BytesTotal, step.total);
    EXPECT_FLOAT_EQ(progress.Percent, step.percent);
    EXPECT_FLOAT_EQ(progress.Speed, step.speed);
    EXPECT_EQ(repaints, step.repaints);
  }
  // A cancelled call returns false and leaves the byte count at its last value, 100,500.
  progress.CancelRequested = true;
  EXPECT_FALSE(callback.OnProgress(100600, 0));
  EXPECT_EQ(progress.BytesDone, 100500u);

  // With no length from the start there is nothing to divide by, and the percent stays at 0.
  UpdateProgress fresh;
  DownloadCallback noLength(fresh, clock, [] {});
  clock.Advance(5000);
  noLength.OnProgress(4096, 0);
  EXPECT_EQ(fresh.Percent, 0);
}

// The members are ready before the constructor body runs, so it can use the folders. It leaves an
// old Kestrel.ini in the game folder and zips a payload with a new one, so that file's text tells
// whether an update went in.
struct ApplyUpdateTest : testing::Test {
  ApplyUpdateTest() {
    WriteFileBytes(install / "Kestrel.ini", "old");
    fs::create_directories(temp);
    fs::create_directories(dir / "jobs");
    WriteFileBytes(work / "payload" / "Kestrel.ini", "new");
    WriteFileBytes(work / "payload" / "Data" / "Map0002.lmu", "map");
    payload = MakeInfoZip(work / "payload.zip", work / "payload", "-r -X");
  }

  // An archive of these members (paths below work/archive, in this order), signed.
  UpdateJob Job(const std::vector<std::string>& members) {
    const fs::path archive = work / "SkyforgeUpdate.zip";
    // zip adds to an archive that exists, so without this the members of an earlier call would
    // stay in it, ahead of the new ones.
    fs::remove(archive);
    std::string list;
    for (const std::string& member : members) list += " " + ShellQuote(member);
    MakeInfoZip(archive, work / "archive", "-X", list);
    UpdateJob job;
    job.Offer.VersionText = "355";
    job.Offer.Version = 355;
    // The signature covers the hash of the finished archive, so it has to come after zipping, and
    // a later change to the file would make it invalid.
    job.Offer.Signature = Sign(work, key, SignedUpdateText("355", FileSha256Hex(archive).value()));
    job.TempFolder = temp;
    job.InstallFolder = install;
    job.LauncherVersion = 100;
    job.PublicKey = key.PublicPem;
    return job;
  }

  // A valid program carries a settings record and the payload; the other is a bare copy with
  // neither, which makes the update fail.
  void Program(const std::string& member, bool valid) {
    if (valid) {
      MakeUpdateProgram(work / "archive" / member, std::vector<std::string>{"int16:LauncherVersion=100"}, payload);
    } else {
      MakeUpdateProgram(work / "archive" / member, std::nullopt, std::nullopt);
    }
  }

  // Uses the archive the latest Job call left, whichever job is passed. The clock and the repaint
  // function are looked up here and at each repaint, so a test can exchange them after the fixture
  // is built.
  UpdateResult Apply(const UpdateJob& job) {
    UpdateServices services{download, registry, *time, progress, [&] { onRepaint(); }, dir / "jobs"};
    return ApplyUpdate(job, services, work / "SkyforgeUpdate.zip");
  }

  TempDir dir;
  fs::path work = dir / "work", install = dir / "install", temp = dir / "temp";
  fs::path payload;
  KeyPair key = MakeKeyPair(dir.Path(), "publisher");
  CurlDownload download;
  Registry registry{dir / "registry"};
  VirtualClock clock;
  Clock* time = &clock;
  UpdateProgress progress;
  std::function<void()> onRepaint = [] {};
};

TEST_F(ApplyUpdateTest, TheProgramIsTheFirstFileWhoseBaseNameEndsInExe) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, bool>> programs;  // member, valid update program
    std::vector<std::string> members;                    // archive order
    UpdateOutcome outcome;
  };
  // In "the first one wins" the update fails on Broken.exe and does not go on to the good
  // Setup.exe behind it. The folder entry "tools.exe/" is passed over, as it is not a file.
  const Case cases[] = {
      {"beside a text", {{"Setup.exe", true}}, {"LisezMoi.txt", "Setup.exe"}, UpdateOutcome::Done},
      {"in a folder, upper case", {{"sub/Setup.EXE", true}}, {"sub/Setup.EXE"}, UpdateOutcome::Done},
      {"the first one wins", {{"Broken.exe", false}, {"Setup.exe", true}}, {"Broken.exe", "Setup.exe"},
       UpdateOutcome::Failed},
      {"exe inside the name", {{"Setup.exe.txt", true}}, {"Setup.exe.txt"}, UpdateOutcome::Failed},
      {"a folder named .exe", {{"tools.exe/Setup.exe", true}}, {"tools.exe/", "tools.exe/Setup.exe"}, UpdateOutcome::Done},
  };
  WriteFileBytes(work / "archive" / "LisezMoi.txt", "notes");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Programs of earlier cases stay in work/archive, which does no harm because Job zips only the
    // members it is given.
    for (const auto& [member, valid] : c.programs) Program(member, valid);
    const UpdateResult result = Apply(Job(c.members));
    EXPECT_EQ(result.Outcome, c.outcome);
    EXPECT_EQ(ReadText(install / "Kestrel.ini"), c.outcome == UpdateOutcome::Done ? "new" : "old");
    EXPECT_TRUE(fs::is_empty(temp));  // the program was read, then deleted
    WriteFileBytes(install / "Kestrel.ini", "old");
  }
}

TEST_F(ApplyUpdateTest, ACancelStopsThePreparationButNotTheInstallation) {
  Program("Setup.exe", true);
  const UpdateJob job = Job({"Setup.exe"});
  progress.CancelRequested = true;
  EXPECT_EQ(Apply(job).Outcome, UpdateOutcome::Cancelled);
  EXPECT_EQ(ReadTree(install), (std::map<std::string, std::string>{{"Kestrel.ini", "old"}}));
  EXPECT_TRUE(fs::is_empty(temp));

  // Clears the cancel request of the first run; the archive is still in place, so the same job can
  // be applied again.
  progress.Reset();
  // The repaint callback is the test's way into a running update: it asks for the cancel only once
  // the installation has begun.
  onRepaint = [&] {
    if (progress.Phase == PhaseInstallation) progress.CancelRequested = true;
  };
  const UpdateResult result = Apply(job);
  EXPECT_EQ(result.Outcome, UpdateOutcome::Done);
  EXPECT_EQ(ReadTree(install), (std::map<std::string, std::string>{{"Kestrel.ini", "new"}, {"Data/Map0002.lmu", "map"}}));
  EXPECT_EQ(progress.Percent, 100);
}

// Time that moves on by 400 ms whenever it is read.
class SteppingClock final : public Clock {
public:
  // The first read gives 400, and three reads later 1,200 ms have passed, so code that waits for a
  // second to go by gets there without the test advancing anything.
  int64_t NowMs() override { return now_ += 400; }
  void SleepMs(int64_t ms) override { now_ += ms; }
  // There is no timer, so this clock suits only code that reads the time or sleeps.
  std::unique_ptr<PeriodicTimer> CreateTimer() override { return nullptr; }

private:
  int64_t now_ = 0;
};

TEST_F(ApplyUpdateTest, EachPhaseCountsItsOwnProgressUpToAHundred) {
  Program("Setup.exe", true);
  const UpdateJob job = Job({"Setup.exe"});
  SteppingClock stepping;
  time = &stepping;
  // If the later phases counted on from these 40 MiB, the tiny payload would show far more than
  // 100 percent.
  progress.BytesDone = 40u << 20;  // as the download of a large archive leaves it
  std::map<int, float> highest;
  // A phase not seen before starts at 0 in the map. Percent is atomic, so load gives std::max the
  // plain float it needs.
  onRepaint = [&] { highest[progress.Phase] = std::max(highest[progress.Phase], progress.Percent.load()); };
  ASSERT_EQ(Apply(job).Outcome, UpdateOutcome::Done);
  EXPECT_GT(highest[PhasePreparation], 0);
  EXPECT_LE(highest[PhasePreparation], 100);
  EXPECT_EQ(highest[PhaseInstallation], 100);
}

TEST_F(ApplyUpdateTest, AnItemThatCannotBeWrittenFailsTheUpdate) {
  Program("Setup.exe", true);
  // A plain file named Data blocks the folder that Data/Map0002.lmu needs.
  WriteFileBytes(install / "Data", "a file where the payload has a folder");
  EXPECT_EQ(Apply(Job({"Setup.exe"})).Outcome, UpdateOutcome::Failed);
  EXPECT_FALSE(fs::exists(install / "Launcher.tmp"));
}

// The payload goes into the game folder whole or not at all: an item that fails, while unpacking
// or while moving into place, leaves every folder as it was.
TEST_F(ApplyUpdateTest, AFailingPayloadLeavesEveryFolderAsItWas) {
  // The upper 16 bits hold the Unix mode: 0xA1FF is octal 120777, a link with all permissions.
  constexpr int64_t kLink = 0xA1FF0000;  // a symbolic link made on Unix
  struct Case {
    const char* what;
    std::vector<PythonZipItem> items;
    std::vector<std::string> before;  // files put in the game folder first
  };
  // The failing item comes in the middle or at the end, so items before it have already been
  // handled and would show if they were left behind. In the last case the archive itself is sound
  // and only the file named Music stands in the way.
  const Case cases[] = {
      {"an item leaving the folder between two others",
       {{"Data/first.txt", "first"}, {"../escape.txt", "out"}, {"Data/third.txt", "third"}},
       {}},
      {"a link as the last item",
       {{"Kestrel.ini", "new settings"}, {"Launcher.exe", "a newer launcher"}, {"Data/first.txt", "first"},
        {"Data/link", "/etc/passwd", kLink}},
       {}},
      {"a file in the way of a folder moved in last",
       {{"Kestrel.ini", "new settings"}, {"Data/first.txt", "first"}, {"Music/Title.mid", "MThd"}},
       {"Music"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : c.before) WriteFileBytes(install / name, "in the way");
    MakePythonZip(work / "hostile.zip", c.items);
    MakeUpdateProgram(work / "archive" / "Setup.exe", std::vector<std::string>{"int16:LauncherVersion=101"},
                      work / "hostile.zip");
    const UpdateJob job = Job({"Setup.exe"});
    // Taken after Job, so the archive and signing files are already in it. It covers the whole
    // test folder, one level above the game folder, where ../escape.txt would land, and also temp,
    // jobs and the registry.
    const std::vector<std::string> listing = ListTreeWithModes(dir.Path());
    EXPECT_EQ(Apply(job).Outcome, UpdateOutcome::Failed);
    EXPECT_EQ(ListTreeWithModes(dir.Path()), listing);
    EXPECT_EQ(ReadText(install / "Kestrel.ini"), "old");
    for (const std::string& name : c.before) fs::remove(install / name);
  }
}

TEST(VersionCheck, ReadsTheFirstKilobyteOfTheReply) {
  TempDir dir;
  const std::string signature(128, 'c');
  std::string big = "Version[355]URL[http://skyforge.example/u.zip]Sig[" + signature + "]";
  // The padding makes the closing bracket of Sig the 1,024th byte, so a reply cut one byte earlier
  // would lose it, and "and more" lies beyond the limit.
  big = std::string(1024 - big.size(), ' ') + big + "and more";
  // The handler refers to big and holds no copy, so changing it further down changes what the
  // server answers.
  ScriptedHttpServer server([&](const std::string& path) {
    if (path == "/version.php") return ScriptedHttpServer::Text(200, big);
    return ScriptedHttpServer::Text(404, "");
  });
  CurlDownload download;
  const auto reply = DownloadToBuffer(download, "http://" + server.Host() + "/version.php", dir.Path(), kVersionReplySize);
  EXPECT_EQ(std::string(reply.begin(), reply.end()), big.substr(0, 1024));
  // The limit applies to the buffer only; the file keeps the whole reply.
  EXPECT_EQ(ReadText(dir / "URLDownloadedFile.tmp"), big);
  EXPECT_TRUE(DownloadToBuffer(download, "http://" + server.Host() + "/missing", dir.Path(), 1024).empty());
  EXPECT_FALSE(fs::exists(dir / "URLDownloadedFile.tmp"));  // deleted first, nothing downloaded

  // The whole check, against a site whose host is the server's.
  const std::string host = server.Host();
  big = "Version[355]URL[http://" + host + "/u.zip]Sig[" + signature + "]";
  // 355 is newer than 354, so there is an offer, and its path comes without the host. The same
  // check from version 355 gives none.
  const auto offer = VersionCheckThread(download, {host, 354, dir.Path()});
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->Path, "/u.zip");
  EXPECT_FALSE(VersionCheckThread(download, {host, 355, dir.Path()}));
  // From version 0 the offered version could not be the obstacle, so it is the malformed host that
  // leaves no offer.
  EXPECT_FALSE(VersionCheckThread(download, {"bad host/x", 0, dir.Path()}));
}

}  // namespace
}  // namespace kestrel
