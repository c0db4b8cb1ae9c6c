/*
 * Checks WaveConverter from both sides. Short tones that sox has compressed go through
 * ParseRiffWave and Convert, and the 16-bit PCM that comes back is compared sample by sample with
 * sox's own decoding of the same file. The second test hands Convert formats it has to refuse and
 * expects EAcmError. The two tests share no state.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/WaveConverter.h"
#include "sound/RiffWave.h"
#include "tests/sound/SoundFixtures.h"

namespace kestrel {
namespace {

// Compressed files made by sox, converted by us, compared with sox's own decoding.
TEST(WaveConverter, MatchesSoxDecoding) {
  test::TempDir dir;
  const struct {
    const char* name;
    const char* options;
    uint16_t tag;
    int channels;
    int rate;
    int tolerance;  // largest sample difference allowed
  } cases[] = {
      {"ms-adpcm.wav", "-r 22050 -c 1 -e ms-adpcm", WaveConverter::kMsAdpcm, 1, 22050, 0},
      {"ms-adpcm-stereo.wav", "-r 11025 -c 2 -e ms-adpcm", WaveConverter::kMsAdpcm, 2, 11025, 0},
      {"ima-adpcm.wav", "-r 44100 -c 2 -e ima-adpcm", WaveConverter::kImaAdpcm, 2, 44100, 0},
      {"mu-law.wav", "-r 8000 -c 1 -e mu-law", WaveConverter::kMuLaw, 1, 8000, 0},
      {"a-law.wav", "-r 8000 -c 1 -e a-law", WaveConverter::kALaw, 1, 8000, 0},
      {"gsm.wav", "-r 8000 -c 1 -e gsm-full-rate", WaveConverter::kGsm610, 1, 8000, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = test::MakeWave(dir, c.name, c.options, "synth 0.3 sine 300:2000 vol 0.7");
    const auto bytes = test::ReadFileBytes(file);
    const TRiffWave wave = ParseRiffWave(bytes);
    // Stops here when sox wrote another format than the case names, since the comparison below
    // would then exercise the wrong decoder.
    ASSERT_EQ(wave.Format.FormatTag, c.tag);
    const ConvertedWave converted = WaveConverter::Convert(wave.FmtChunk, wave.Data);
    EXPECT_EQ(converted.format.FormatTag, 1);
    EXPECT_EQ(converted.format.BitsPerSample, 16);
    EXPECT_EQ(converted.format.Channels, c.channels);
    EXPECT_EQ(converted.format.SamplesPerSec, static_cast<uint32_t>(c.rate));
    EXPECT_EQ(converted.format.BlockAlign, 2 * c.channels);
    EXPECT_EQ(converted.format.AvgBytesPerSec, static_cast<uint32_t>(c.rate * 2 * c.channels));

    const auto reference = test::SoxDecode16(file);
    // Two bytes a sample. The sizes have to agree before the loop, which indexes converted.data by
    // the reference's length.
    ASSERT_EQ(converted.data.size(), reference.size() * 2);
    int worst = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
      // Low byte first. The cast to int16_t brings the sign back: bytes FE FF give 0xFFFE, which
      // is -2.
      const auto ours = static_cast<int16_t>(converted.data[2 * i] | (converted.data[2 * i + 1] << 8));
      worst = std::max(worst, std::abs(ours - reference[i]));
    }
    EXPECT_LE(worst, c.tolerance);
  }
}

TEST(WaveConverter, RefusesWhatItCannotConvert) {
  // The tag is stored low byte first, so 5500 is 0x55, the value asked of CanConvert below.
  const auto fmt = test::HexBytes("5500 0100 401F0000 401F0000 0100 0000");  // MPEG layer 3
  try {
    WaveConverter::Convert(fmt, test::HexBytes("00 01 02 03"));
    ADD_FAILURE() << "converted";
  } catch (const EAcmError& error) {
    EXPECT_STREQ(error.what(), "ACM Error\r(ACMERR_NOTPOSSIBLE)");
  }
  EXPECT_FALSE(WaveConverter::CanConvert(0x55));
  // PCM, tag 1, is what Convert produces and does not itself count as convertible.
  EXPECT_FALSE(WaveConverter::CanConvert(1));
  EXPECT_THROW(WaveConverter::Convert(test::HexBytes("0200 0100"), {}), EAcmError);  // fmt cut short
  // An ADPCM format record without its coefficient table.
  EXPECT_THROW(WaveConverter::Convert(test::HexBytes("0200 0100 22560000 00000000 0001 0400"),
                                      std::vector<uint8_t>(256, 0x11)),
               EAcmError);
}

}  // namespace
}  // namespace kestrel
