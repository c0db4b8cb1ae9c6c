#pragma once
// Updates made at test time the way a publisher makes them: an update program (a small test program
// with its settings and payload added as resources by the build's packer and objcopy), zipped by
// Info-ZIP zip, signed by openssl with an Ed25519 key; and a launcher on fake windows, recording
// shell and message boxes, a virtual clock and a registry in a temporary folder.
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/SkinWindow.h"
#include "tests/support/TempDir.h"
#include "tools/launcher/Launcher.h"

namespace kestrel::test {

std::string Quote(const std::filesystem::path& path);
std::string ReadText(const std::filesystem::path& file);

// A key pair made by openssl: the private key file and the public key's PEM bytes.
struct KeyPair {
  std::filesystem::path PrivateKey;
  std::vector<uint8_t> PublicPem;
};
KeyPair MakeKeyPair(const std::filesystem::path& folder, const std::string& name,
                    const std::string& algorithm = "ed25519");
// openssl's signature of the text.
std::array<uint8_t, 64> Sign(const std::filesystem::path& folder, const KeyPair& key, const std::string& text);
std::string Hex(const std::array<uint8_t, 64>& bytes);

// A copy of the test's update program named file, with resource 105 made from the configuration
// records (make_config_records.py arguments, e.g. "int16:LauncherVersion=101") unless config is
// nothing, and resource 103 from the payload archive unless it is nothing.
void MakeUpdateProgram(const std::filesystem::path& file, const std::optional<std::vector<std::string>>& config,
                       const std::optional<std::filesystem::path>& payload);

// The files of a folder tree, by relative path.
std::map<std::string, std::string> ReadTree(const std::filesystem::path& folder);

// "Version[<version>]URL[http://<host><path>]Sig[<hex>]".
std::string VersionReply(const std::string& version, const std::string& host, const std::string& path,
                         const std::array<uint8_t, 64>& signature);

// The settings of the game's launcher: "Skyforge.exe", "Manuel.exe", "Uninstall.exe", the web site
// "skyforge.example", launcher version 100.
LauncherSettings TestLauncherSettings();

// A launcher over fakes, in a temporary home: install/, temp/, registry/, and the register of jobs
// in progress where the tools find it with XDG_STATE_HOME=<home>/state.
struct LauncherHarness {
  LauncherHarness();
  ~LauncherHarness();

  // Opens the launcher of these settings on the solid test skin.
  Launcher& Open(const LauncherSettings& settings, std::vector<uint8_t> publicKey, uint16_t currentVersion = 354,
                 bool installed = true);
  FakeSkinWindowSystem::Window& MainWindow() { return *windows.Windows.at(0); }
  // Waits for the workers, then handles what they posted.
  void Settle();
  // A move onto the item with that id, then a press and a release there.
  void Click(uint16_t id);
  std::optional<uint32_t> GameVersion() const;

  TempDir home;
  std::filesystem::path install, temp, jobs;
  VirtualClock clock;
  FakeEventLoop loop{clock};
  FakeSkinWindowSystem windows;
  RecordingTextRenderer text;
  RecordingMessageBox messages;
  RecordingShell shell;
  Registry registry;
  LauncherServices services;
  std::unique_ptr<Launcher> launcher;
};

}  // namespace kestrel::test
