/*
 * Runs a table of named checks against the library's facade, each on a facade built anew by the
 * fixture with the clock back at zero. The MIDI rows play small generated songs, move the virtual
 * clock and read what the recording output received and when. The wave rows look at the players'
 * buffers, at fades half way through and at how unusual fmt chunks load or fail. Because the
 * expected MIDI times are absolute, they hold only while every row starts at time 0.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/soundlib/LibraryFixture.h"

namespace kestrel::soundlib {
namespace {

using Message = RecordingMidiOut::Message;

// The status sits in the low byte and the controller number in the next: 0x79B0 is controller 121
// on the first channel. Masking with 0xF0 drops the channel, so a message on any channel matches.
bool IsControl(const Message& m, int controller) {
  return (m.shortMsg & 0xF0) == 0xB0 && ((m.shortMsg >> 8) & 0xFF) == static_cast<uint32_t>(controller);
}

// Time of the first message that passes test; -1 when none does.
int64_t FirstAt(const std::vector<Message>& messages, const std::function<bool(const Message&)>& test) {
  for (const auto& m : messages) {
    if (test(m)) return m.timeMs;
  }
  return -1;
}

// A RIFF file of 8-bit mono PCM at 22050 Hz whose fmt chunk carries the extra bytes given (hex).
std::vector<uint8_t> PcmWithFmtExtra(const std::string& extraHex) {
  const auto extra = test::HexBytes(extraHex);
  // The 16 bytes every PCM header has: format 1, one channel, 22050 (0x5622) samples and bytes a
  // second, 1 byte a frame, 8 bits.
  auto fmt = test::HexBytes("0100 0100 22560000 22560000 0100 0800");
  fmt.insert(fmt.end(), extra.begin(), extra.end());
  std::vector<uint8_t> body = test::HexBytes("57415645 666D7420");
  // Sizes are stored low byte first, so 19 becomes 13 00 00 00. This one is taken from fmt alone
  // and so leaves out the pad byte added below.
  for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(fmt.size() >> (8 * i)));
  body.insert(body.end(), fmt.begin(), fmt.end());
  if (fmt.size() % 2) body.push_back(0);  // pad byte
  const auto data = test::HexBytes("64617461 08000000 80C0FFC0 80400040");
  body.insert(body.end(), data.begin(), data.end());
  std::vector<uint8_t> file = test::HexBytes("52494646");
  // The outer size covers everything after itself: with no extra bytes that is 12 + 16 + 16 = 44,
  // in a file of 52 bytes.
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(body.size() >> (8 * i)));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

class LibraryPlayersTest : public test::LibraryFixture {};

// Each way the library's players differ from the game's, seen through the library's facade.
TEST_F(LibraryPlayersTest, TheLibrarysPlayers) {
  const std::vector<std::pair<const char*, std::function<void()>>> rows = {
      {"MIDI: a load sends no controller reset",
       [&] {
         ASSERT_TRUE(facade->PlayMusic(OneNoteMidi("song.mid")));
         EXPECT_EQ(FirstAt(recorder->Messages(), [](const Message& m) { return IsControl(m, 121); }), -1);
       }},
      {"MIDI: a system-exclusive event does not end the leading silence",
       [&] {
         ASSERT_TRUE(facade->PlayMusic(Midi("sysex.mid", "1, 480, System_exclusive, 2, 1, 247\n"
                                                         "1, 960, Note_on_c, 0, 60, 100\n1, 1000, End_track\n")));
         // The start lies 240 ticks before the note at 960, at 720; the event at 480 has no say in
         // it.
         EXPECT_EQ(facade->GetMidiTick(), 960 - 240);
       }},
      {"MIDI: no pitch-bend range; volumes at +100 ms, pans at +110 ms, events after +120 ms",
       [&] {
         ASSERT_TRUE(facade->PlayMusic(OneNoteMidi("song.mid")));
         Advance(300);
         const auto sent = recorder->Messages();
         EXPECT_EQ(FirstAt(sent, [](const Message& m) { return !m.longMsg.empty(); }), 50);
         // Controllers 101 and 6 are the parameter select and data entry that a pitch-bend range
         // is set with.
         EXPECT_EQ(FirstAt(sent, [](const Message& m) { return IsControl(m, 101) || IsControl(m, 6); }), -1);
         EXPECT_EQ(FirstAt(sent, [](const Message& m) { return IsControl(m, 7); }), 100);
         EXPECT_EQ(FirstAt(sent, [](const Message& m) { return IsControl(m, 10); }), 110);
         EXPECT_EQ(FirstAt(sent, [](const Message& m) { return (m.shortMsg & 0xF0) == 0x90; }), 121);
       }},
      {"wave: the keep-alive buffer loops at its default level",
       [&] {
         SoundBuffer& keepAlive = facade->WavePlayer()->KeepAlive();
         // DirectSound volumes are attenuations, so 0 is full level and not silence.
         EXPECT_EQ(keepAlive.GetVolume(), 0);
         EXPECT_EQ(keepAlive.GetStatus(), SoundBuffer::kStatusPlaying | SoundBuffer::kStatusLooping);
       }},
      {"wave: a compressed format fails with the output's error, not as an invalid file",
       [&] {
         const auto adpcm = test::MakeWave(dir, "adpcm.wav", "-r 11025 -c 1 -e ms-adpcm");
         // A hand-made header with format tag 0x0055, MPEG Layer 3, and four bytes of data, to go
         // beside the ADPCM file from sox.
         const auto mp3InWav = dir.Write(
             "mp3.wav", test::HexBytes("52494646 28000000 57415645 666D7420 10000000 5500 0100 22560000 22560000 "
                                       "0100 0000 64617461 04000000 80FF0080"));
         for (const auto& file : {adpcm, mp3InWav}) {
           SCOPED_TRACE(file.filename().string());
           EXPECT_FALSE(facade->PlayMusic(file.string()));
           try {
             // PlayMusic reports only false, so the file is loaded again straight into the music
             // buffer to see which exception comes out.
             facade->WavePlayer()->Music().LoadFromFile(file);
             ADD_FAILURE() << "loaded";
           } catch (const EDirectSoundError& error) {
             EXPECT_STREQ(error.what(), "DirectSound Error\r(DSERR_BADFORMAT)");
           }
         }
       }},
      {"wave: a second fade-out starts again from full volume, a second fade-in from silence",
       [&] {
         ASSERT_TRUE(facade->PlayMusic(Wave("music.wav")));
         TWaveBuffer& music = facade->WavePlayer()->Music();
         EXPECT_TRUE(facade->FadeOutMusic(1000));
         // Half of a 1000 ms fade brings the level to 50, which proves the 100 after the second
         // call is a restart and not a fade that never began.
         Advance(500);
         EXPECT_EQ(music.FadeLevel(0), 50);
         EXPECT_TRUE(facade->FadeOutMusic(1000));
         EXPECT_EQ(music.FadeLevel(0), 100);
         EXPECT_TRUE(facade->FadeInMusic(1000));
         Advance(500);
         EXPECT_TRUE(facade->FadeInMusic(1000));
         EXPECT_EQ(music.FadeLevel(3), 0);
       }},
      {"wave: fmt chunks of 16, 18, 19 and 40 bytes load, the extra size from the 18-byte record",
       [&] {
         const struct {
           const char* name;
           std::string extra;
           uint16_t extraSize;
         } chunks[] = {
             {"16.wav", "", 0},
             {"18.wav", "0000", 0},
             {"19.wav", "0100 07", 1},
             {"40.wav", "1600" + std::string(44, '5'), 22},
         };
         for (const auto& c : chunks) {
           SCOPED_TRACE(c.name);
           EXPECT_TRUE(facade->PlayMusic(dir.Write(c.name, PcmWithFmtExtra(c.extra)).string()));
           EXPECT_EQ(facade->WavePlayer()->Music().Format().ExtraSize, c.extraSize);
           // All eight data bytes must arrive; for the 19-byte chunk this also needs the reader to
           // step over the pad byte.
           EXPECT_EQ(facade->WavePlayer()->Music().Voice(0)->SizeBytes(), 8u);
         }
       }},
  };
  for (const auto& [name, check] : rows) {
    SCOPED_TRACE(name);
    // Start builds the new facade before its assignment would drop the old one, so without this
    // reset two would share the clock, timers and device for a moment. It also lets the old one go
    // before time jumps back.
    facade.reset();
    clock.Set(0);
    Start();
    // A failed ASSERT leaves only the row's lambda, so the remaining rows still run.
    check();
  }
}

}  // namespace
}  // namespace kestrel::soundlib
