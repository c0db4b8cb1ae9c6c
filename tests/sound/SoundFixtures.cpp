/*
 * Makes and decodes test files with command line tools, so that expected values do not come from
 * the code under test. Each tool runs through RunTool, which reports a failure to the running test
 * but still returns, leaving callers to go on with whatever was written. MIDI text goes through
 * csvmidi to a file and comes back through midicsv as packed events; sox does the same for waves
 * and samples. The rest measures rendered audio.
 */
#include "tests/sound/SoundFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace kestrel::test {

std::string RunTool(const std::string& command) {
  std::string output;
  // Error text joins the normal output, so a failure shows the tool's own words, and any warning
  // is part of the returned text.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return output;
  }
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  // The pipe has been read to its end by now, so the tool is not cut off while writing. The status
  // is 0 only for a normal exit with code 0.
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << command << "\n" << output;
  return output;
}

std::filesystem::path MakeMidi(const TempDir& dir, const std::string& name, const std::string& csv,
                               const std::string& rawOptions) {
  // The text stays beside the result, as song.mid.csv for song.mid. The paths stand in single
  // quotes for the shell, so a name must not contain one.
  const auto csvPath = dir.Write(name + ".csv", csv);
  const auto midi = dir / name;
  RunTool("csvmidi -z " + rawOptions + " '" + csvPath.string() + "' '" + midi.string() + "'");
  return midi;
}

namespace {

// Empty fields between commas are kept, so later fields hold their positions. Quotes have no
// meaning here, and a quoted text with a comma is split.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, ',')) {
    const auto first = field.find_first_not_of(" \t\r");
    const auto last = field.find_last_not_of(" \t\r");
    fields.push_back(first == std::string::npos ? "" : field.substr(first, last - first + 1));
  }
  return fields;
}

}  // namespace

std::vector<ExpectedMidiEvent> MidiCsvEvents(const std::filesystem::path& file) {
  const std::string text = RunTool("midicsv '" + file.string() + "'");
  std::vector<ExpectedMidiEvent> events;
  std::stringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const auto f = SplitFields(line);
    if (f.size() < 3) continue;
    ExpectedMidiEvent e;
    e.time = std::stoi(f[1]);
    const std::string& type = f[2];
    // Fields 0 to 2 are track, time and type, so values start at 3. A missing or non-numeric field
    // throws.
    auto num = [&](size_t i) { return static_cast<uint32_t>(std::stoul(f.at(i))); };
    auto channel = [&](uint32_t status, bool twoBytes) {
      // Note_on_c, 0, 60, 100 becomes 0x643C90. Field 5 is read only for messages with two data
      // bytes, since a program change has none.
      e.message = status | num(3) | (num(4) << 8) | (twoBytes ? num(5) << 16 : 0);
    };
    if (type == "Note_on_c") {
      channel(0x90, true);
    } else if (type == "Note_off_c") {
      channel(0x80, true);
    } else if (type == "Control_c") {
      channel(0xB0, true);
    } else if (type == "Poly_aftertouch_c") {
      channel(0xA0, true);
    } else if (type == "Program_c") {
      channel(0xC0, false);
    } else if (type == "Channel_aftertouch_c") {
      channel(0xD0, false);
    } else if (type == "Pitch_bend_c") {
      // The 14-bit value is split into seven low and seven high bits: 9000 = 70 * 128 + 40 gives
      // data bytes 40 and 70.
      const uint32_t value = num(4);
      e.message = 0xE0 | num(3) | ((value & 0x7F) << 8) | ((value >> 7) << 16);
    } else if (type == "Tempo") {
      // The length byte is left out of the data: 600000 gives FF 51 09 27 C0.
      const uint32_t tempo = num(3);
      e.data = {0xFF, 0x51, static_cast<uint8_t>(tempo >> 16), static_cast<uint8_t>(tempo >> 8),
                static_cast<uint8_t>(tempo)};
    } else if (type == "End_track") {
      e.data = {0xFF, 0x2F};
    } else if (type == "System_exclusive" || type == "System_exclusive_packet") {
      e.data.push_back(type == "System_exclusive" ? 0xF0 : 0xF7);
      // Field 3 is the byte count, so the bytes themselves begin at 4.
      for (size_t i = 4; i < f.size(); ++i) e.data.push_back(static_cast<uint8_t>(num(i)));
    } else {
      continue;  // Header, Start_track, End_of_file
    }
    events.push_back(std::move(e));
  }
  // midicsv lists one track after another; a sort that is not stable could swap events of equal
  // time.
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
  return events;
}

std::filesystem::path MakeWave(const TempDir& dir, const std::string& name, const std::string& formatOptions,
                               const std::string& synth) {
  const auto path = dir / name;
  RunTool("sox -n " + formatOptions + " '" + path.string() + "' " + synth);
  return path;
}

std::filesystem::path WaveCopies::operator()(const std::string& name) {
  // sox runs only for the first copy; later ones reuse the bytes.
  if (bytes_.empty()) {
    bytes_ = ReadFileBytes(MakeWave(dir_, "copied-source.wav", "-r 22050 -c 1 -b 16", "synth 3 sine 500"));
  }
  return dir_.Write(name, bytes_);
}

std::vector<int16_t> SoxDecode16(const std::filesystem::path& file) {
  TempDir dir;
  const auto raw = dir / "decoded.raw";
  RunTool("sox '" + file.string() + "' -t raw -e signed-integer -b 16 -L '" + raw.string() + "'");
  const auto bytes = ReadFileBytes(raw);
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    // The low byte comes first, and the cast restores the sign: 00 80 is 0x8000, or -32768.
    samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return samples;
}

std::vector<float> RenderFrames(AudioDevice& device, int frames) {
  // Two floats for each frame, left and right; Render is given frames, not samples.
  std::vector<float> out(static_cast<size_t>(frames) * 2);
  device.Render(out.data(), frames);
  return out;
}

double ChannelRms(const std::vector<float>& stereo, int channel) {
  double sum = 0;
  size_t count = 0;
  // Starts at the channel's own sample and skips the other one. An empty buffer gives 0 instead of
  // a division by zero.
  for (size_t i = static_cast<size_t>(channel); i < stereo.size(); i += 2) {
    sum += double{stereo[i]} * stereo[i];
    ++count;
  }
  return count ? std::sqrt(sum / count) : 0.0;
}

std::filesystem::path OwnProgram() { return std::filesystem::read_symlink("/proc/self/exe"); }

}  // namespace kestrel::test
