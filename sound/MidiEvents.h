#pragma once
// A standard MIDI file read into one time-ordered event list.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/Exception.h"

namespace kestrel {

class EInvalidMidiFile : public Exception {
public:
  EInvalidMidiFile() : Exception("Invalid MIDI File") {}
};

struct TMidiEvent {
  int32_t Time = 0;       // absolute, in MIDI ticks
  uint32_t Message = 0;   // status | data1 << 8 | data2 << 16; 0 for meta and system-exclusive events
  int32_t Tempo = 0;      // microseconds per quarter note, tempo meta events only
  int32_t SysExIndex = -1;  // index into the song's system-exclusive list, 0xF0 events only
  // Meta: 0xFF, type, data. System exclusive: status (0xF0 or 0xF7), data as stored.
  std::vector<uint8_t> Data;

  bool IsTempo() const { return Data.size() >= 2 && Data[0] == 0xFF && Data[1] == 0x51; }
  bool IsSysEx() const { return !Data.empty() && Data[0] == 0xF0; }
};

class TMidiEventList {
public:
  static constexpr int kMaxEvents = 100000;

  // Appends while fewer than kMaxEvents events are held; answers whether it did.
  bool Add(TMidiEvent event);
  // nullptr outside 0..Count - 1.
  const TMidiEvent* GetEvent(int index) const;
  int Count() const { return static_cast<int>(events_.size()); }
  void Clear() { events_.clear(); }

private:
  std::vector<TMidiEvent> events_;
};

struct TMidiSong {
  int Division = 0;  // ticks per quarter note
  TMidiEventList Events;
  // Copies of the system-exclusive events; entry 0 is the General MIDI on message.
  std::vector<std::vector<uint8_t>> SysExList;
  int32_t LastEventTime = 0;
  int32_t LoopTime = 0;  // tick of the last controller 111
  int32_t LoopIndex = 0;  // first event at or after LoopTime
};

// Reads the header and the track chunks (EInvalidMidiFile for a bad tag, header, division or a file
// shorter than its chunks), then merges the tracks. Damaged track data, too many events or no events
// leave a song without events or system-exclusive messages: it loads but plays nothing.
TMidiSong ReadMidiFile(std::span<const uint8_t> bytes);

}  // namespace kestrel
