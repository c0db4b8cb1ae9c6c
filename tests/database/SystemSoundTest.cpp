/*
 * Pins the stored bytes, defaults, comparison and copying of the music and sound settings. Records
 * are loaded from hex and saved back to hex, so the expected strings fix the chunk order as well
 * as which chunks are left out at their defaults. The two classes use the same chunk ids for the
 * fields they share, which is why the tests also mix them.
 */
#include <gtest/gtest.h>

#include "database/LD_SystemSound.h"
#include "tests/database/RecordTestUtil.h"
#include "tests/support/SampleRecord.h"

namespace kestrel {
namespace {

using test::Hex;
using test::LoadHex;
using test::SavedHex;

TEST(MusicSetting, DefaultsAndStoredForm) {
  TLcfMusic music;
  // Start from values that are not defaults, so the load has to reset fields whose chunks are
  // absent.
  music.Name = "x";
  music.Volume = 5;
  LoadHex(music, "00");  // no chunks: every default
  EXPECT_EQ(music.Name, "(OFF)");
  EXPECT_EQ(music.FadeIn, 0);
  EXPECT_EQ(music.Volume, 100);
  EXPECT_EQ(music.Tempo, 100);
  EXPECT_EQ(music.Balance, 50);
  // The name is always written, even when empty; numbers only when they differ.
  EXPECT_EQ(SavedHex(music), Hex("01 05 28 4F 46 46 29 00"));
  music.Name = "";
  EXPECT_EQ(SavedHex(music), Hex("01 00 00"));

  music.Name = "Town";
  music.FadeIn = 1500;
  music.Volume = 0;
  music.Tempo = 150;
  music.Balance = 100;
  // Volume 0 is stored because the default is 100, not 0. Fade-in 1500 is 11 * 128 + 92, so 8B 5C;
  // tempo 150 is 128 + 22, so 81 16.
  const std::string golden = "01 04 54 6F 77 6E 02 02 8B 5C 03 01 00 04 02 81 16 05 01 64 00";
  EXPECT_EQ(SavedHex(music), Hex(golden));
  TLcfMusic loaded;
  LoadHex(loaded, golden);
  EXPECT_TRUE(loaded.Equals(music));
}

TEST(SoundSetting, DefaultsAndStoredForm) {
  TLcfSound sound;
  EXPECT_EQ(sound.Name, "(OFF)");
  EXPECT_EQ(sound.Volume, 100);
  EXPECT_EQ(sound.Tempo, 100);
  EXPECT_EQ(sound.Balance, 50);
  EXPECT_EQ(SavedHex(sound), Hex("01 05 28 4F 46 46 29 00"));
  // There is no chunk 2: a fade-in chunk is skipped.
  LoadHex(sound, "01 01 41 02 01 09 03 01 32 00");
  EXPECT_EQ(sound.Name, "A");
  EXPECT_EQ(sound.Volume, 50);
  EXPECT_EQ(SavedHex(sound), Hex("01 01 41 03 01 32 00"));
}

TEST(MusicSetting, EqualsComparesNameBytesAndEveryNumber) {
  TLcfMusic base;
  base.Name = "Battle";
  const struct {
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*change)(TLcfMusic&);
    bool equal;
  } cases[] = {
      {[](TLcfMusic&) {}, true},
      {[](TLcfMusic& m) { m.Name = "battle"; }, false},
      {[](TLcfMusic& m) { m.Name = "Battle "; }, false},
      {[](TLcfMusic& m) { m.FadeIn = 1; }, false},
      {[](TLcfMusic& m) { m.Volume = 99; }, false},
      {[](TLcfMusic& m) { m.Tempo = 101; }, false},
      {[](TLcfMusic& m) { m.Balance = 0; }, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    TLcfMusic other;
    other.Assign(base);
    cases[i].change(other);
    // Compare in both orders, since equality must not depend on which side is asked.
    EXPECT_EQ(other.Equals(base), cases[i].equal) << i;
    EXPECT_EQ(base.Equals(other), cases[i].equal) << i;
  }

  TLcfSound a, b;
  EXPECT_TRUE(a.Equals(b));
  b.Balance = 51;
  EXPECT_FALSE(a.Equals(b));
  // Back to the default, so that only the letter case of the name differs.
  b.Balance = 50;
  b.Name = "(off)";
  EXPECT_FALSE(a.Equals(b));
}

TEST(MusicSetting, AssignCopiesOnlyFromItsOwnClass) {
  TLcfMusic source;
  source.Name = "Sea";
  source.FadeIn = 10;
  source.Volume = 20;
  source.Tempo = 30;
  source.Balance = 40;
  TLcfMusic music;
  music.Assign(source);
  EXPECT_TRUE(music.Equals(source));

  // A sound shares chunk ids with a music, but is another class: nothing changes.
  TLcfSound sound;
  sound.Name = "Bell";
  sound.Volume = 1;
  music.Assign(sound);
  EXPECT_TRUE(music.Equals(source));
  sound.Assign(source);
  EXPECT_EQ(sound.Name, "Bell");
  EXPECT_EQ(sound.Volume, 1);

  TLcfSound copy;
  copy.Assign(sound);
  EXPECT_TRUE(copy.Equals(sound));
  // A record class unrelated to either setting must leave the target alone too.
  test::TLeaf leaf;
  copy.Assign(leaf);
  EXPECT_TRUE(copy.Equals(sound));
}

}  // namespace
}  // namespace kestrel
