/*
 * Tests TCDPlayer against a fake drive that records each play request and counts its open handles.
 * The player learns that a track has ended from a 250 ms poll on the window timers and then plays
 * it again, so the tests end a play by hand and advance the clock past a poll. Several of them
 * check that plays which were stopped, refused or replaced never come back and leave no handle
 * open.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/WindowTimers.h"
#include "soundlib/CDPlayer.h"

namespace kestrel::soundlib {
namespace {

using Play = FakeCdDrive::PlayRequest;

class CDPlayerTest : public ::testing::Test {
protected:
  // Moves time on in 10 ms steps, running the window timers (the 250 ms poll among them).
  void Advance(int ms) {
    for (int done = 0; done < ms; done += 10) {
      clock.Advance(10);
      timers.RunPending();
    }
  }

  // The player stays last, so that it is destroyed first, while the timers and the drive it uses
  // still exist.
  VirtualClock clock{0};
  QueuedWindowTimers timers{clock};
  FakeCdDrive drive;
  TCDPlayer player{[this] { return drive.Open(); }, timers};
};

TEST_F(CDPlayerTest, TrackPlaysToTheNextTrackAndTheLastToTheEndOfTheDisc) {
  drive.trackCount = 5;
  ASSERT_TRUE(player.PlayTrack(2));
  // Each request holds the track and the one to stop at; for the last track the second number is
  // 0, the end of the disc.
  EXPECT_EQ(drive.plays, (std::vector<Play>{{2, 3}}));
  EXPECT_TRUE(player.Playing());
  EXPECT_EQ(player.Track(), 2);
  EXPECT_EQ(player.TrackCount(), 5);
  EXPECT_EQ(drive.openHandles, 1);

  ASSERT_TRUE(player.PlayTrack(5));
  EXPECT_EQ(drive.plays.back(), (Play{5, 0}));
  EXPECT_EQ(drive.openHandles, 1);  // the previous play's handle was closed
  // A poll has to see the play running before its end counts, hence the wait before EndPlay here
  // and again below.
  Advance(300);
  EXPECT_FALSE(player.Looped());
  drive.EndPlay();
  Advance(250);
  EXPECT_EQ(drive.plays, (std::vector<Play>{{2, 3}, {5, 0}, {5, 0}}));
  EXPECT_TRUE(player.Looped());
  EXPECT_TRUE(player.Playing());
  Advance(250);
  drive.EndPlay();
  Advance(250);
  EXPECT_EQ(drive.plays.size(), 4u);

  player.Stop();
  EXPECT_FALSE(player.Playing());
  EXPECT_FALSE(player.Looped());
  EXPECT_EQ(player.Track(), 0);
  EXPECT_EQ(drive.openHandles, 0);
  drive.EndPlay();
  Advance(1000);
  EXPECT_EQ(drive.plays.size(), 4u);
}

TEST_F(CDPlayerTest, ALateEndOfTheStoppedPlayRestartsNothing) {
  drive.trackCount = 9;
  ASSERT_TRUE(player.PlayTrack(2));
  Advance(300);
  player.Stop();
  ASSERT_TRUE(player.PlayTrack(7));
  // The drive still reports the end of the play it was told to stop.
  drive.pendingStatuses = {CdAudioStatus::Ended, CdAudioStatus::Ended};
  // Two polls, one for each stale status. Neither may restart track 7, which has not been seen
  // playing yet.
  Advance(500);
  EXPECT_EQ(drive.plays, (std::vector<Play>{{2, 3}, {7, 8}}));
  EXPECT_FALSE(player.Looped());

  Advance(250);  // now it reports the new play
  drive.EndPlay();
  Advance(250);
  EXPECT_EQ(drive.plays, (std::vector<Play>{{2, 3}, {7, 8}, {7, 8}}));
  EXPECT_TRUE(player.Looped());
}

TEST_F(CDPlayerTest, NothingToPlayAnswersFalse) {
  const struct {
    const char* name;
    bool present;
    int trackCount;
    bool refusePlay;
    int track;
  } cases[] = {
      {"no drive", false, 5, false, 1},
      {"no disc", true, 0, false, 1},
      {"track 0", true, 5, false, 0},
      {"negative track", true, 5, false, -3},
      {"track above the count", true, 5, false, 6},
      {"drive refuses", true, 5, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the drive in order again after the previous case, so that track 3 really plays and the
    // failing request has something to stop.
    drive.trackCount = 5;
    drive.refusePlay = false;
    drive.present = true;
    ASSERT_TRUE(player.PlayTrack(3));
    drive.present = c.present;
    drive.trackCount = c.trackCount;
    drive.refusePlay = c.refusePlay;
    EXPECT_FALSE(player.PlayTrack(c.track));
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(player.Track(), 0);
    EXPECT_EQ(drive.openHandles, 0);
    drive.EndPlay();
    const size_t plays = drive.plays.size();
    Advance(500);
    EXPECT_EQ(drive.plays.size(), plays);  // the earlier play was stopped for good
  }
}

TEST_F(CDPlayerTest, ADiscThatGoesAwayStopsThePlay) {
  drive.trackCount = 3;
  ASSERT_TRUE(player.PlayTrack(1));
  Advance(300);
  // Set before the end of the track, so that the restart by the next poll is refused and the
  // player has to stop and close its handle.
  drive.refusePlay = true;
  drive.EndPlay();
  Advance(250);
  EXPECT_FALSE(player.Playing());
  EXPECT_EQ(drive.openHandles, 0);
}

}  // namespace
}  // namespace kestrel::soundlib
