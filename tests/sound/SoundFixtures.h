#pragma once
// Files made by independent tools (csvmidi, midicsv, sox, lame) and small helpers for sound tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"
#include "tests/support/TempDir.h"

namespace kestrel::test {

// Runs a shell command; fails the test (with its output) when it exits non-zero. Answers stdout.
std::string RunTool(const std::string& command);

// A MIDI file written by csvmidi from midicsv text (one record a line). rawOptions are csvmidi's.
std::filesystem::path MakeMidi(const TempDir& dir, const std::string& name, const std::string& csv,
                               const std::string& rawOptions = "");

// One event as midicsv reports it, in our packing.
struct ExpectedMidiEvent {
  int32_t time = 0;
  uint32_t message = 0;
  std::vector<uint8_t> data;
};
// The events of a file as read by midicsv, merged by time (earlier tracks first on ties).
std::vector<ExpectedMidiEvent> MidiCsvEvents(const std::filesystem::path& file);

// A wave file made by sox: "sox -n <format options> name synth ...".
std::filesystem::path MakeWave(const TempDir& dir, const std::string& name, const std::string& formatOptions,
                               const std::string& synth = "synth 0.25 sine 440");
// Copies of one wave made by sox (3 s of 500 Hz, 22050 Hz mono 16-bit) under the names asked,
// so that every file takes a sound slot of its own.
class WaveCopies {
public:
  explicit WaveCopies(const TempDir& dir) : dir_(dir) {}
  std::filesystem::path operator()(const std::string& name);

private:
  const TempDir& dir_;
  std::vector<uint8_t> bytes_;
};

// sox's own decoding of a wave file to 16-bit signed little-endian samples.
std::vector<int16_t> SoxDecode16(const std::filesystem::path& file);

// Renders frames stereo frames of an offline device.
std::vector<float> RenderFrames(AudioDevice& device, int frames);
// Root mean square of one channel (0 left, 1 right) of interleaved stereo samples.
double ChannelRms(const std::vector<float>& stereo, int channel);

// The file of the running test program: bytes that are surely no sound.
std::filesystem::path OwnProgram();

}  // namespace kestrel::test
