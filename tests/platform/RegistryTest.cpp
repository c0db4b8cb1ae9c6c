/*
 * Checks the file-backed registry, its text format and the view that presents a registry key as an
 * ini file. Several tests open a second Registry on the same temporary folder, so that what they
 * read back has come from disk and not from the first object's memory. Names are matched without
 * regard to case but keep the spelling they were first written with. Each hive has a store of its
 * own, and a damaged store is refused for reading and writing alike while the other hive goes on
 * working.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "platform/Registry.h"
#include "platform/RegistryIniView.h"
#include "platform/RegistryStore.h"
#include "platform/Stream.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using test::TempDir;
constexpr auto User = RegistryHive::CurrentUser;
constexpr auto Machine = RegistryHive::LocalMachine;
constexpr std::string_view kLoomwright = "Software\\Brightmoor\\Loomwright";

TEST(Registry, KeepsValuesAcrossInstancesAndHives) {
  TempDir dir;
  {
    // The inner scope ends the writer's life before the next Registry opens the folder.
    Registry registry(dir.Path());
    registry.WriteString(User, kLoomwright, "RuntimePackagePath", "/opt/satchel");
    registry.WriteDword(Machine, "Software\\Northwind\\Skyforge", "GameVersion", 4000000000u);
    // The same key and value in other capitals: this replaces the first text instead of adding a
    // second value, so ValueNames below lists one name.
    registry.WriteString(User, "software\\BRIGHTMOOR\\loomwright", "runtimepackagepath", "/opt/other");
  }
  const Registry registry(dir.Path());
  EXPECT_EQ(registry.ReadString(User, "SOFTWARE\\brightmoor\\LOOMWRIGHT", "RUNTIMEPACKAGEPATH"), "/opt/other");
  EXPECT_EQ(registry.ValueNames(User, kLoomwright), std::vector<std::string>{"RuntimePackagePath"});  // name kept
  EXPECT_EQ(registry.ReadDword(Machine, "Software\\Northwind\\Skyforge", "GameVersion"), 4000000000u);
  EXPECT_FALSE(registry.KeyExists(User, "Software\\Northwind"));  // the hives are separate
  EXPECT_FALSE(registry.ReadString(Machine, kLoomwright, "RuntimePackagePath"));
  // A value of the other type reads as missing.
  EXPECT_FALSE(registry.ReadDword(User, kLoomwright, "RuntimePackagePath"));
  EXPECT_FALSE(registry.ReadString(Machine, "Software\\Northwind\\Skyforge", "GameVersion"));
  // Parents were created with the key; separators may be doubled or trail.
  EXPECT_TRUE(registry.KeyExists(User, "Software\\\\Brightmoor\\"));
  // The empty path stands for the root of the hive.
  EXPECT_EQ(registry.SubKeys(User, ""), std::vector<std::string>{"Software"});
}

TEST(Registry, StoresAnyBytesInNamesAndValues) {
  TempDir dir;
  Registry registry(dir.Path());
  const std::string awkward = std::string("tab\there\nline %41 \\ \"q\" \x83\x5C\x7F\x01", 24);
  // The name and value hold a tab and a newline, which separate fields and lines in the store, and
  // a literal %41 that must not come back as A. A backslash in a value name is plain text; it
  // divides key paths only.
  registry.WriteString(User, "Odd Key\\with spaces", awkward, awkward);
  registry.WriteString(User, "Odd Key\\with spaces", "", "");  // the key's default value, empty
  const Registry again(dir.Path());
  EXPECT_EQ(again.ReadString(User, "odd key\\WITH SPACES", awkward), awkward);
  EXPECT_EQ(again.ReadString(User, "odd key\\WITH SPACES", ""), "");
}

TEST(Registry, DeletesValuesAndKeysWithoutSubkeys) {
  TempDir dir;
  Registry registry(dir.Path());
  registry.WriteString(User, "A\\B\\C", "v", "1");
  registry.WriteString(User, "A\\B\\D", "v", "2");
  // The lower-case b finds the existing B, so Empty joins C and D under one key.
  registry.CreateKey(User, "A\\b\\Empty");
  EXPECT_EQ(registry.SubKeys(User, "a\\b"), (std::vector<std::string>{"C", "D", "Empty"}));

  EXPECT_FALSE(registry.DeleteKey(User, "A\\B"));  // still has subkeys
  EXPECT_TRUE(registry.KeyExists(User, "A\\B\\C"));
  EXPECT_FALSE(registry.DeleteKey(User, "A\\Missing"));
  // The root of a hive cannot be deleted.
  EXPECT_FALSE(registry.DeleteKey(User, ""));

  EXPECT_TRUE(registry.DeleteValue(User, "A\\B\\C", "V"));
  // The value went with the call above, so deleting it again reports false and does not throw.
  EXPECT_FALSE(registry.DeleteValue(User, "A\\B\\C", "v"));
  EXPECT_FALSE(registry.DeleteValue(User, "A\\Missing", "v"));
  // The three subkeys go first; until then B cannot be deleted.
  for (const char* key : {"A\\B\\C", "a\\b\\d", "A\\B\\EMPTY"}) EXPECT_TRUE(registry.DeleteKey(User, key)) << key;
  EXPECT_TRUE(registry.DeleteKey(User, "A\\B"));
  EXPECT_EQ(Registry(dir.Path()).SubKeys(User, "A"), std::vector<std::string>{});
}

TEST(Registry, ReportsADamagedStoreAndNeverRewritesIt) {
  // Each text breaks a rule of the format: the header must be there, a value needs a key before
  // it, record types must be known, a dword runs from 0 to 4294967295, % takes two hex digits, and
  // a value has both name and text. A name or key may not come twice, even in other capitals, and
  // lines end in \n alone.
  const char* damaged[] = {
      "",
      "some other file\n",
      "kestrel-registry\t1\nsz\tname\tvalue before a key\n",
      "kestrel-registry\t1\nkey\tA\nbogus\tx\n",
      "kestrel-registry\t1\nkey\tA\ndword\tn\t4294967296\n",
      "kestrel-registry\t1\nkey\tA\ndword\tn\t-1\n",
      "kestrel-registry\t1\nkey\tA\nsz\tn\tbad %4 escape\n",
      "kestrel-registry\t1\nkey\tA\nsz\tn\tbad %zz escape\n",
      "kestrel-registry\t1\nkey\tA\nsz\tn\n",
      "kestrel-registry\t1\nkey\tA\nsz\tn\tv\nsz\tN\tw\n",
      "kestrel-registry\t1\nkey\tA\nkey\ta\n",
      "kestrel-registry\t1\r\nkey\tA\r\n",
  };
  for (const char* text : damaged) {
    TempDir dir;
    Registry registry(dir.Path());
    // Written after the Registry was made, so the damage is met on first use and not in the
    // constructor.
    dir.Write("user.reg", text);
    // A try block and not EXPECT_THROW, because the message is inspected as well: it has to name
    // the damaged file.
    try {
      registry.ReadString(User, "A", "n");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const ERegistryError& error) {
      EXPECT_NE(std::string(error.what()).find((dir / "user.reg").string()), std::string::npos) << error.what();
    }
    EXPECT_THROW(registry.WriteString(User, "A", "n", "v"), ERegistryError) << text;
    EXPECT_THROW(registry.DeleteKey(User, "A"), ERegistryError) << text;
    // The refused write and delete must leave the file as it was, byte for byte, so that its
    // contents can still be rescued.
    EXPECT_EQ(test::ReadFileBytes(dir / "user.reg"), std::vector<uint8_t>(text, text + strlen(text)));
    // The other hive is unharmed.
    registry.WriteString(Machine, "A", "n", "v");
    EXPECT_EQ(registry.ReadString(Machine, "A", "n"), "v");
  }
}

TEST(Registry, StoreTextRoundTrips) {
  // %09 and %25 are the escapes for tab and percent; backslashes and slashes stay as they are. The
  // text must come back unchanged, which also fixes the order of keys and values.
  const std::string text =
      "kestrel-registry\t1\n"
      "key\tSoftware\n"
      "key\tSoftware\\Brightmoor\n"
      "key\tSoftware\\Brightmoor\\Loomwright\n"
      "sz\tRuntimePackagePath\t/home/me/Satchel\n"
      "dword\tCount\t7\n"
      "sz\ttab%09\t%25\n";
  EXPECT_EQ(RegistryStore::Parse(text, "test").Serialize(), text);
  // Parents left out are supplied, even when their own line comes later; blank lines are ignored.
  EXPECT_EQ(RegistryStore::Parse("kestrel-registry\t1\n\nkey\tA\\B\n", "test").Serialize(),
            "kestrel-registry\t1\nkey\tA\nkey\tA\\B\n");
  // A was already supplied as the parent of A\B, so the later line for a is no duplicate. It
  // selects that key, v lands there, and the spelling A stays.
  EXPECT_EQ(RegistryStore::Parse("kestrel-registry\t1\nkey\tA\\B\nkey\ta\nsz\tv\tx\n", "test").Serialize(),
            "kestrel-registry\t1\nkey\tA\nsz\tv\tx\nkey\tA\\B\n");
}

TEST(Registry, FolderFromTheEnvironment) {
  // KESTREL_REGISTRY_DIR comes first and is used as it stands. XDG_CONFIG_HOME counts if it is an
  // absolute path; otherwise .config under HOME is taken, and with none of them set there is no
  // folder to fall back on.
  EXPECT_EQ(Registry::DefaultFolder(FixedEnvironment({{"KESTREL_REGISTRY_DIR", "/r"}, {"HOME", "/h"}})), "/r");
  EXPECT_EQ(Registry::DefaultFolder(FixedEnvironment({{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}})),
            "/c/kestrel/registry");
  EXPECT_EQ(Registry::DefaultFolder(FixedEnvironment({{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/h"}})),
            "/h/.config/kestrel/registry");
  EXPECT_THROW(Registry::DefaultFolder(FixedEnvironment({})), Exception);
}

TEST(RegistryIniView, SectionsAreSubkeysOfTheRoot) {
  TempDir dir;
  Registry registry(dir.Path());
  RegistryIniView view(registry, User, std::string(kLoomwright));
  // Nothing has been written yet, so even the key is missing, and the default comes back without
  // an error.
  EXPECT_EQ(view.ReadString("", "RuntimePackagePath", "none"), "none");
  view.WriteString("", "RuntimePackagePath", "/opt/satchel");
  view.WriteString("Window", "Title", "Quest");
  EXPECT_EQ(registry.ReadString(User, kLoomwright, "RuntimePackagePath"), "/opt/satchel");
  EXPECT_EQ(registry.ReadString(User, std::string(kLoomwright) + "\\Window", "Title"), "Quest");
  EXPECT_EQ(view.ReadString("window", "TITLE", ""), "Quest");

  // At most one of text and number is set; with neither, the value is absent.
  struct Case {
    std::optional<std::string> text;
    std::optional<uint32_t> number;
    int expected;
  };
  // Text counts when the whole of it is an integer in range, with an optional sign: 42x, a leading
  // blank, an empty text and 99999999999 all give the default of -1. A dword is read as signed, so
  // 0x80000000 becomes INT_MIN.
  const Case cases[] = {
      {"42", {}, 42},        {"-42", {}, -42},   {"+42", {}, 42},        {"42x", {}, -1},
      {" 42", {}, -1},       {"", {}, -1},       {"99999999999", {}, -1}, {{}, 7u, 7},
      {{}, 0x80000000u, INT_MIN}, {{}, {}, -1},
  };
  for (const Case& c : cases) {
    // Clears what the previous case stored; without this the last case, which writes nothing,
    // would read the number before it.
    registry.DeleteValue(User, kLoomwright, "Size");
    if (c.text) registry.WriteString(User, kLoomwright, "Size", *c.text);
    if (c.number) registry.WriteDword(User, kLoomwright, "Size", *c.number);
    // The label is the text itself, or # and the number, so 7 shows as #7.
    EXPECT_EQ(view.ReadInteger("", "Size", -1), c.expected) << c.text.value_or("#" + std::to_string(c.number.value_or(0)));
  }
  // A string asked for where a number is stored reads as missing.
  EXPECT_EQ(view.ReadString("", "Size", "fallback"), "fallback");
}

}  // namespace
}  // namespace kestrel
