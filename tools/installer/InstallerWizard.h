#pragma once
// The wizard's behaviour: what the window does with the mouse, the page moves, the install folder
// check, and the end of the installation that the job reports.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Environment.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "tools/installer/InstallerConfig.h"
#include "tools/installer/WizardModel.h"

namespace kestrel {

inline constexpr std::string_view kCreateFolderQuestion =
    "Le répertoire d'installation n'existe pas,\r\nsouhaitez le créer ?";
inline constexpr std::string_view kCreateFolderFailed = "Echec de création du répertoire d'installation !";
inline constexpr std::string_view kBrowseTitle = "Veuillez saisir le dossier d'installation du jeu:";
inline constexpr std::string_view kStopQuestion =
    "Ce programme n'a pas terminé l'installation.\r\nÊtes-vous sûr de vouloir arrêter ?";
inline constexpr std::string_view kNotFinished = "Ce programme n'a pas terminé l'installation";

// What the wizard asks of the program around it.
class WizardHost {
public:
  virtual ~WizardHost() = default;
  // Starts the installation job into the folder on its own thread; madeFolders are the levels of
  // the folder that the folder check made, outermost first.
  virtual void StartInstall(const std::filesystem::path& folder,
                            const std::vector<std::filesystem::path>& madeFolders) = 0;
  virtual void Beep() = 0;
  virtual void CloseWindow() = 0;
  // Ends the message loop; the program ends with the code.
  virtual void Quit(int exitCode) = 0;
};

struct WizardServices {
  MessageBox& Messages;
  Shell& Desktop;
  TextRenderer& Text;
  WizardHost& Host;
};

// The install folder offered first: DefaultGamePath, below the home folder when it is not absolute.
std::string DefaultInstallFolder(const InstallerSettings& settings, const std::filesystem::path& home);

// True when the folder exists. Otherwise asks whether to create it; on Yes creates each missing
// level from the outside in (adding those it made to made), and answers whether the folder now
// exists (else shows why not).
bool CheckInstallFolder(const std::filesystem::path& folder, MessageBox& messages,
                        std::vector<std::filesystem::path>* made = nullptr);

class InstallerWizard {
public:
  InstallerWizard(WizardServices services, InstallerSettings settings, InstallerSkin skin, std::string installFolder);

  WizardModel& Model() { return model_; }
  const InstallerSettings& Settings() const { return settings_; }

  // Window events.
  void MouseMove(TPoint point) { model_.MouseMove(point); }
  bool Draggable(TPoint point) const { return model_.Draggable(point); }
  void LeftUp(TPoint point);
  // The window manager's close: as the close button.
  void CloseRequested() { CloseOrQuit(); }

  // The next page, by page state; from the folder page only after CheckInstallFolder, and then the
  // job starts. In page state 3 (the job ended) the final page.
  void SetInstallerPage();
  // Back from the information and folder pages.
  void PreviousInstallerPage();

  // What the job posts to the window thread.
  void ProgressChanged(int step);
  void InstallFinished();
  // The job did not install the game: the wizard shows why (unless failure is empty, as after a
  // cancel), then ends with "Ce programme n'a pas terminé l'installation" and code 1.
  void InstallFailed(const std::string& failure);

private:
  void Browse();
  void CloseOrQuit();
  void Finish();
  void End(int exitCode, bool farewell);

  WizardServices services_;
  InstallerSettings settings_;
  WizardModel model_;
  bool ended_ = false;
};

}  // namespace kestrel
