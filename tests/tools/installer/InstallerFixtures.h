#pragma once
// Skins, settings, payloads and scripted services for the installer's tests.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/SkinImage.h"
#include "tests/support/ScriptedMessageBox.h"
#include "tests/tools/common/ConfigBlock.h"
#include "tools/installer/InstallerSkin.h"
#include "tools/installer/InstallerWizard.h"

namespace kestrel::test {

// The 38 member names, in the table's order.
std::vector<std::string> SkinMemberNames();
// A member's picture: plain, in a colour of its own; pages are 480 x 340.
SkinImage SkinMemberPicture(std::string_view name);
uint32_t SkinMemberColour(uint16_t id);
// A zip of stored items (name, bytes), as plain as zip files come.
std::vector<uint8_t> StoredZip(const std::vector<std::pair<std::string, std::string>>& items);
// A zip of these members (BMP files), with other bytes for some names.
std::vector<uint8_t> MakeSkinArchive(const std::vector<std::string>& names,
                                     const std::map<std::string, std::string>& replaced = {});
// The skin of every member.
InstallerSkin LoadTestSkin();

// The seven settings; the install folder is absolute.
ConfigBlock InstallerSettingsBlock(const std::string& defaultGamePath = "/opt/jeux/Skyforge");
InstallerSettings TestSettings();

// Records what the wizard asks of its program.
class RecordingHost : public WizardHost {
public:
  void StartInstall(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& made) override {
    Started.push_back(folder.string());
    Made = made;
  }
  void Beep() override { ++Beeps; }
  void CloseWindow() override { Closed = true; }
  void Quit(int exitCode) override { ExitCode = exitCode; }

  std::vector<std::string> Started;
  std::vector<std::filesystem::path> Made;
  int Beeps = 0;
  bool Closed = false;
  std::optional<int> ExitCode;
};

// The centre of an item of the skin.
TPoint CentreOf(const InstallerSkin& skin, uint16_t id);

}  // namespace kestrel::test
