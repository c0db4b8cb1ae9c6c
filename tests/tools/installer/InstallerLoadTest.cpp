/*
 * Checks what the installer reads before its first window: the settings block, the skin archive
 * and the default folder. Both loaders are run over tables of cases, most of them a good input
 * with one thing wrong, and must answer with an empty optional unless the set of keys or members
 * is exact. A good input is then loaded once more and its values compared. RunInstaller is driven
 * with fake services through both outcomes, a wizard that opens and is closed again, and a load
 * error.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/EventLoop.h"
#include "tests/support/TempDir.h"
#include "tests/tools/installer/InstallerFixtures.h"
#include "tools/installer/Installer.h"
#include "tools/installer/InstallerConfig.h"
#include "tools/installer/Product.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::ConfigBlock;

// Apart from the first, second, damaged and empty cases, each block breaks one rule: the count,
// the names or the types. The values in the table are short because only loading or not loading
// counts there; the full values are compared after the loop.
TEST(LoadInstallerConfig, TakesTheSevenKeysOnlyEachOnceWithItsType) {
  const auto seven = [] { return test::InstallerSettingsBlock(); };
  struct Case {
    const char* what;
    std::function<ConfigBlock()> block;
    bool loads;
  };
  const Case cases[] = {
      {"the seven keys once", seven, true},
      {"in another order",
       [] {
         // All seven keys with their right types, shuffled: the loader must go by name and not by
         // position.
         ConfigBlock block;
         block.String("UninstallFileName", "Uninstall.exe").Int16("AppVersion", 354).String("AppName", "A")
             .String("GameFileName", "G").Int16("LauncherVersion", 1).String("DefaultGamePath", "D")
             .String("UninstallTitle", "T");
         return block;
       },
       true},
      {"six",
       [] {
         // UninstallFileName is left out.
         ConfigBlock block;
         block.String("AppName", "A").String("GameFileName", "G").String("DefaultGamePath", "D")
             .Int16("LauncherVersion", 1).Int16("AppVersion", 2).String("UninstallTitle", "T");
         return block;
       },
       false},
      {"eight", [&] { return seven().String("WebSite", "skyforge.example"); }, false},
      {"the same key twice, the last missing",
       [] {
         // Seven entries, so a check of the count alone would let this pass: AppName comes twice
         // and UninstallFileName not at all.
         ConfigBlock block;
         block.String("AppName", "A").String("GameFileName", "G").String("DefaultGamePath", "D")
             .Int16("LauncherVersion", 1).Int16("AppVersion", 2).String("UninstallTitle", "T").String("AppName", "B");
         return block;
       },
       false},
      {"an unknown key in place of one",
       [] {
         // Seven different keys, so neither the count nor a search for duplicates catches it; only
         // the name ManualFileName gives it away.
         ConfigBlock block;
         block.String("AppName", "A").String("GameFileName", "G").String("DefaultGamePath", "D")
             .Int16("LauncherVersion", 1).Int16("AppVersion", 2).String("UninstallTitle", "T")
             .String("ManualFileName", "Manuel.exe");
         return block;
       },
       false},
      {"a key in another case",
       [] {
         // Only the case of "appname" differs, so key names must be compared exactly.
         ConfigBlock block;
         block.String("appname", "A").String("GameFileName", "G").String("DefaultGamePath", "D")
             .Int16("LauncherVersion", 1).Int16("AppVersion", 2).String("UninstallTitle", "T")
             .String("UninstallFileName", "U");
         return block;
       },
       false},
      {"a string key stored as a number",
       [] {
         // The name is right but the type is not; the number must not be turned into text.
         ConfigBlock block;
         block.String("AppName", "A").String("GameFileName", "G").Int16("DefaultGamePath", 7)
             .Int16("LauncherVersion", 1).Int16("AppVersion", 2).String("UninstallTitle", "T")
             .String("UninstallFileName", "U");
         return block;
       },
       false},
      {"a number stored as a string",
       [] {
         // The reverse: "354" reads as a number, yet the loader must not parse it.
         ConfigBlock block;
         block.String("AppName", "A").String("GameFileName", "G").String("DefaultGamePath", "D")
             .Int16("LauncherVersion", 1).String("AppVersion", "354").String("UninstallTitle", "T")
             .String("UninstallFileName", "U");
         return block;
       },
       false},
      {"a damaged block", [&] { return seven().Raw("Key"); }, false},
      {"no block", [] { return ConfigBlock(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LoadInstallerConfig(c.block().Bytes()).has_value(), c.loads);
  }

  // The two versions differ, 101 and 354, so values put in each other's field would show here. The
  // uninstall title also checks that an accented letter comes through.
  const auto settings = LoadInstallerConfig(seven().Bytes());
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->AppName, "Installation de Skyforge");
  EXPECT_EQ(settings->GameFileName, "Skyforge.exe");
  EXPECT_EQ(settings->DefaultGamePath, "/opt/jeux/Skyforge");
  EXPECT_EQ(settings->LauncherVersion, 101);
  EXPECT_EQ(settings->AppVersion, 354);
  EXPECT_EQ(settings->UninstallTitle, "Skyforge (désinstaller)");
  EXPECT_EQ(settings->UninstallFileName, "Uninstall.exe");
}

TEST(LoadInstallerSkin, TakesTheThirtyEightBitmapsOnlyEachOnce) {
  const test::TempDir dir;
  const std::vector<std::string> all = test::SkinMemberNames();
  // Drops every entry of that name and keeps the order of the others.
  const auto without = [&](const std::string& name) {
    std::vector<std::string> names;
    for (const std::string& n : all) {
      if (n != name) names.push_back(n);
    }
    return names;
  };
  const auto with = [&](const std::string& name) {
    std::vector<std::string> names = all;
    names.push_back(name);
    return names;
  };
  // Still 38 entries, but page4.1.bmp is there twice and page4.2.bmp is missing, so counting the
  // members is not enough to refuse it.
  std::vector<std::string> duplicate = without("page4.2.bmp");
  duplicate.push_back("page4.1.bmp");
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::map<std::string, std::string> replaced;
    bool loads;
  };
  const Case cases[] = {
      {"38 items", all, {}, true},
      {"37 items", without("terminer.bmp"), {}, false},
      {"39 items: one more of the table", with("page1.bmp"), {}, false},
      {"39 items: one unknown", with("fond.bmp"), {}, false},
      {"38 items, one name twice", duplicate, {}, false},
      {"38 items, one unknown", [&] { auto n = without("lien-forum.bmp"); n.push_back("lien-autre.bmp"); return n; }(),
       {}, false},
      {"a name in another case", [&] { auto n = without("page5.bmp"); n.push_back("Page5.bmp"); return n; }(), {},
       false},
      {"a member that is no bitmap", all, {{"suivant.bmp", "GIF89a not a bitmap"}}, false},
      {"an empty member", all, {{"page2.bmp", ""}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The archive itself is well formed in every case of the table; what differs is its names or
    // the bytes of a member.
    EXPECT_EQ(LoadInstallerSkin(test::MakeSkinArchive(c.names, c.replaced)).has_value(), c.loads);
  }
  // These five bytes begin like a zip's end record, which takes at least 22, so the archive is cut
  // short. The next line gives no bytes at all.
  EXPECT_FALSE(LoadInstallerSkin(test::HexBytes("50 4B 05 06 00")).has_value());
  EXPECT_FALSE(LoadInstallerSkin({}).has_value());

  const auto skin = LoadInstallerSkin(test::MakeSkinArchive(all));
  ASSERT_TRUE(skin);
  ASSERT_EQ(skin->items.size(), 38u);
  // currentPage is an index into items, not an item id.
  EXPECT_EQ(skin->items[skin->currentPage].id, ItemPage1);
  for (const WizardItem& item : skin->items) {
    SCOPED_TRACE(item.id);
    EXPECT_FALSE(item.visible);
    // Straight after loading nothing is visible, and only the close, next and quit items are
    // active.
    EXPECT_EQ(item.active, item.id == ItemClose || item.id == ItemNext || item.id == ItemQuit);
    // Each id has its own colour, so one pixel proves that the bitmap of the right name went to
    // this item.
    EXPECT_EQ(item.bitmap.Picture().At(0, 0), test::SkinMemberColour(item.id));
  }
  const WizardItem* close = skin->Find(ItemClose);
  EXPECT_EQ(close->x, 453);
  EXPECT_EQ(close->y, 0);
  const WizardItem* bar = skin->Find(13);
  EXPECT_EQ(bar->x, 11);
  EXPECT_EQ(bar->y, 298);
  EXPECT_EQ(skin->Find(ItemGameLink)->y, 163);
  // The text style is kept by the page's bitmap. Both colours have three equal bytes, so this
  // check says nothing about the order of the channels.
  const TextStyle& font = skin->Find(ItemPage3)->bitmap.Font();
  EXPECT_EQ(font.Face, "Arial");
  EXPECT_EQ(font.Height, 15);
  EXPECT_EQ(font.Weight, 400);
  EXPECT_EQ(font.Background, 0x292929u);
  EXPECT_EQ(font.Colour, 0xE7E7E7u);
}

// The program's start: the window, or the message and code 1.
TEST(RunInstaller, OpensTheWizardOrEndsWithTheLoadError) {
  const test::TempDir dir;
  const std::vector<uint8_t> skin = test::MakeSkinArchive(test::SkinMemberNames());
  const std::vector<uint8_t> settings = test::InstallerSettingsBlock("jeux/Skyforge").Bytes();
  // One key of the seven, so the block is readable but refused.
  const std::vector<uint8_t> badSettings = ConfigBlock().String("AppName", "A").Bytes();
  std::vector<std::string> shortSkinNames = test::SkinMemberNames();
  // Takes off btquitter.bmp, the last name, and leaves 37.
  shortSkinNames.pop_back();
  const std::vector<uint8_t> badSkin = test::MakeSkinArchive(shortSkinNames);
  // A null pointer stands for a resource that is not there at all, as opposed to one that is there
  // but does not load.
  struct Case {
    const char* what;
    const std::vector<uint8_t>* settings;
    const std::vector<uint8_t>* skin;
    bool opens;
  };
  const Case cases[] = {{"both load", &settings, &skin, true},
                        {"no settings", nullptr, &skin, false},
                        {"bad settings", &badSettings, &skin, false},
                        {"no skin", &settings, nullptr, false},
                        {"a skin of 37", &settings, &badSkin, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fakes are made anew for each case, so windows and messages are counted from zero. The
    // registry and jobs folders on disk are the same for all cases.
    MemoryResources resources;
    if (c.settings) resources.Add("FILE", "105", *c.settings);
    if (c.skin) resources.Add("FILE", "104", *c.skin);
    VirtualClock clock;
    FakeEventLoop loop(clock);
    FakeSkinWindowSystem windows;
    RecordingTextRenderer text;
    test::ScriptedMessageBox messages;
    RecordingShell shell;
    Registry registry(dir / "registry");
    InstallerServices services{loop, windows, text, messages, shell, registry, resources, dir / "jobs"};
    // Once open, the window is closed and the question answered Yes.
    messages.Answers = {true};
    // Has to be set before RunInstaller, which returns only when the program ends: the hook closes
    // the window from inside the event loop. It does nothing while there is no window or once the
    // window is no longer open.
    loop.OnProcess = [&] {
      if (!windows.Windows.empty() && windows.Windows[0]->Open) windows.Windows[0]->Events->CloseRequested();
    };
    const int code = RunInstaller(services, "/home/joueur");
    // The code is 1 in both outcomes, since a wizard closed before installing also ends with 1.
    // The windows and messages below tell the two apart.
    EXPECT_EQ(code, 1);
    if (c.opens) {
      ASSERT_EQ(windows.Windows.size(), 1u);
      EXPECT_EQ(windows.Windows[0]->Options.Caption, "Installation de Skyforge");
      EXPECT_EQ(windows.Windows[0]->Options.Width, 480);
      EXPECT_EQ(windows.Windows[0]->Options.Height, 340);
      // The colour of page 1 shows that the wizard has drawn its first page, not merely opened a
      // window of the right size.
      EXPECT_EQ(windows.Windows[0]->Picture.At(5, 5), test::SkinMemberColour(ItemPage1));
      // The question comes first and takes the scripted Yes; the notice that the installation did
      // not finish follows.
      ASSERT_EQ(messages.Shown.size(), 2u);
      EXPECT_EQ(messages.Shown[1].Text, "Ce programme n'a pas terminé l'installation");
    } else {
      // Both resources must load before a window is made, so a failure shows the error box alone.
      EXPECT_TRUE(windows.Windows.empty());
      ASSERT_EQ(messages.Shown.size(), 1u);
      EXPECT_EQ(messages.Shown[0], (test::ScriptedMessageBox::Box{"Erreur de chargment !", "Erreur", MessageIcon::Error}));
      // The error box asks nothing, so the scripted Yes is still waiting and is taken away here.
      messages.Answers.clear();
    }
  }
}

// The home folder counts only for the relative path; the absolute one must come back unchanged.
TEST(DefaultInstallFolder, IsTakenBelowTheHomeFolderWhenRelative) {
  InstallerSettings settings;
  settings.DefaultGamePath = "Jeux/Skyforge";
  EXPECT_EQ(DefaultInstallFolder(settings, "/home/joueur"), "/home/joueur/Jeux/Skyforge");
  settings.DefaultGamePath = "/opt/Skyforge";
  EXPECT_EQ(DefaultInstallFolder(settings, "/home/joueur"), "/opt/Skyforge");
}

}  // namespace
}  // namespace kestrel
