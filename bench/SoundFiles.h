/*
 * Assembles each file as bytes in memory, writes it in one go and returns its path. DenseSong
 * lists messages at absolute ticks and WriteMidi turns those into deltas through PutNumber, while
 * WriteSine lays out its own header and samples. Names are fixed by the caller, so a second call
 * with the same name overwrites the first file.
 */
#pragma once
// MIDI and wave files written in code for the sound benchmarks, into the temporary folder.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace kestrel::bench {

// Seven bits to a byte, highest group first, with the top bit set on all but the last: 200 becomes
// 0x81 0x48.
inline void PutNumber(std::vector<uint8_t>& out, uint32_t value) {
  // Four groups hold 28 bits, so the value must stay below 268435456.
  uint8_t bytes[4];
  int n = 0;
  bytes[n++] = value & 0x7F;
  while (value >>= 7) bytes[n++] = static_cast<uint8_t>(0x80 | (value & 0x7F));
  while (n) out.push_back(bytes[--n]);
}

// A format-0 file: events (tick, message) in time order, 3-byte messages.
inline std::filesystem::path WriteMidi(const std::string& name, int division,
                                const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& events) {
  std::vector<uint8_t> track;
  uint32_t last = 0;
  for (const auto& [tick, message] : events) {
    PutNumber(track, tick - last);
    last = tick;
    track.insert(track.end(), message.begin(), message.end());
  }
  // A delta of zero, then the end-of-track event.
  for (uint8_t b : {0x00, 0xFF, 0x2F, 0x00}) track.push_back(b);
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1,
                               static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division), 'M', 'T', 'r', 'k'};
  const auto size = static_cast<uint32_t>(track.size());
  // The length is big-endian and known only once the track is complete.
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(size >> shift));
  file.insert(file.end(), track.begin(), track.end());
  const auto path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
  return path;
}

// Sixteen channels changing chords every 1/8 beat, with program, volume and pan controllers.
inline std::filesystem::path DenseSong() {
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events;
  for (uint8_t ch = 0; ch < 16; ++ch) {
    events.push_back({0, {static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(ch * 7 % 128)}});
    events.push_back({0, {static_cast<uint8_t>(0xB0 | ch), 7, 100}});
    events.push_back({0, {static_cast<uint8_t>(0xB0 | ch), 10, static_cast<uint8_t>(ch * 8)}});
  }
  for (uint32_t step = 0; step < 512; ++step) {
    // 12 ticks are 1/8 of the 96 to a beat passed to WriteMidi below.
    const uint32_t tick = step * 12;
    for (uint8_t ch = 0; ch < 16; ++ch) {
      const auto note = static_cast<uint8_t>(36 + (step + ch * 5) % 48);
      if (step > 0) {
        // The same formula one step back finds the note still sounding, so it is released before
        // the next starts.
        const auto previous = static_cast<uint8_t>(36 + (step - 1 + ch * 5) % 48);
        events.push_back({tick, {static_cast<uint8_t>(0x80 | ch), previous, 0}});
      }
      events.push_back({tick, {static_cast<uint8_t>(0x90 | ch), note, 100}});
    }
  }
  return WriteMidi("kestrel-bench-dense.mid", 96, events);
}

// seconds of a 16-bit mono sine at 22050 Hz in a RIFF wave file.
inline std::filesystem::path WriteSine(const std::string& name, int seconds, int hz) {
  const uint32_t frames = 22050u * static_cast<uint32_t>(seconds);
  std::vector<uint8_t> file;
  // Low byte first, as RIFF wants, the reverse of the MIDI numbers above.
  auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  auto tag = [&](const char* text) { file.insert(file.end(), text, text + 4); };
  tag("RIFF");
  // Counts what follows this field: 4 for WAVE, 24 for the format chunk, 8 for the data header,
  // then the samples. One second gives 44136.
  put(36 + frames * 2, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(22050, 4);
  put(44100, 4);
  put(2, 2);
  put(16, 2);
  tag("data");
  put(frames * 2, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const double value = 8000.0 * std::sin(6.283185307179586 * hz * i / 22050.0);
    // Through int16_t first, because converting a negative double straight to unsigned is
    // undefined; -8000 becomes 0xE0C0.
    put(static_cast<uint16_t>(static_cast<int16_t>(value)), 2);
  }
  const auto path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
  return path;
}

}  // namespace kestrel::bench
