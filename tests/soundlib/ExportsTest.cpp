/*
 * Tests the built shared library from the outside. The first two tests run nm and readelf on the
 * file and search their text output for the exported names, the linked libraries and symbols that
 * must be absent. The host tests instead start a separate C program, passing it the library's
 * path, a mode word and a folder of freshly made MIDI and wave files. The last one captures what
 * the audio device was given and measures how loud it is.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "tests/sound/SoundFixtures.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// The order is free, since the test sorts a copy before comparing.
const std::vector<std::string> kExports = {
    "CantorGetVersion",     "CantorCreate",          "CantorRelease",         "CantorInitMidi",
    "CantorInitWave",       "CantorTermMidi",        "CantorTermWave",        "CantorCheckValidMidi",
    "CantorCheckValidWave", "CantorFadeInMusic",     "CantorFadeOutMusic",    "CantorSetMusicVolume",
    "CantorSetMusicSpeed",  "CantorSetMusicPanpot",  "CantorPlayMusic",       "CantorStopMusic",
    "CantorGetMusicPlaying", "CantorGetMusicLooping", "CantorPlaySound",      "CantorPlaySoundEx",
    "CantorStopSound",      "CantorCacheSound",      "CantorReserveSound",    "CantorCancelSound",
    "CantorGetMidiTick",
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(CantorLibrary, ExportsTheTwentyFiveFunctionsAndNothingElse) {
  std::vector<std::string> names;
  // A typical line is an address, a type letter and a name, so the name is what follows the last
  // space. With no space at all, npos + 1 wraps to 0 and the whole line is kept.
  for (const auto& line : Lines(test::RunTool("nm -D --defined-only " CANTOR_LIBRARY))) {
    names.push_back(line.substr(line.find_last_of(' ') + 1));
    // T marks a global symbol in the code section, so exported data or a weak symbol fails here
    // even when its name is expected.
    EXPECT_NE(line.find(" T "), std::string::npos) << line;
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = kExports;
  std::sort(expected.begin(), expected.end());
  // Comparing whole sorted vectors catches a missing, an extra and a repeated name alike.
  EXPECT_EQ(names, expected);
}

TEST(CantorLibrary, CarriesNoMp3PlayerAndNoWaveConverter) {
  for (const auto& line : Lines(test::RunTool("readelf -d " CANTOR_LIBRARY))) {
    // Other dynamic entries, such as the library's own name, are passed over; only NEEDED ones
    // name a library to be loaded with it.
    if (line.find("(NEEDED)") == std::string::npos) continue;
    EXPECT_EQ(line.find("mpg123"), std::string::npos) << line;
    EXPECT_EQ(line.find("sndfile"), std::string::npos) << line;
  }
  // Without -D, nm reads the full symbol table, so code linked in statically shows up as well; -C
  // turns mangled names back into readable class names.
  const std::string symbols = test::RunTool("nm -C " CANTOR_LIBRARY);
  for (const char* part : {"mpg123", "TMP3Player", "Mp3Stream", "WaveConverter"}) {
    EXPECT_EQ(symbols.find(part), std::string::npos) << part;
  }
}

// The host program in C, on files made by csvmidi and sox.
class CantorHostTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::MakeMidi(dir, "song.mid",
                   "0, 0, Header, 0, 1, 480\n1, 0, Start_track\n1, 0, Note_on_c, 0, 60, 100\n"
                   "1, 480, Note_off_c, 0, 60, 0\n1, 960, End_track\n0, 0, End_of_file\n");
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"}) {
      test::MakeWave(dir, name, "-r 22050 -c 1 -b 16", "synth 0.5 sine 600");
    }
    test::MakeWave(dir, "music.wav", "-r 44100 -c 2 -b 16", "synth 2 sine 440");
    dir.Write("notes.txt", "just some text");
  }
  // Runs the host; its exit status and what it printed come out through RunTool's check.
  void Host(const std::string& environment, const std::string& mode) {
    // The environment text stays unquoted, so it can hold both variable assignments and a wrapper
    // such as timeout. The paths are quoted so that spaces in them survive the shell.
    test::RunTool(environment + " '" CANTOR_HOST "' '" CANTOR_LIBRARY "' " + mode + " '" + dir.Path().string() + "'");
  }

  test::TempDir dir;
};

TEST_F(CantorHostTest, EveryExportAnswersAsExpected) { Host("", "calls"); }

TEST_F(CantorHostTest, UnloadingWithoutReleaseLeavesTheFacadeToTheNextLoad) { Host("", "unload"); }

// A host may load and unload the library as it pleases, MIDI started each time; the last round's
// note is in what the device played (SDL's disk driver writes it to a file).
TEST_F(CantorHostTest, ReloadingAfterMidiPlaysAgain) {
  const fs::path capture = dir / "capture.raw";
  // A host that hangs is killed after 60 seconds instead of blocking the test run.
  Host("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + capture.string() + "' timeout -s KILL 60", "reload");
  const std::vector<uint8_t> bytes = test::ReadFileBytes(capture);
  // The division drops an incomplete last sample: 4003 bytes give 1000 floats. The capture has to
  // hold 32-bit floats in the machine's byte order.
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  float loudest = 0;
  for (const float sample : samples) loudest = std::max(loudest, std::abs(sample));
  // An empty capture leaves the peak at 0 and fails too; the sample count in the message tells it
  // from a silent one.
  EXPECT_GT(loudest, 0.01f) << samples.size() << " samples";
}

}  // namespace
}  // namespace kestrel
