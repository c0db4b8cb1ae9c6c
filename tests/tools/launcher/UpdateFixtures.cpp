/*
 * Makes real update files with outside tools and runs a launcher over fakes. MakeUpdateProgram
 * packs settings and payload into a section of a copied test program, MakeKeyPair and Sign get
 * keys and signatures from openssl, and VersionReply puts such a signature into the text of a
 * version page. These steps hand data on through files in folders the caller names, so repeating
 * one with the same names replaces its earlier files. LauncherHarness needs Open before Settle,
 * since its launcher does not exist until then.
 */
#include "tests/tools/launcher/UpdateFixtures.h"

#include <algorithm>
#include <cstdio>

#include "platform/Download.h"
#include "tests/tools/common/ZipFixtures.h"
#include "tests/tools/launcher/SkinFixtures.h"

namespace kestrel::test {

namespace fs = std::filesystem;

LauncherSettings TestLauncherSettings() {
  LauncherSettings settings;
  settings.AppName = "Skyforge";
  settings.GameFileName = "Skyforge.exe";
  settings.ManualFileName = "Manuel.exe";
  settings.UninstallFileName = "Uninstall.exe";
  settings.WebSite = "skyforge.example";
  settings.LauncherVersion = 100;
  return settings;
}

std::string Quote(const fs::path& path) { return ShellQuote(path.string()); }

std::string ReadText(const fs::path& file) {
  const auto bytes = ReadFileBytes(file);
  return {bytes.begin(), bytes.end()};
}

// The algorithm goes into the command unquoted, so a caller can append options to it, as in "rsa
// -pkeyopt rsa_keygen_bits:1024". Only the public key is read into memory; Sign needs the private
// key file to stay where it is.
KeyPair MakeKeyPair(const fs::path& folder, const std::string& name, const std::string& algorithm) {
  KeyPair pair{folder / (name + ".key"), {}};
  RunCommand("openssl genpkey -algorithm " + algorithm + " -out " + Quote(pair.PrivateKey));
  RunCommand("openssl pkey -in " + Quote(pair.PrivateKey) + " -pubout -out " + Quote(folder / (name + ".pub")));
  pair.PublicPem = ReadFileBytes(folder / (name + ".pub"));
  return pair;
}

std::array<uint8_t, 64> Sign(const fs::path& folder, const KeyPair& key, const std::string& text) {
  const fs::path message = folder / "message.txt", signature = folder / "signature.bin";
  WriteFileBytes(message, text);
  // Ed25519 signs the message itself and not a digest of it, hence -rawin.
  RunCommand("openssl pkeyutl -sign -rawin -inkey " + Quote(key.PrivateKey) + " -in " + Quote(message) + " -out " +
             Quote(signature));
  const auto bytes = ReadFileBytes(signature);
  // The copy below trusts this size: a 1024-bit RSA key, for example, makes 128 bytes, which would
  // run past the array.
  if (bytes.size() != 64) throw std::runtime_error("openssl made a signature of " + std::to_string(bytes.size()) + " bytes");
  std::array<uint8_t, 64> answer{};
  std::copy(bytes.begin(), bytes.end(), answer.begin());
  return answer;
}

std::string Hex(const std::array<uint8_t, 64>& bytes) {
  std::string hex;
  for (const uint8_t byte : bytes) {
    // Two digits and the terminating zero. The padding in %02x keeps 0x0a as "0a", so 64 bytes
    // always give 128 characters.
    char two[3];
    std::snprintf(two, sizeof two, "%02x", byte);
    hex += two;
  }
  return hex;
}

void MakeUpdateProgram(const fs::path& file, const std::optional<std::vector<std::string>>& config,
                       const std::optional<fs::path>& payload) {
  fs::create_directories(file.parent_path());
  // Each call starts from a fresh copy, because objcopy below rewrites the file in place and the
  // shared test program must stay as built.
  fs::copy_file(KESTREL_UPDATE_PROGRAM, file, fs::copy_options::overwrite_existing);
  std::string resources;
  // An empty list of records still makes a resource 105; only nothing leaves it out.
  if (config) {
    const fs::path block = file.string() + ".105";
    std::string command = "/usr/bin/python3 " + Quote(fs::path(KESTREL_SOURCE_DIR) / "tools/common/make_config_records.py") +
                          " " + Quote(block);
    for (const std::string& record : *config) command += " " + ShellQuote(record);
    RunCommand(command);
    resources += " FILE 105 " + Quote(block);
  }
  if (payload) resources += " FILE 103 " + Quote(*payload);
  // With neither resource the copy stays a plain program, which tests use as an update program
  // that is not valid.
  if (resources.empty()) return;
  const fs::path pack = file.string() + ".pack";
  RunCommand(Quote(KESTREL_PACK_RESOURCES) + " " + Quote(pack) + resources);
  RunCommand(Quote(KESTREL_OBJCOPY) + " --add-section .kestrel_resources=" + Quote(pack) +
             " --set-section-flags .kestrel_resources=contents,readonly " + Quote(file));
}

std::map<std::string, std::string> ReadTree(const fs::path& folder) {
  std::map<std::string, std::string> files;
  // The directory iterator throws on a missing folder, so one is reported here as having no files.
  // Empty folders leave no trace in the result either.
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadText(entry.path());
  }
  return files;
}

std::string VersionReply(const std::string& version, const std::string& host, const std::string& path,
                         const std::array<uint8_t, 64>& signature) {
  return "<p>Version[" + version + "]</p><p>URL[http://" + host + path + "]</p><p>Sig[" + Hex(signature) + "]</p>";
}

// Members are initialised in the order the struct declares them: home before the paths derived
// from it, and the fakes before services, which is built from them. Moving a declaration can break
// this.
LauncherHarness::LauncherHarness()
    : install(home / "install"), temp(home / "temp"), jobs(home / "state/kestrel/jobs"), registry(home / "registry"),
      services{loop,     windows, text,  messages, shell, registry, clock,
               [] { return std::make_unique<CurlDownload>(); }, temp, jobs} {
  fs::create_directories(install);
  fs::create_directories(temp);
  fs::create_directories(jobs);
  // The same number as Open's default currentVersion, so an offer of 355 is one version ahead.
  registry.WriteDword(RegistryHive::LocalMachine, kMakersKey, "GameVersion", 354);
}

LauncherHarness::~LauncherHarness() { launcher.reset(); }

// The returned reference holds until the next Open or the end of the harness, as the harness owns
// the launcher.
Launcher& LauncherHarness::Open(const LauncherSettings& settings, std::vector<uint8_t> publicKey,
                                uint16_t currentVersion, bool installed) {
  LauncherStart start;
  start.Settings = settings;
  if (installed) start.InstallFolder = install;
  start.CurrentVersion = currentVersion;
  start.PublicKey = std::move(publicKey);
  launcher = std::make_unique<Launcher>(services, std::move(start), SolidSkin());
  if (!launcher->Open()) throw std::runtime_error("the launcher did not open");
  return *launcher;
}

// The order matters: once the workers have ended, everything they posted is in the loop. Handling
// messages first could miss a late one.
void LauncherHarness::Settle() {
  launcher->JoinWorkers();
  loop.ProcessMessages();
}

// The id must belong to an item of the solid skin, as the lookup result is used unchecked. Events
// go to the first fake window and not through the launcher member, so this also works for a
// launcher a test has opened itself over the same windows.
void LauncherHarness::Click(uint16_t id) {
  const LauncherSkin skin = SolidSkin();
  const SkinItem& item = *SkinItemById(skin, id);
  const TPoint at{item.x + item.width / 2, item.y + item.height / 2};
  SkinWindowEvents& events = *MainWindow().Events;
  events.MouseMove(at);
  events.LeftDown(at);
  events.LeftUp(at);
}

std::optional<uint32_t> LauncherHarness::GameVersion() const {
  return registry.ReadDword(RegistryHive::LocalMachine, kMakersKey, "GameVersion");
}

}  // namespace kestrel::test
