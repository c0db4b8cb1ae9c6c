// MIDI files: the header and track reader and the merge of the tracks.
#include <cstddef>
#include <cstdint>
#include <span>

#include "sound/MidiEvents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const kestrel::TMidiSong song = kestrel::ReadMidiFile(std::span<const uint8_t>(data, size));
    // What the player relies on: a loop index inside the list, system-exclusive indexes inside theirs.
    if (song.Events.Count() > 0 && !song.Events.GetEvent(song.LoopIndex)) __builtin_trap();
    for (int i = 0; i < song.Events.Count(); ++i) {
      const kestrel::TMidiEvent* event = song.Events.GetEvent(i);
      if (event->IsSysEx() && static_cast<size_t>(event->SysExIndex) >= song.SysExList.size()) __builtin_trap();
      if (i > 0 && event->Time < song.Events.GetEvent(i - 1)->Time) __builtin_trap();
    }
  } catch (const kestrel::EInvalidMidiFile&) {
  }
  return 0;
}
