/*
 * Drives the wizard as a state machine over the model's PageState. A released mouse button is
 * resolved to an active item, whose action moves between pages, opens a link, picks a folder or
 * ends the program. Leaving the folder page hands the work to the host's job, which reports back
 * through ProgressChanged and then InstallFinished or InstallFailed. End closes everything down
 * and sets ended_, after which clicks, close requests and the job's final report are ignored.
 */
#include "tools/installer/InstallerWizard.h"

#include <vector>

#include "tools/installer/InstallJob.h"
#include "tools/installer/Product.h"
#include "tools/installer/Shortcuts.h"

namespace kestrel {

namespace fs = std::filesystem;

namespace {

// The error_code overload makes a path that cannot be examined count as no folder instead of
// throwing.
bool IsFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

const std::string kCaption(kGameTitle);

}  // namespace

std::string DefaultInstallFolder(const InstallerSettings& settings, const fs::path& home) {
  const fs::path path(settings.DefaultGamePath);
  // With home "/home/u", a setting of "Games/X" gives "/home/u/Games/X", while "/opt/X" is kept as
  // it is.
  return path.is_absolute() ? path.string() : (home / path).string();
}

bool CheckInstallFolder(const fs::path& folder, MessageBox& messages, std::vector<fs::path>* made) {
  if (IsFolder(folder)) return true;
  if (!messages.AskYesNo(std::string(kCreateFolderQuestion), kCaption, MessageIcon::Warning)) return false;
  MakeMissingFolders(folder, made);
  // The disk is asked again, so the answer depends on what exists now and not on how the creation
  // went.
  if (IsFolder(folder)) return true;
  messages.Show(std::string(kCreateFolderFailed), kCaption, MessageIcon::Error);
  return false;
}

InstallerWizard::InstallerWizard(WizardServices services, InstallerSettings settings, InstallerSkin skin,
                                 std::string installFolder)
    : services_(services), settings_(std::move(settings)), model_(std::move(skin)) {
  model_.InstallFolder = std::move(installFolder);
}

void InstallerWizard::LeftUp(TPoint point) {
  if (ended_) return;
  switch (model_.ItemAt(point)) {
    case ItemMakersLink: services_.Desktop.OpenDocument(std::string(kMakersSiteAddress)); break;
    case ItemGameLink: services_.Desktop.OpenDocument(std::string(kGameSiteAddress)); break;
    case ItemForumLink: services_.Desktop.OpenDocument(std::string(kForumAddress)); break;
    case ItemBrowse: Browse(); break;
    case ItemBack: PreviousInstallerPage(); break;
    case ItemNext: SetInstallerPage(); break;
    case ItemClose:
    case ItemQuit: CloseOrQuit(); break;
    case ItemFinish: Finish(); break;
    default: break;
  }
}

void InstallerWizard::SetInstallerPage() {
  std::vector<fs::path> madeFolders;
  switch (model_.PageState) {
    case PageWelcome:
      model_.PageState = PageInformation;
      model_.SetPage(ItemPage2);
      model_.SetActive(ItemBack, true);
      model_.SetActive(ItemGameLink, true);
      model_.SetActive(ItemMakersLink, true);
      model_.SetActive(ItemQuit, false);
      break;
    case PageInformation:
      model_.PageState = PageFolder;
      model_.SetPage(ItemPage3);
      model_.SetActive(ItemBrowse, true);
      model_.SetActive(ItemGameLink, false);
      model_.SetActive(ItemMakersLink, false);
      model_.ShowInstallFolder(services_.Text, kFolderTextRect, false);
      break;
    case PageFolder:
      // Next cannot be hit while the question is open. A No or a failed creation makes it active
      // again and leaves the wizard on this page.
      model_.SetActive(ItemNext, false);
      if (!CheckInstallFolder(model_.InstallFolder, services_.Messages, &madeFolders)) {
        model_.SetActive(ItemNext, true);
        break;
      }
      model_.PageState = PageInstalling;
      model_.SetPage(ItemPage41);
      // Both flags are cleared because MouseMove takes the highlight only from active items: Next,
      // just clicked and still highlighted, would otherwise stay painted over the installing
      // pages.
      for (const uint16_t id : {ItemBrowse, ItemNext, ItemBack}) {
        model_.SetActive(id, false);
        model_.SetVisible(id, false);
      }
      // madeFolders is empty when the folder already existed, since CheckInstallFolder then
      // returns before making anything.
      services_.Host.StartInstall(model_.InstallFolder, madeFolders);
      break;
    // Reached through InstallFinished, as Next is inactive by now. PageState stays at
    // PageInstalling on the final page, so the progress bar is still painted there and a close
    // request still only beeps; Finish is the way out.
    case PageInstalling:
      model_.SetPage(ItemPage5);
      model_.SetActive(ItemFinish, true);
      model_.SetActive(ItemForumLink, true);
      break;
  }
  model_.Dirty = true;
}

void InstallerWizard::PreviousInstallerPage() {
  switch (model_.PageState) {
    case PageInformation:
      model_.PageState = PageWelcome;
      model_.SetPage(ItemPage1);
      model_.SetActive(ItemBack, false);
      // Back is the item under the pointer here. Once inactive it is passed over by MouseMove, so
      // its highlight has to be removed by hand.
      model_.SetVisible(ItemBack, false);
      model_.SetActive(ItemGameLink, false);
      model_.SetActive(ItemMakersLink, false);
      model_.SetActive(ItemQuit, true);
      break;
    case PageFolder:
      model_.PageState = PageInformation;
      model_.SetPage(ItemPage2);
      model_.SetActive(ItemBrowse, false);
      break;
    default: break;
  }
  model_.Dirty = true;
}

void InstallerWizard::ProgressChanged(int step) { model_.SetProgressStep(step); }

void InstallerWizard::InstallFinished() {
  if (!ended_) SetInstallerPage();
}

void InstallerWizard::InstallFailed(const std::string& failure) {
  if (ended_) return;
  if (!failure.empty()) services_.Messages.Show(failure, kCaption, MessageIcon::Error);
  End(1, true);
}

void InstallerWizard::Browse() {
  const auto chosen = services_.Desktop.BrowseForFolder(std::string(kBrowseTitle));
  if (!chosen) return;
  std::string folder = chosen->string();
  // The separator is added only when it is missing: "/opt" becomes "/opt/" and "/" stays "/"
  // before the game title is appended as the last level.
  if (folder.empty() || folder.back() != '/') folder += '/';
  model_.InstallFolder = folder + std::string(kGameTitle);
  model_.ShowInstallFolder(services_.Text, kBrowsedFolderTextRect, true);
}

void InstallerWizard::CloseOrQuit() {
  if (ended_) return;
  if (model_.PageState == PageInstalling) {
    services_.Host.Beep();
    return;
  }
  if (services_.Messages.AskYesNo(std::string(kStopQuestion), kCaption, MessageIcon::Warning)) End(1, true);
}

void InstallerWizard::Finish() {
  // An inactive item is not returned by ItemAt, so a second click while the shortcut question is
  // open cannot run this again.
  model_.SetActive(ItemFinish, false);
  const fs::path folder(model_.InstallFolder);
  CreateShortcuts(services_.Messages, services_.Desktop, folder);
  // The result of the start is not looked at: the installer ends with code 0 either way.
  services_.Desktop.StartProgram(folder / "Launcher.exe", {}, folder);
  End(0, false);
}

// The flag is set before anything else, so an event that arrives while the farewell is shown finds
// the wizard ended. Quit comes last because it ends the message loop.
void InstallerWizard::End(int exitCode, bool farewell) {
  ended_ = true;
  services_.Host.CloseWindow();
  if (farewell) services_.Messages.Show(std::string(kNotFinished), kCaption, MessageIcon::None);
  services_.Host.Quit(exitCode);
}

}  // namespace kestrel
