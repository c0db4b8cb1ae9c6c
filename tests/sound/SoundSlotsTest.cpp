#include <gtest/gtest.h>

#include "sound/SoundSlots.h"
#include "tests/sound/SoundFixtures.h"

namespace kestrel {
namespace {

// The slot rules over a wave player on an offline mix: sounds play until the mix is rendered.
class SoundSlotsTest : public ::testing::Test {
protected:
  std::unique_ptr<TWavePlayer> NewPlayer() { return std::make_unique<TWavePlayer>(*device, timers, clock); }
  std::string Wave(const std::string& name) { return copies(name).string(); }
  std::string Slot(int slot) { return player->GetBuffer(slot)->FileName(); }

  test::TempDir dir;
  test::WaveCopies copies{dir};
  VirtualClock clock{0};
  QueuedWindowTimers timers{clock};
  std::unique_ptr<AudioDevice> device = AudioDevice::CreateOffline(44100);
  std::unique_ptr<TWavePlayer> player = NewPlayer();
  TSoundSlots slots;
};

TEST_F(SoundSlotsTest, WithoutAPlayer) {
  const std::string a = Wave("a.wav");
  EXPECT_EQ(slots.FindSound(a), -1);
  EXPECT_EQ(slots.FindReservedSound(a), -1);
  EXPECT_EQ(slots.GetFreeSlot(), -1);
  EXPECT_FALSE(slots.PlaySoundEx(a, 100, 100, 50));
  EXPECT_FALSE(slots.CacheSound(a));
  EXPECT_TRUE(slots.ReserveSound(a));
  EXPECT_TRUE(slots.CancelSound(a));
  EXPECT_TRUE(slots.StopSound());
  slots.Attach(player.get());
  EXPECT_EQ(player->BufferCount(), TSoundSlots::kSlots);
}

TEST_F(SoundSlotsTest, CyclicChoiceReplacesAReservedSlotAndItsMark) {
  const std::string kept = Wave("kept.wav");
  const struct {
    const char* name;
    std::string file;
    bool played;
  } cases[] = {
      {"a sound", Wave("s16.wav"), true},
      {"a file that fails to load", dir.Write("broken.wav", "RIFF\x04\0\0\0WAVE").string(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    slots.Attach(nullptr);
    player = NewPlayer();
    slots.Attach(player.get());
    ASSERT_TRUE(slots.ReserveSound(kept));
    for (int i = 1; i < 16; ++i) ASSERT_TRUE(slots.PlaySoundEx(Wave("s" + std::to_string(i) + ".wav"), 100, 100, 50));
    EXPECT_EQ(slots.LastSlot(), 15);
    // Slot 0 is free of sound but reserved, every other slot plays: the turn comes to slot 0.
    EXPECT_EQ(slots.PlaySoundEx(c.file, 100, 100, 50), c.played);
    EXPECT_EQ(slots.LastSlot(), 0);
    EXPECT_EQ(Slot(0), c.played ? c.file : "");
    // The mark was for the file that left, also when the new one could not be loaded.
    EXPECT_FALSE(slots.Reserved(0));
    EXPECT_EQ(slots.FindReservedSound(kept), -1);
  }
}

TEST_F(SoundSlotsTest, AnotherPlayerClearsTheReservations) {
  slots.Attach(player.get());
  const std::string a = Wave("a.wav");
  ASSERT_TRUE(slots.ReserveSound(a));
  slots.Attach(player.get());  // the same player again keeps them
  EXPECT_TRUE(slots.Reserved(0));

  slots.Attach(nullptr);
  player = NewPlayer();
  slots.Attach(player.get());
  EXPECT_FALSE(slots.Reserved(0));
  EXPECT_EQ(slots.GetFreeSlot(), 0);
  EXPECT_TRUE(slots.ReserveSound(a));  // reserved anew, and loaded into the new player
  EXPECT_EQ(Slot(0), a);
  EXPECT_TRUE(slots.Reserved(0));
}

}  // namespace
}  // namespace kestrel
