// The version check and the update against web servers on 127.0.0.1, with archives made by zip,
// update programs made by the packer and objcopy, and signatures made by openssl.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

#include "tests/support/HttpTestServer.h"
#include "tests/tools/common/ZipFixtures.h"
#include "tests/tools/launcher/SkinFixtures.h"
#include "tests/tools/launcher/UpdateFixtures.h"
#include "tools/launcher/UpdateSignature.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using namespace test;

// The state of the install before an update. Tests compare whole folder trees with it, so a file
// that was added, lost or altered by mistake shows up as well.
const std::map<std::string, std::string> kInstalled = {
    {"Kestrel.ini", "[Kestrel]\nFullPackageFlag=0\n"},
    {"Data/Map0001.lmu", "old map"},
    {"Launcher.exe", "old launcher"},
};

// Describes one update archive. The defaults make a good update, and a test changes just the part
// it is about.
struct Update {
  std::map<std::string, std::string> payload = {
      {"Kestrel.ini", "[Kestrel]\nFullPackageFlag=1\n"},
      {"Data/Map0002.lmu", "new map"},
      {"Launcher.exe", "new launcher"},
  };
  // Without a value the update program is built with no settings. The launcher version has to stay
  // the last entry, because one test replaces it through back().
  std::optional<std::vector<std::string>> config = std::vector<std::string>{"string:AppName=Skyforge",
                                                                            "int16:LauncherVersion=100"};
  bool withPayload = true;
  std::string program = "SkyforgeSetup.EXE";
  std::map<std::string, std::string> beside = {{"LisezMoi.txt", "notes"}};  // other archive items
};

// Holds the served folder, the launcher's harness and the publisher's keys. A test makes the
// archive, publishes it and then runs the update, in that order: publishing signs the hash of the
// archive that lies in the served folder at that moment.
struct UpdateEndToEnd : testing::Test {
  void SetUp() override {
    for (const auto& [name, bytes] : kInstalled) WriteFileBytes(harness.install / name, bytes);
    fs::create_directories(site.Path() / "maj");
  }

  // Makes the archive of the update into the served folder and answers its path.
  fs::path MakeArchive(const Update& update) {
    const fs::path work = harness.home / "work";
    // Several archives are made in one test, and files left from an earlier one would end up in
    // the next.
    fs::remove_all(work);
    for (const auto& [name, bytes] : update.payload) WriteFileBytes(work / "payload" / name, bytes);
    std::optional<fs::path> payload;
    if (update.withPayload) payload = MakeInfoZip(work / "payload.zip", work / "payload", "-r -X");
    MakeUpdateProgram(work / "archive" / update.program, update.config, payload);
    for (const auto& [name, bytes] : update.beside) WriteFileBytes(work / "archive" / name, bytes);
    const fs::path archive = site.Path() / "maj" / "SkyforgeUpdate.zip";
    // zip adds to an archive that already exists, so the old one must go or its members would
    // survive.
    fs::remove(archive);
    return MakeInfoZip(archive, work / "archive", "-r -X");
  }

  // The reply of version.php for the archive as it is now, signed by key.
  void Publish(const std::string& host, const KeyPair& signer, const std::string& path = "/maj/SkyforgeUpdate.zip") {
    // If there is no archive the hash is an empty text and the reply is still written, signed over
    // that.
    const std::string hash = FileSha256Hex(site.Path() / "maj" / "SkyforgeUpdate.zip").value_or("");
    // Version and hash are signed together, so neither can be changed on its own without spoiling
    // the signature.
    const auto signature = Sign(harness.home.Path(), signer, SignedUpdateText("355", hash));
    WriteFileBytes(site.Path() / "version.php", VersionReply("355", host, path, signature));
  }

  LauncherSettings Settings(const std::string& host) {
    LauncherSettings settings;
    settings.WebSite = host;
    settings.LauncherVersion = 100;
    settings.GameFileName = "Skyforge.exe";
    return settings;
  }

  // Opens the launcher, lets the version check find the update and runs it to its end.
  void RunUpdate(const std::string& host, const std::vector<uint8_t>& key) {
    harness.Open(Settings(host), key);
    harness.Settle();
    // A failed assertion leaves only this helper, and the calling test carries on with its own
    // checks.
    ASSERT_TRUE(harness.launcher->Main().UpdateAvailable);
    harness.Click(SkinUpdate);
    harness.Settle();
  }

  // A server whose version.php offers archive, signed, and that answers for the archive as reply
  // makes of its bytes.
  std::unique_ptr<ScriptedHttpServer> ServeSigned(const fs::path& archive,
                                                  std::function<ScriptedHttpServer::Reply(const std::string&)> reply) {
    const auto signature = Sign(harness.home.Path(), key, SignedUpdateText("355", FileSha256Hex(archive).value()));
    // The reply has to name the server's own address, which is known only once the server exists.
    // The handler therefore shares this string, and it is filled in before the server is handed to
    // the test.
    auto host = std::make_shared<std::string>();
    auto server = std::make_unique<ScriptedHttpServer>([=](const std::string& path) {
      if (path == "/version.php") {
        return ScriptedHttpServer::Text(200, VersionReply("355", *host, "/maj/SkyforgeUpdate.zip", signature));
      }
      // Read again for each request and passed whole to the test's function, which decides how
      // much of it is sent and with what headers.
      return reply(ReadText(archive));
    });
    *host = server->Host();
    return server;
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& entry : harness.messages.Shown) texts.push_back(entry.Text);
    return texts;
  }

  // Gives the expected tree after an update: named files are replaced or added, and the others
  // keep their old contents. An update is not expected to remove anything.
  std::map<std::string, std::string> Installed(std::map<std::string, std::string> changes) {
    std::map<std::string, std::string> files = kInstalled;
    for (auto& [name, bytes] : changes) files[name] = bytes;
    return files;
  }

  TempDir site;
  LauncherHarness harness;
  // Must stay below the harness: members are initialised in the order of their declaration, and
  // the keys are written into the harness's home folder.
  KeyPair key = MakeKeyPair(harness.home.Path(), "publisher");
};

TEST_F(UpdateEndToEnd, AGoodUpdateReplacesThePayloadsFilesAndRecordsTheVersion) {
  struct Case {
    std::string name;
    int launcherVersion;  // of the update program; the running launcher has 100
    bool carriesLauncher;
    bool restarts;
  };
  const Case cases[] = {
      {"same launcher", 100, true, false},
      {"a newer launcher announced but not carried", 101, false, false},
      {"newer launcher", 101, true, true},  // last: the launcher then quits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherHarness& h = harness;
    // The cases share one harness, so install, registry and recordings are put back first.
    // Otherwise the files of the case before would hide what this one did.
    fs::remove_all(h.install);
    for (const auto& [name, bytes] : kInstalled) WriteFileBytes(h.install / name, bytes);
    h.registry.WriteDword(RegistryHive::LocalMachine, kMakersKey, "GameVersion", 354);
    h.messages.Shown.clear();
    h.shell.Requests.clear();
    h.windows.Windows.clear();
    Update update;
    // The running launcher has version 100, so 101 counts as newer and 100 does not.
    update.config->back() = "int16:LauncherVersion=" + std::to_string(c.launcherVersion);
    if (!c.carriesLauncher) update.payload.erase("Launcher.exe");
    MakeArchive(update);
    // A new server for each case can have a new address, so the reply that names it is published
    // afterwards.
    FolderHttpServer server(site.Path());
    Publish(server.Host(), key);
    RunUpdate(server.Host(), key.PublicPem);

    std::vector<std::string> expected = {"La mise à jour est terminée."};
    if (c.restarts) expected.push_back("Afin que la mise à jour prenne effet,\r\nle programme va se relancer.");
    EXPECT_EQ(Messages(), expected);
    auto files = Installed({{"Kestrel.ini", "[Kestrel]\nFullPackageFlag=1\n"}, {"Data/Map0002.lmu", "new map"}});
    // The installed Launcher.exe stays old in all three cases. A newer one is only staged beside
    // it, and one of the same version is passed over although the payload carries it.
    if (c.restarts) files["Launcher.tmp"] = "new launcher";
    EXPECT_EQ(ReadTree(h.install), files);
    EXPECT_EQ(h.GameVersion(), 355u);
    EXPECT_EQ(h.launcher->CurrentVersion(), 355);
    EXPECT_FALSE(h.launcher->Main().UpdateAvailable);
    EXPECT_FALSE(h.launcher->Main().Busy);
    // Only the staged launcher stays in the temporary folder.
    std::map<std::string, std::string> temporary = {{"URLDownloadedFile.tmp", ReadText(site.Path() / "version.php")}};
    if (c.restarts) temporary["Launcher.exe"] = "new launcher";
    EXPECT_EQ(ReadTree(h.temp), temporary);
    if (c.restarts) {
      struct stat st;
      ASSERT_EQ(::stat((h.install / "Launcher.tmp").c_str(), &st), 0);
      // The staged launcher is to be started later, so it needs the execute bit, which the
      // archive's file was not given here.
      EXPECT_TRUE(st.st_mode & S_IXUSR);
    }
    ASSERT_EQ(h.windows.Windows.size(), 2u);
    EXPECT_FALSE(h.windows.Windows[1]->Open);  // the update window closed
    EXPECT_EQ(h.windows.Windows[1]->Options.Caption, "Mise à jour de Skyforge");

    // 100 ms later the launcher restarts through the staged copy, and only then.
    h.clock.Advance(100);
    h.loop.ProcessMessages();
    if (c.restarts) {
      ASSERT_EQ(h.shell.Requests.size(), 1u);
      EXPECT_EQ(h.shell.Requests[0].Kind, "start");
      // The copy in the temporary folder is started, not the one in the install, so that the
      // installed launcher can be replaced while this copy runs.
      EXPECT_EQ(h.shell.Requests[0].Paths, (std::vector<std::string>{(h.temp / "Launcher.exe").string(), "-UpdateLauncher"}));
      EXPECT_TRUE(h.loop.Terminated());
      EXPECT_FALSE(h.MainWindow().Open);
    } else {
      EXPECT_TRUE(h.shell.Requests.empty());
      EXPECT_FALSE(h.loop.Terminated());
    }
    // The launcher goes before its temporary folder is emptied, and the next case opens a new one
    // on the clean folder.
    h.launcher.reset();
    fs::remove_all(h.temp);
    fs::create_directories(h.temp);
  }
}

TEST_F(UpdateEndToEnd, ABrokenUpdateFailsAndChangesNothing) {
  struct Case {
    std::string name;
    Update update;
    std::function<void(UpdateEndToEnd&, const std::string& host)> publish;
  };
  // Its signature is well formed, but the launcher is opened with the publisher's key and so must
  // refuse it.
  const KeyPair stranger = MakeKeyPair(harness.home.Path(), "stranger");
  const auto signedAndFlipped = [](UpdateEndToEnd& t, const std::string& host) {
    t.Publish(host, t.key);
    const fs::path archive = t.site.Path() / "maj" / "SkyforgeUpdate.zip";
    auto bytes = ReadFileBytes(archive);
    // Changed only after signing. One bit in the middle differs while the size stays the same, so
    // the hash is what gives it away.
    bytes[bytes.size() / 2] ^= 0x10;
    WriteFileBytes(archive, std::string(bytes.begin(), bytes.end()));
  };
  Update noProgram;
  // The archive still holds a program, but under a name that does not end in .EXE.
  noProgram.program = "Setup.bin";
  Update noConfig;
  noConfig.config.reset();
  Update noPayload;
  noPayload.withPayload = false;
  const Case cases[] = {
      {"a flipped byte", Update{}, signedAndFlipped},
      {"another key", Update{}, [&](UpdateEndToEnd& t, const std::string& host) { t.Publish(host, stranger); }},
      {"a missing archive", Update{},
       [](UpdateEndToEnd& t, const std::string& host) { t.Publish(host, t.key, "/maj/Absent.zip"); }},
      {"no program", noProgram, [](UpdateEndToEnd& t, const std::string& host) { t.Publish(host, t.key); }},
      {"no settings", noConfig, [](UpdateEndToEnd& t, const std::string& host) { t.Publish(host, t.key); }},
      {"no payload", noPayload, [](UpdateEndToEnd& t, const std::string& host) { t.Publish(host, t.key); }},
      // The files would be in place with the old version recorded: no update offered, ever.
      {"a read-only registry store", Update{},
       [](UpdateEndToEnd& t, const std::string& host) {
         // Published first, then the store is closed to writing, so download and signature are
         // good and the failure comes only when the new version has to be recorded. The files must
         // then be undone too.
         t.Publish(host, t.key);
         ::chmod(t.harness.registry.StorePath(RegistryHive::LocalMachine).c_str(), 0444);  // refused even to root
       }},
  };
  FolderHttpServer server(site.Path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harness.messages.Shown.clear();
    // Made again for each case, because the first one damages the archive it is given.
    MakeArchive(c.update);
    c.publish(*this, server.Host());
    RunUpdate(server.Host(), key.PublicPem);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Echec de la mise à jour !"});
    EXPECT_EQ(harness.messages.Shown[0].Caption, "Skyforge");
    EXPECT_EQ(harness.messages.Shown[0].Icon, MessageIcon::Error);
    // Compares the whole tree, so a half-copied payload or a forgotten staging file would fail as
    // well.
    EXPECT_EQ(ReadTree(harness.install), kInstalled);
    EXPECT_EQ(harness.GameVersion(), 354u);
    EXPECT_EQ(ReadTree(harness.temp).count("SkyforgeUpdate.zip"), 0u);
    EXPECT_EQ(ReadTree(harness.temp).count("SkyforgeSetup.EXE"), 0u);
    EXPECT_TRUE(harness.launcher->Main().UpdateAvailable);  // still offered
    // Nothing of the attempt may be left among the staging jobs, whether it failed before or
    // during the replacement.
    EXPECT_TRUE(fs::is_empty(harness.jobs));
    ::chmod(harness.registry.StorePath(RegistryHive::LocalMachine).c_str(), 0644);
    harness.launcher.reset();
    harness.windows.Windows.clear();
  }
}

TEST_F(UpdateEndToEnd, NoUpdateIsOfferedWithoutAKeyANewerVersionOrAnInstall) {
  MakeArchive(Update{});
  FolderHttpServer server(site.Path());
  // Version 355 is on offer with a good signature, so each case below is refused for the one thing
  // it lacks.
  Publish(server.Host(), key);
  struct Case {
    std::string name;
    std::vector<uint8_t> key;
    uint16_t current;
    bool installed;
  };
  const Case cases[] = {
      {"no key", {}, 354, true},
      {"same version", key.PublicPem, 355, true},
      {"not installed", key.PublicPem, 354, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harness.Open(Settings(server.Host()), c.key, c.current, c.installed);
    harness.Settle();
    EXPECT_FALSE(harness.launcher->Main().UpdateAvailable);
    // The hit test finds the button although it is hidden, so it is the release that must do
    // nothing.
    harness.Click(SkinUpdate);
    EXPECT_FALSE(harness.launcher->Main().Busy);
    EXPECT_EQ(harness.windows.Windows.size(), 1u);  // no update window
    harness.launcher.reset();
    harness.windows.Windows.clear();
  }
}

TEST_F(UpdateEndToEnd, CancelWhileDownloadingChangesNothing) {
  // Announces the full length, sends only half the bytes and then holds the connection open. The
  // download can therefore neither finish nor fail before the test cancels it.
  const auto server = ServeSigned(MakeArchive(Update{}), [](const std::string& bytes) {
    return ScriptedHttpServer::Reply{"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(bytes.size()) + "\r\n\r\n" +
                                         bytes.substr(0, bytes.size() / 2),
                                     true};
  });
  const std::string host = server->Host();
  harness.Open(Settings(host), key.PublicPem);
  harness.Settle();
  // Not followed by Settle, since the download cannot end by itself. The test waits instead until
  // the server reports that it has stalled.
  harness.Click(SkinUpdate);
  while (server->Stalls() == 0) std::this_thread::yield();  // half the archive is on its way

  // The cancel button of the update window, and Yes to its question.
  SkinWindowEvents& update = *harness.windows.Windows.at(1)->Events;
  // (200, 90) is in the cancel button, which covers x 150 to 330 and y 86 to 112 of the update
  // window.
  update.MouseMove({200, 90});
  update.LeftDown({200, 90});
  // Lets the question be answered and the download stop, so that the checks below see the final
  // state.
  harness.Settle();
  ASSERT_EQ(harness.messages.Shown.size(), 1u);
  EXPECT_EQ(harness.messages.Shown[0].Text, "Êtes vous sur de vouloir annuler l'opération en cours ?");
  EXPECT_EQ(harness.messages.Shown[0].Caption, "Mis à jour");
  EXPECT_TRUE(harness.messages.Shown[0].Question);
  EXPECT_EQ(ReadTree(harness.install), kInstalled);
  EXPECT_EQ(harness.GameVersion(), 354u);
  // The half that had already arrived must be deleted too.
  EXPECT_EQ(ReadTree(harness.temp).count("SkyforgeUpdate.zip"), 0u);
  Launcher& launcher = *harness.launcher;
  // Cancelling ends the run but not the offer: the update stays available while running and busy
  // are both cleared, so it can be started again.
  EXPECT_TRUE(launcher.Main().UpdateAvailable);
  EXPECT_FALSE(launcher.Main().UpdateRunning);
  EXPECT_FALSE(launcher.Main().Busy);
  EXPECT_FALSE(harness.windows.Windows[1]->Open);
  // The button is offered again.
  EXPECT_EQ(harness.MainWindow().Picture.At(30, 70), SolidColour(SkinUpdate));
}

// The reply gives no Content-Length, so the size is unknown in advance and the archive ends when
// the connection does. That must not be taken for a broken download.
TEST_F(UpdateEndToEnd, AnArchiveWithoutLengthStillUpdates) {
  const auto server = ServeSigned(
      MakeArchive(Update{}), [](const std::string& bytes) { return ScriptedHttpServer::Text(200, bytes, false); });
  const std::string host = server->Host();
  RunUpdate(host, key.PublicPem);
  EXPECT_EQ(Messages(), std::vector<std::string>{"La mise à jour est terminée."});
  EXPECT_EQ(harness.GameVersion(), 355u);
}

}  // namespace
}  // namespace kestrel
