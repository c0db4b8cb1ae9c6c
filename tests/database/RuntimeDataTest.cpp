/*
 * Checks how the runtime data code reads the full-package flag, finds the runtime package,
 * resolves material names to files and recognises RIFF files. The fixture gives each test a
 * temporary folder with a game folder and a registry store inside it, and points the global
 * GameFolder there. Package lookup tries the registry first and then a Satchel folder in the game,
 * which it records; FindGameFile searches the game and then that package, and hands back the name
 * unchanged when nothing fits. Tests therefore depend on what has been registered or written
 * before each call.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "database/Folders.h"
#include "database/RuntimeData.h"
#include "platform/Registry.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::HexBytes;
using test::TempDir;

// Makes a string from raw bytes, for names in the game's code page that should not appear as UTF-8
// in the source.
std::string Bytes(std::string_view hex) {
  const auto bytes = HexBytes(hex);
  return std::string(bytes.begin(), bytes.end());
}

constexpr std::string_view kLoomwright = "Software\\Brightmoor\\Loomwright";

// A game folder, a runtime package beside it, and a registry of their own.
class RuntimeDataTest : public testing::Test {
protected:
  // GameFolder must end in a slash, because paths are formed by appending to it directly.
  RuntimeDataTest() : registry_(dir_ / "registry"), unit_(files_), dataUnit_(registry_) {
    fs::create_directories(dir_ / "Game");
    GameFolder = (dir_ / "Game").string() + "/";
  }
  // GameFolder is global, so it is emptied to keep a later test from seeing a folder that is gone.
  ~RuntimeDataTest() override { GameFolder.clear(); }

  std::string Game(std::string_view relative) const { return GameFolder + std::string(relative); }
  // The joining slash is added here, so Package("") ends in one, while the path stored by
  // RegisterPackage does not.
  std::string Package(std::string_view relative) const { return (dir_ / "Package").string() + "/" + std::string(relative); }
  void RegisterPackage() { registry_.WriteString(RegistryHive::CurrentUser, kLoomwright, "RuntimePackagePath", (dir_ / "Package").string()); }
  std::optional<std::string> RecordedPackage() const {
    return registry_.ReadString(RegistryHive::CurrentUser, kLoomwright, "RuntimePackagePath");
  }

  // Members are built in this order: the registry needs the folder's path, and the two units are
  // given files_ and registry_. Moving them would hand out objects that are not built yet.
  TempDir dir_;
  Files files_{CodePage(932), FixedEnvironment({})};
  Registry registry_;
  TFolderUnit unit_;
  TRuntimeDataUnit dataUnit_;
};

TEST_F(RuntimeDataTest, FullPackageFlagFromTheGamesIniFile) {
  struct Case {
    const char* file;      // nullptr: no ini file
    const char* contents;
    bool full;
  };
  // Any number other than 0 counts as set, as the 2 shows, and section and key match in any case.
  const Case cases[] = {
      {"Kestrel.ini", "[Kestrel]\r\nFullPackageFlag=1\r\n", true},
      {"kestrel.INI", "[KESTREL]\nfullpackageflag = 2\n", true},
      {"Kestrel.ini", "[Kestrel]\nFullPackageFlag=0\n", false},
      {"Kestrel.ini", "[Kestrel]\nFullPackageFlag=true\n", false},  // not a number
      {"Kestrel.ini", "[Kestrel]\nGameTitle=Quest\n", false},
      {"Kestrel.ini", "[Other]\nFullPackageFlag=1\n", false},
      {nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    // Emptied for each case, because Kestrel.ini and kestrel.INI could otherwise stand side by
    // side. The changing answers also show that the flag is read anew on each call.
    for (const auto& entry : fs::directory_iterator(dir_ / "Game")) fs::remove(entry.path());
    if (c.file) dir_.Write(std::string("Game/") + c.file, c.contents);
    EXPECT_EQ(IsFullPackage(), c.full) << (c.contents ? c.contents : "no file");
  }
}

TEST_F(RuntimeDataTest, PackageFromTheRegistry) {
  EXPECT_EQ(FindRuntimePackage(), "");
  // A lookup that finds nothing must not create the store.
  EXPECT_FALSE(fs::exists(registry_.StorePath(RegistryHive::CurrentUser)));  // nothing recorded

  RegisterPackage();
  // The stored path has no final slash and the answer does. The path stored below already ends in
  // one, and it is not doubled.
  EXPECT_EQ(FindRuntimePackage(), Package(""));
  registry_.WriteString(RegistryHive::CurrentUser, kLoomwright, "RuntimePackagePath", "/opt/satchel/");
  EXPECT_EQ(FindRuntimePackage(), "/opt/satchel/");
  // The registry wins over a "Satchel" folder beside the program.
  fs::create_directories(dir_ / "Game/Satchel");
  EXPECT_EQ(FindRuntimePackage(), "/opt/satchel/");
}

TEST_F(RuntimeDataTest, PackageFromASatchelFolderIsRecorded) {
  dir_.Write("Game/Satchel", "a file, not a folder");
  EXPECT_EQ(FindRuntimePackage(), "");
  EXPECT_FALSE(RecordedPackage());

  fs::remove(dir_ / "Game/Satchel");
  fs::create_directories(dir_ / "Game/satchel");  // any case
  EXPECT_EQ(FindRuntimePackage(), Game("satchel/"));
  EXPECT_EQ(RecordedPackage(), Game("satchel"));

  // Once recorded, the package stays found from the registry.
  fs::remove(dir_ / "Game/satchel");
  // The folder no longer exists, so a recorded path is answered without checking the disk.
  EXPECT_EQ(FindRuntimePackage(), Game("satchel/"));
}

TEST_F(RuntimeDataTest, DamagedRegistryIsReportedButLookupGoesOn) {
  dir_.Write("registry/user.reg", "not a registry store\n");
  dir_.Write("Game/CharSet/Hero.png", "x");
  fs::create_directories(dir_ / "Game/Satchel");
  // Asked directly, the package lookup raises. FindGameFile gets past the same error, so a game's
  // own files still load and a missing one just gives back its name.
  EXPECT_THROW(FindRuntimePackage(), ERegistryError);
  EXPECT_EQ(FindGameFile("Hero", "CharSet", ImageExtensions), Game("CharSet/Hero.png"));
  EXPECT_EQ(FindGameFile("Villain", "CharSet", ImageExtensions), "Villain");
  // The store still has its 21 bytes, so finding the Satchel folder did not overwrite the damaged
  // file.
  EXPECT_EQ(test::ReadFileBytes(dir_ / "registry/user.reg").size(), 21u);
}

TEST_F(RuntimeDataTest, FindsMaterialsInTheGameThenThePackage) {
  RegisterPackage();
  dir_.Write("Game/CharSet/Hero.png", "x");
  dir_.Write("Package/CharSet/Hero.bmp", "x");
  dir_.Write("Game/CharSet/Both.png", "x");
  dir_.Write("Game/CharSet/Both.bmp", "x");
  dir_.Write("Package/Music/Theme.mid", "x");
  dir_.Write("Package/Music/Theme.wav", "x");
  dir_.Write("Game/Music/Field.MP3", "x");
  dir_.Write("Game/Title/Title.png", "x");
  dir_.Write("Game/Picture/Logo.png.xyz", "x");
  dir_.Write("Game/FaceSet/\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.png", "x");  // テスト.png
  dir_.Write("Game/CharSet/Sub/Deep.png", "x");
  dir_.Write("Game/Sound/Bell.wav", "x");
  dir_.Write("Game/Movie/Intro.mpg", "x");
  // Lies above the game folder, exactly where ../../Secret would lead from Game/CharSet, so those
  // cases would find a file if the path were followed.
  dir_.Write("Secret.png", "x");
  // This one is inside the game, which shows that leaving the material's own folder is refused
  // even when the target is a game file.
  dir_.Write("Game/Panorama/Sky.png", "x");

  struct Case {
    std::string name;
    std::string folder;
    std::span<const std::string_view> extensions;
    std::string expected;
  };
  // The name given as bytes is code page 932 for テスト: 83 65, 83 58 and 83 67 are its three
  // characters, and it must match the UTF-8 name on disk. Bell is missed with the movie extensions
  // because the list given, not the folder, decides which files count.
  const Case cases[] = {
      {"Hero", "CharSet", ImageExtensions, Game("CharSet/Hero.png")},  // every extension in the game first
      {"Both", "CharSet", ImageExtensions, Game("CharSet/Both.bmp")},  // in list order
      {"Theme", "Music", MusicExtensions, Package("Music/Theme.mid")},
      {"field", "MUSIC", MusicExtensions, Game("Music/Field.MP3")},
      {"HERO", "charset", ImageExtensions, Game("CharSet/Hero.png")},
      {"Title.png", "Title", ImageExtensions, "Title.png"},  // an extension in the name is extended again
      {"Logo.png", "Picture", ImageExtensions, Game("Picture/Logo.png.xyz")},
      {Bytes("83 65 83 58 83 67"), "FaceSet", ImageExtensions, Game("FaceSet/\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.png")},
      {"sub\\deep", "CharSet", ImageExtensions, Game("CharSet/Sub/Deep.png")},
      {"Bell", "Sound", SoundExtensions, Game("Sound/Bell.wav")},
      {"Bell", "Sound", MovieExtensions, "Bell"},
      {"Intro", "Movie", MovieExtensions, Game("Movie/Intro.mpg")},
      {"Missing", "CharSet", ImageExtensions, "Missing"},
      {"", "CharSet", ImageExtensions, ""},
      // Names never reach out of their folder.
      {"..\\..\\Secret", "CharSet", ImageExtensions, "..\\..\\Secret"},
      {"../../Secret", "CharSet", ImageExtensions, "../../Secret"},
      {"..\\Panorama\\Sky", "CharSet", ImageExtensions, "..\\Panorama\\Sky"},
      {(dir_ / "Secret").string(), "CharSet", ImageExtensions, (dir_ / "Secret").string()},
      {"\\Secret", "CharSet", ImageExtensions, "\\Secret"},
      {"C:\\Secret", "CharSet", ImageExtensions, "C:\\Secret"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindGameFile(c.name, c.folder, c.extensions), c.expected) << c.folder << "/" << c.name;
  }
}

TEST_F(RuntimeDataTest, SatchelFolderServesMaterials) {
  dir_.Write("Game/Satchel/System/System1.png", "x");
  EXPECT_EQ(FindGameFile("system1", "System", ImageExtensions), Game("Satchel/System/System1.png"));
  EXPECT_EQ(RecordedPackage(), Game("Satchel"));
}

// Moves into a folder for the life of the object.
class WorkingFolder {
public:
  // The old folder is saved by the initialiser, before the move, so that the destructor can go
  // back to it.
  explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~WorkingFolder() { fs::current_path(previous_); }

private:
  fs::path previous_;
};

TEST_F(RuntimeDataTest, WithoutAPackageNothingIsTakenFromTheCurrentFolder) {
  dir_.Write("elsewhere/CharSet/Stray.png", "x");
  // With no package, its path is empty, and joining CharSet/Stray.png to that would give a
  // relative path that exists here.
  WorkingFolder here(dir_ / "elsewhere");
  EXPECT_EQ(FindGameFile("Stray", "CharSet", ImageExtensions), "Stray");
}

TEST_F(RuntimeDataTest, RiffFilesByTheirFirstFourBytes) {
  // The length is given because the text has zero bytes, at which a plain literal would stop: 4
  // for RIFF, 4 for the size and 4 for the form type.
  dir_.Write("Game/Movie/Wave.avi", std::string("RIFF\x24\0\0\0AVI ", 12));
  dir_.Write("Game/Movie/Exact.avi", "RIFF");
  dir_.Write("Game/Movie/Short.avi", "RIF");
  dir_.Write("Game/Movie/Other.mpg", std::string("\0\0\1\xBA", 4));
  dir_.Write("Game/Movie/Lower.avi", "riff....");
  fs::create_directories(dir_ / "Game/Movie/Folder.avi");
  struct Case {
    const char* name;
    bool riff;
  };
  // Four bytes are enough and three are not. Case matters in the content but not in the path, and
  // a folder or a missing file answers false instead of raising.
  const Case cases[] = {{"Movie/Wave.avi", true},  {"movie\\WAVE.AVI", true},  {"Movie/Exact.avi", true},
                        {"Movie/Short.avi", false}, {"Movie/Other.mpg", false}, {"Movie/Lower.avi", false},
                        {"Movie/Missing.avi", false}, {"Movie/Folder.avi", false}};
  for (const Case& c : cases) EXPECT_EQ(IsRiffFile(Game(c.name)), c.riff) << c.name;
}

}  // namespace
}  // namespace kestrel
