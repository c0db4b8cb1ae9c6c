/*
 * Checks ReadMidiFile in two ways. Songs written as midicsv text become files through csvmidi, and
 * the events read from them are compared one by one with what midicsv reports for the same file.
 * Hand-built bytes, mostly wrapped by OneTrack, cover damaged, padded and oversized input. Two
 * kinds of failure are kept apart: a bad header or track chunk throws EInvalidMidiFile, while a
 * fault inside the track data gives a song without events.
 */
#include <gtest/gtest.h>

#include "sound/MidiEvents.h"
#include "tests/sound/SoundFixtures.h"

namespace kestrel {
namespace {

using test::HexBytes;
using test::ReadFileBytes;

// The count is an ASSERT because the loop indexes expected by the song's own count. It leaves only
// this helper, so a caller runs on after a mismatch. Data is compared as hex text to make a
// failure readable.
void ExpectSameEvents(const TMidiSong& song, const std::vector<test::ExpectedMidiEvent>& expected) {
  ASSERT_EQ(song.Events.Count(), static_cast<int>(expected.size()));
  for (int i = 0; i < song.Events.Count(); ++i) {
    const TMidiEvent& event = *song.Events.GetEvent(i);
    SCOPED_TRACE("event " + std::to_string(i));
    EXPECT_EQ(event.Time, expected[static_cast<size_t>(i)].time);
    EXPECT_EQ(event.Message, expected[static_cast<size_t>(i)].message);
    EXPECT_EQ(test::ToHex(event.Data), test::ToHex(expected[static_cast<size_t>(i)].data));
  }
}

// Events of different tracks share the ticks 0, 240, 480 and 960, so the order of merging shows.
// The last track ends at 1900, before the other two, so the last time has to be the greatest of
// all tracks and not that of the track read last.
const char* const kTwoTrackSong =
    "0, 0, Header, 1, 3, 480\n"
    "1, 0, Start_track\n"
    "1, 0, Tempo, 600000\n"
    "1, 0, System_exclusive, 5, 126, 127, 9, 1, 247\n"
    "1, 480, Tempo, 400000\n"
    "1, 1920, End_track\n"
    "2, 0, Start_track\n"
    "2, 0, Program_c, 0, 5\n"
    "2, 0, Control_c, 0, 7, 90\n"
    "2, 0, Control_c, 0, 10, 30\n"
    "2, 240, Note_on_c, 0, 60, 100\n"
    "2, 240, Note_on_c, 0, 64, 100\n"
    "2, 300, Pitch_bend_c, 0, 9000\n"
    "2, 480, Note_off_c, 0, 60, 0\n"
    "2, 480, Note_off_c, 0, 64, 0\n"
    "2, 960, Control_c, 0, 111, 0\n"
    "2, 960, Note_on_c, 0, 67, 90\n"
    "2, 1440, Note_off_c, 0, 67, 0\n"
    "2, 1920, End_track\n"
    "3, 0, Start_track\n"
    "3, 240, Program_c, 9, 0\n"
    "3, 240, Note_on_c, 9, 36, 120\n"
    "3, 480, Channel_aftertouch_c, 9, 40\n"
    "3, 960, Note_on_c, 9, 38, 110\n"
    "3, 1900, End_track\n"
    "0, 0, End_of_file\n";

TEST(MidiFile, MergedEventsMatchMidicsv) {
  test::TempDir dir;
  // csvmidi writes running status by default; -x writes every status byte.
  for (const char* options : {"", "-x"}) {
    SCOPED_TRACE(options);
    const auto file = test::MakeMidi(dir, std::string("song") + options + ".mid", kTwoTrackSong, options);
    const TMidiSong song = ReadMidiFile(ReadFileBytes(file));
    ExpectSameEvents(song, test::MidiCsvEvents(file));
    EXPECT_EQ(song.Division, 480);
    EXPECT_EQ(song.LastEventTime, 1920);
    // The loop point is the first event at the tick of controller 111 (the note-off of track 1 at 960
    // comes later, but the drum note of track 3 at 960 is merged after it).
    EXPECT_EQ(song.LoopTime, 960);
    // Together the two checks pin LoopIndex to the first event at tick 960: the event there has
    // that time and the one before it is earlier.
    EXPECT_EQ(song.Events.GetEvent(song.LoopIndex)->Time, 960);
    EXPECT_LT(song.Events.GetEvent(song.LoopIndex - 1)->Time, 960);
    // The General MIDI on message comes first, the file's own system exclusive after it.
    ASSERT_EQ(song.SysExList.size(), 2u);
    EXPECT_EQ(test::ToHex(song.SysExList[0]), test::ToHex(HexBytes("F0 7E 7F 09 01 F7")));
    // The first track puts its tempo and then its system exclusive at tick 0, so they are events 0
    // and 1 after merging. SysExIndex points into SysExList, where entry 0 is already taken.
    const TMidiEvent* sysex = song.Events.GetEvent(1);
    EXPECT_TRUE(sysex->IsSysEx());
    EXPECT_EQ(sysex->SysExIndex, 1);
    EXPECT_EQ(song.Events.GetEvent(0)->Tempo, 600000);
  }
}

// A song without controller 111 has its loop point at the very start, time 0 and index 0.
TEST(MidiFile, FormatZeroSingleTrack) {
  test::TempDir dir;
  const auto file = test::MakeMidi(dir, "zero.mid",
                                   "0, 0, Header, 0, 1, 96\n"
                                   "1, 0, Start_track\n"
                                   "1, 0, Note_on_c, 3, 50, 64\n"
                                   "1, 0, Note_on_c, 3, 54, 64\n"
                                   "1, 96, Note_off_c, 3, 50, 0\n"
                                   "1, 96, Note_off_c, 3, 54, 0\n"
                                   "1, 100, End_track\n"
                                   "0, 0, End_of_file\n");
  const TMidiSong song = ReadMidiFile(ReadFileBytes(file));
  ExpectSameEvents(song, test::MidiCsvEvents(file));
  EXPECT_EQ(song.LoopTime, 0);
  EXPECT_EQ(song.LoopIndex, 0);
}

// Header + one track around the given track bytes.
std::vector<uint8_t> OneTrack(const std::string& trackHex, const std::string& division = "01 E0") {
  auto track = HexBytes(trackHex);
  auto bytes = HexBytes("4D546864 00000006 0000 0001 " + division + " 4D54726B");
  const uint32_t length = static_cast<uint32_t>(track.size());
  // The chunk length goes out high byte first, each cast keeping the low eight bits: a track of 8
  // bytes gives 00 00 00 08.
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(length >> shift));
  bytes.insert(bytes.end(), track.begin(), track.end());
  return bytes;
}

// Each of these faults must throw, even where a whole track follows. The time code case has the
// top bit of the division set (E7), which marks frames per second instead of ticks per beat. A
// track of length 0 is refused here as well, unlike one with damaged contents.
TEST(MidiFile, BadHeadersAreRefused) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"other tag", HexBytes("52494646 00000006 0000 0001 01E0")},
      {"header length 7", HexBytes("4D546864 00000007 0000 0001 01E0 00")},
      {"header cut short", HexBytes("4D546864 00000006 0000 00")},
      {"division 0", OneTrack("00 90 3C 40 00 FF 2F 00", "00 00")},
      {"timecode division", OneTrack("00 90 3C 40 00 FF 2F 00", "E7 28")},
      {"bad track tag", HexBytes("4D546864 00000006 0000 0001 01E0 4D547278 00000004 00FF2F00")},
      {"track longer than the file", HexBytes("4D546864 00000006 0000 0001 01E0 4D54726B 7FFFFFFF 00FF2F00")},
      {"fewer tracks than counted", HexBytes("4D546864 00000006 0001 FFFF 01E0 4D54726B 00000004 00FF2F00")},
      {"empty track", OneTrack("")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(ReadMidiFile(c.bytes), EInvalidMidiFile);
  }
}

// One fault drops the whole song, including sound events before it: the five-byte delta time
// follows a complete note-on, yet the count is 0. The six-byte length is 1 shifted left by 35,
// which would wrap to 0 in 32 bits and look valid. In the last case nine steps of 268435455 ticks
// add up to 2415919095, past the largest signed 32-bit number.
TEST(MidiFile, DamagedTrackDataLoadsWithoutEvents) {
  const struct {
    const char* name;
    std::string track;
  } cases[] = {
      {"running status at the start of a track", "00 3C 40 00 FF 2F 00"},
      {"meta length past the track", "00 FF 01 7F 41 42"},
      {"system exclusive length past the track", "00 F0 8F FF FF 7F 01"},
      {"tempo of two bytes", "00 FF 51 02 07 A1 00 FF 2F 00"},
      {"delta time of five bytes past 32 bits", "00 90 3C 40 FF FF FF FF 0F 80 3C 00"},
      {"length of six bytes past 32 bits", "00 FF 01 81 80 80 80 80 00 41"},
      {"note cut short", "00 90 3C"},
      {"times past 32 bits", "00 90 3C 40 FF FF FF 7F 80 3C 00 FF FF FF 7F 80 3C 00 FF FF FF 7F 80 3C 00"
                              " FF FF FF 7F 80 3C 00 FF FF FF 7F 80 3C 00 FF FF FF 7F 80 3C 00"
                              " FF FF FF 7F 80 3C 00 FF FF FF 7F 80 3C 00 FF FF FF 7F 80 3C 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TMidiSong song = ReadMidiFile(OneTrack(c.track));
    EXPECT_EQ(song.Events.Count(), 0);
    EXPECT_TRUE(song.SysExList.empty());
  }
}

// Leading 80 bytes add only zero bits, so the value of a number is what is limited and not its
// length in bytes. 80 80 80 80 83 60 is 3 * 128 + 96 = 480, the same as 83 60.
TEST(MidiFile, PaddedNumbersReadLikeShortOnes) {
  const struct {
    const char* padded;
    const char* plain;
  } cases[] = {
      {"80 80 80 80 00 90 3C 40 80 80 80 80 83 60 80 3C 00 00 FF 2F 00", "00 90 3C 40 83 60 80 3C 00 00 FF 2F 00"},
      {"00 FF 01 80 80 80 80 80 80 80 02 41 42 00 F0 80 80 80 80 03 7E 01 F7 00 FF 2F 00",
       "00 FF 01 02 41 42 00 F0 03 7E 01 F7 00 FF 2F 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.padded);
    const TMidiSong padded = ReadMidiFile(OneTrack(c.padded));
    const TMidiSong plain = ReadMidiFile(OneTrack(c.plain));
    // Without this, two songs that both failed to load would compare as equal.
    ASSERT_GT(plain.Events.Count(), 0);
    std::vector<test::ExpectedMidiEvent> expected;
    for (int i = 0; i < plain.Events.Count(); ++i) {
      const TMidiEvent& event = *plain.Events.GetEvent(i);
      expected.push_back({event.Time, event.Message, event.Data});
    }
    ExpectSameEvents(padded, expected);
    EXPECT_EQ(padded.LastEventTime, plain.LastEventTime);
  }
}

// Going over the cap empties the song instead of cutting it short. Neither track here holds an
// end-of-track event, so a track loads without one too.
TEST(MidiFile, EventCountIsCapped) {
  // 100001 program changes with running status: two bytes each.
  std::string track;
  track.reserve(100001 * 6 + 16);
  track += "00 C0 00 ";
  for (int i = 0; i < 100000; ++i) track += "00 00 ";
  EXPECT_EQ(ReadMidiFile(OneTrack(track)).Events.Count(), 0);

  std::string fits = "00 C0 00 ";
  for (int i = 0; i < 99999; ++i) fits += "00 00 ";
  // Six characters are the text of one event, its delta time and program byte, which leaves 1 +
  // 99999 - 1 = 99999 events.
  fits.resize(fits.size() - 6);
  EXPECT_EQ(ReadMidiFile(OneTrack(fits)).Events.Count(), 99999);
}

// Valid indexes run from 0 to the count less one; on either side of that GetEvent answers null
// instead of failing.
TEST(MidiFile, EventListBounds) {
  TMidiEventList list;
  EXPECT_EQ(list.GetEvent(0), nullptr);
  EXPECT_TRUE(list.Add(TMidiEvent{}));
  EXPECT_NE(list.GetEvent(0), nullptr);
  EXPECT_EQ(list.GetEvent(-1), nullptr);
  EXPECT_EQ(list.GetEvent(1), nullptr);
}

}  // namespace
}  // namespace kestrel
