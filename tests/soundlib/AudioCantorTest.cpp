/*
 * Tests TAudioCantor, the facade that sends one set of calls to a wave, a MIDI and a CD player.
 * LibraryFixture supplies the fake drive, the offline device and the MIDI recorder, and the tests
 * read results back from these as well as from the facade's answers. Music goes to one player at a
 * time, chosen by the name given to PlayMusic, while effects take slots in the wave player that
 * can be reserved. Each output has to be started with its Init call before it plays anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/soundlib/LibraryFixture.h"

namespace kestrel::soundlib {
namespace {

using Play = FakeCdDrive::PlayRequest;

class LibraryFacadeTest : public test::LibraryFixture {};

TEST_F(LibraryFacadeTest, EdgeCases) {
  // The checks are only stored here. They run in the loop below, each on a facade started afresh,
  // so none may count on what an earlier one left behind.
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"a lower-case CD prefix plays track 3 without touching the file system",
       [&] {
         drive.trackCount = 10;
         EXPECT_TRUE(facade->PlayMusic((dir / "no such folder" / "*cd-03").string()));
         EXPECT_EQ(drive.plays, (std::vector<Play>{{3, 4}}));
         EXPECT_TRUE(facade->GetMusicPlaying());
         // Not even a wave file of such a name is opened.
         EXPECT_TRUE(facade->PlayMusic(Wave("*Cd-0003")));
         // The wave file exists under that name, yet the prefix decides first, in either case, and
         // leading zeros are accepted: 0003 is track 3.
         EXPECT_FALSE(facade->WavePlayer()->Music().IsPlaying());
         EXPECT_EQ(drive.plays.back(), (Play{3, 4}));
       }},
      {"a CD prefix followed by anything but a track number answers false",
       [&] {
         drive.trackCount = 10;
         for (const char* name : {"*CD-", "*CD-x3", "*CD-3a", "*CD- 3", "*CD-+3", "*CD--3", "*CD-0", "*CD-11"}) {
           SCOPED_TRACE(name);
           // Starts valid music before each bad name, so that the false from GetMusicPlaying shows
           // it was stopped and not merely absent.
           EXPECT_TRUE(facade->PlayMusic("*CD-02"));
           EXPECT_FALSE(facade->PlayMusic(name));
           EXPECT_FALSE(facade->GetMusicPlaying());  // the previous music was stopped
         }
         // One play for each of the eight valid requests; no bad name reached the drive.
         EXPECT_EQ(drive.plays.size(), 8u);
         drive.present = false;
         EXPECT_FALSE(facade->PlayMusic("*CD-02"));
       }},
      {"the 17th effect takes the slot after the last one chosen, even a reserved one",
       [&] {
         const std::string kept = Wave("kept.wav");
         EXPECT_TRUE(facade->ReserveSound(kept));
         // The reserved file holds slot 0, so these fill slots 1 to 15 and leave none free.
         for (int i = 1; i < 16; ++i) EXPECT_TRUE(facade->PlaySound(Wave("s" + std::to_string(i) + ".wav")));
         EXPECT_EQ(facade->LastSlot(), 15);
         const std::string seventeenth = Wave("s16.wav");
         EXPECT_TRUE(facade->PlaySoundEx(seventeenth, 100, 100, 50));
         // The search goes on from the last slot and wraps: 15 + 1 is slot 0 again.
         EXPECT_EQ(facade->LastSlot(), 0);
         EXPECT_EQ(Slot(0), seventeenth);
         // Taking the slot for another file also drops its reservation.
         EXPECT_FALSE(facade->Reserved(0));
       }},
      {"ReserveSound without a wave player answers true, CacheSound false",
       [&] {
         EXPECT_TRUE(facade->TermWave());
         EXPECT_TRUE(facade->ReserveSound(Wave("a.wav")));
         EXPECT_FALSE(facade->CacheSound(Wave("a.wav")));
         EXPECT_FALSE(facade->PlaySound(Wave("a.wav")));
         EXPECT_TRUE(facade->StopSound());
       }},
      {"a looping music wave is playing but never looping",
       [&] {
         EXPECT_TRUE(facade->PlayMusic(Wave("music.wav")));
         test::RenderFrames(*device, 44100 * 4);  // past the end of the three seconds
         EXPECT_TRUE(facade->GetMusicPlaying());
         EXPECT_FALSE(facade->GetMusicLooping());
       }},
      {"CancelSound of a file that is not reserved answers true and changes nothing",
       [&] {
         const std::string a = Wave("a.wav");
         const std::string b = Wave("b.wav");
         EXPECT_TRUE(facade->ReserveSound(a));
         EXPECT_TRUE(facade->CacheSound(b));
         // The file b sits in slot 1 but was only cached, so there is no reservation to cancel.
         EXPECT_TRUE(facade->CancelSound(b));
         EXPECT_TRUE(facade->Reserved(0));
         EXPECT_EQ(Slot(1), b);
         EXPECT_TRUE(facade->CancelSound(a));
         EXPECT_FALSE(facade->Reserved(0));
         // Cancelling removes the reservation only; the file stays loaded in its slot.
         EXPECT_EQ(Slot(0), a);
       }},
  };
  for (const auto& [name, check] : cases) {
    SCOPED_TRACE(name);
    // The old facade goes first, so that whatever it does to the drive while it ends is wiped by
    // the new FakeCdDrive, and the check starts with an empty list of plays.
    facade.reset();
    drive = FakeCdDrive{};
    Start();
    check();
  }
}

TEST_F(LibraryFacadeTest, CdMusicBesideTheOtherPlayers) {
  Start();
  drive.trackCount = 4;
  ASSERT_TRUE(facade->PlayMusic("*CD-04"));
  // Track 4 is the last, so there is no next track to stop at; 0 stands for the end of the disc.
  EXPECT_EQ(drive.plays, (std::vector<Play>{{4, 0}}));
  // Settings and fades go to the other players only; they still answer true.
  EXPECT_TRUE(facade->SetMusicVolume(50));
  EXPECT_TRUE(facade->FadeOutMusic(1000));
  // Long enough for a 250 ms poll to see the track running. Only after that does an end of play
  // count and restart it.
  Advance(300);
  EXPECT_FALSE(facade->GetMusicLooping());
  drive.EndPlay();
  Advance(250);
  EXPECT_TRUE(facade->GetMusicLooping());
  EXPECT_EQ(drive.plays.size(), 2u);

  // Other music stops the CD.
  ASSERT_TRUE(facade->PlayMusic(OneNoteMidi("song.mid")));
  EXPECT_FALSE(facade->CDPlayer()->Playing());
  EXPECT_EQ(drive.openHandles, 0);
  EXPECT_FALSE(facade->GetMusicLooping());
  EXPECT_TRUE(facade->StopMusic());
  EXPECT_FALSE(facade->GetMusicPlaying());
}

TEST_F(LibraryFacadeTest, MusicSettingsReachTheWaveAndTheMidiPlayer) {
  Start();
  ASSERT_TRUE(facade->PlayMusic(Wave("music.wav")));
  EXPECT_TRUE(facade->SetMusicVolume(50));
  EXPECT_TRUE(facade->SetMusicSpeed(200));
  EXPECT_TRUE(facade->SetMusicPanpot(0));
  // Music settings go to all four voices, not just the one playing. The 22050 Hz file at speed 200
  // gives 44100.
  for (int v = 0; v < 4; ++v) {
    SoundBuffer* voice = facade->WavePlayer()->Music().Voice(v);
    EXPECT_EQ(voice->GetVolume(), -1750);
    EXPECT_EQ(voice->GetFrequency(), 44100);
    EXPECT_EQ(voice->GetPan(), -3000);
  }

  ASSERT_TRUE(facade->PlayMusic(OneNoteMidi("song.mid")));
  EXPECT_FALSE(facade->WavePlayer()->Music().IsPlaying());
  Advance(200);
  // Drops what starting the song sent, so that only the two settings below are counted.
  recorder->Clear();
  EXPECT_TRUE(facade->SetMusicVolume(50));
  EXPECT_TRUE(facade->SetMusicPanpot(0));
  const auto sent = recorder->Messages();
  // One control change for each of the 16 MIDI channels, for volume and then for pan.
  ASSERT_EQ(sent.size(), 32u);
  // Status in the low byte, then controller, then value: controller 7 (volume) at 50 on the first
  // channel is 0x3207B0.
  EXPECT_EQ(sent[0].shortMsg, 0xB0u | (7u << 8) | (50u << 16));
  EXPECT_EQ(sent[16].shortMsg, 0xB0u | (10u << 8) | (0u << 16));
  EXPECT_GT(facade->GetMidiTick(), 0);
  EXPECT_EQ(facade->GetMidiTick(), facade->MidiPlayer()->TickPosition());
}

TEST_F(LibraryFacadeTest, PlaySoundExLevelsInTheMix) {
  Start();
  ASSERT_TRUE(facade->PlaySound(Wave("centre.wav")));
  // The reference for the ratios below. Dividing by it cancels the level of the wave itself, so
  // only the gains remain.
  const auto centre = test::RenderFrames(*device, 22050);
  ASSERT_TRUE(facade->StopSound());
  // Volume 80, tempo 120, balance 30: -700 on both sides, and the right side 1200 lower.
  const std::string file = Wave("left.wav");
  ASSERT_TRUE(facade->PlaySoundEx(file, 80, 120, 30));
  const TWaveBuffer& buffer = *facade->WavePlayer()->GetBuffer(facade->FindSound(file));
  // Play has already moved NextVoice on, so three steps further round the four voices is the one
  // just started: from 1, (1 + 3) % 4 = 0. Tempo 120 of 22050 Hz is 26460.
  EXPECT_EQ(buffer.Voice((buffer.NextVoice() + 3) % 4)->GetFrequency(), 26460);
  const auto left = test::RenderFrames(*device, 22050);
  const double leftGain = test::ChannelRms(left, 0) / test::ChannelRms(centre, 0);
  const double rightGain = test::ChannelRms(left, 1) / test::ChannelRms(centre, 1);
  EXPECT_NEAR(leftGain, std::pow(10.0, -700 / 2000.0), 0.01);
  // Volume and pan add up on the right side: -700 - 1200 = -1900, a factor of about 0.11.
  EXPECT_NEAR(rightGain, std::pow(10.0, -1900 / 2000.0), 0.01);
}

TEST_F(LibraryFacadeTest, WaveMusicPlaysWithoutASoundFont) {
  // Set before Services() is called, so that the facade built from it finds no MIDI output.
  midiAvailable = false;
  facade = std::make_unique<TAudioCantor>(Services());
  EXPECT_FALSE(facade->InitMidi());
  EXPECT_FALSE(facade->CheckValidMidi());
  EXPECT_TRUE(facade->InitWave());
  EXPECT_TRUE(facade->CheckValidWave());
  EXPECT_TRUE(facade->PlayMusic(Wave("music.wav")));
  EXPECT_TRUE(facade->GetMusicPlaying());
  EXPECT_TRUE(facade->FadeInMusic(500));
  EXPECT_TRUE(facade->PlaySoundEx(Wave("effect.wav"), 100, 100, 50));
  EXPECT_EQ(facade->GetMidiTick(), 0);
  // A MIDI file has no player: it is not music the facade can play.
  EXPECT_FALSE(facade->PlayMusic(OneNoteMidi("song.mid")));
  EXPECT_FALSE(facade->GetMusicPlaying());
}

TEST_F(LibraryFacadeTest, OutputsStartAndEndApart) {
  facade = std::make_unique<TAudioCantor>(Services());
  const std::string a = Wave("a.wav");
  EXPECT_FALSE(facade->CheckValidMidi());
  EXPECT_FALSE(facade->CheckValidWave());
  // Without a wave player there are no slots, and both searches answer -1.
  EXPECT_EQ(facade->FindSound(a), -1);
  EXPECT_EQ(facade->GetFreeSlot(), -1);
  EXPECT_TRUE(facade->StopMusic());
  EXPECT_FALSE(facade->PlayMusic(a));

  EXPECT_TRUE(facade->InitWave());
  // Starting an output that already runs answers true as well.
  EXPECT_TRUE(facade->InitWave());
  EXPECT_TRUE(facade->ReserveSound(a));
  EXPECT_TRUE(facade->ReserveSound(a));  // the file keeps its one slot
  EXPECT_EQ(facade->FindReservedSound(a), 0);
  EXPECT_FALSE(facade->Reserved(1));
  EXPECT_EQ(facade->GetFreeSlot(), 1);

  // A new wave player has no slot reserved.
  EXPECT_TRUE(facade->TermWave());
  EXPECT_FALSE(facade->CheckValidWave());
  EXPECT_TRUE(facade->InitWave());
  EXPECT_FALSE(facade->Reserved(0));
  EXPECT_EQ(facade->FindSound(a), -1);
  EXPECT_EQ(facade->GetFreeSlot(), 0);

  EXPECT_TRUE(facade->InitMidi());
  EXPECT_TRUE(facade->CheckValidMidi());
  EXPECT_TRUE(facade->PlayMusic(OneNoteMidi("song.mid")));
  EXPECT_TRUE(facade->TermMidi());
  EXPECT_FALSE(facade->CheckValidMidi());
  EXPECT_FALSE(facade->GetMusicPlaying());
  EXPECT_EQ(facade->GetMidiTick(), 0);
}

}  // namespace
}  // namespace kestrel::soundlib
