#include "sound/MidiEvents.h"

#include <algorithm>
#include <cstring>
#include <queue>

namespace kestrel {

bool TMidiEventList::Add(TMidiEvent event) {
  if (Count() >= kMaxEvents) return false;
  events_.push_back(std::move(event));
  return true;
}

const TMidiEvent* TMidiEventList::GetEvent(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &events_[static_cast<size_t>(index)];
}

namespace {

const uint8_t kGmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};

uint32_t BigEndian(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
  return value;
}

// One track's bytes while merging. Every read is checked against what is left of the track.
struct Track {
  std::span<const uint8_t> bytes;
  size_t position = 0;
  uint8_t runningStatus = 0;
  int64_t nextTime = 0;

  size_t Remaining() const { return bytes.size() - position; }

  uint8_t Byte() {
    if (position >= bytes.size()) throw EInvalidMidiFile();
    return bytes[position++];
  }

  // As many bytes as carry the top bit, so padded numbers read too. A value past 32 bits stays at
  // 2^32: no delta or length that large passes the checks that follow.
  uint64_t Number() {
    constexpr uint64_t kBeyond = uint64_t{1} << 32;
    uint64_t value = 0;
    for (;;) {
      const uint8_t b = Byte();
      value = std::min((value << 7) | (b & 0x7F), kBeyond);
      if (!(b & 0x80)) return value;
    }
  }

  std::span<const uint8_t> Take(uint64_t length) {
    if (length > Remaining()) throw EInvalidMidiFile();
    const auto part = bytes.subspan(position, length);
    position += length;
    return part;
  }

  void AddDelta() {
    nextTime += static_cast<int64_t>(Number());
    if (nextTime > INT32_MAX) throw EInvalidMidiFile();
  }

  TMidiEvent ReadEvent() {
    TMidiEvent event;
    event.Time = static_cast<int32_t>(nextTime);
    uint8_t status = Byte();
    if (status == 0xFF) {
      const uint8_t type = Byte();
      const uint64_t length = Number();
      const auto data = Take(length);
      event.Data.reserve(2 + data.size());
      event.Data.push_back(0xFF);
      event.Data.push_back(type);
      event.Data.insert(event.Data.end(), data.begin(), data.end());
      if (type == 0x51) {
        if (length != 3) throw EInvalidMidiFile();
        event.Tempo = static_cast<int32_t>(BigEndian(data.data(), 3));
      }
    } else if (status >= 0xF0) {
      const auto data = Take(Number());
      event.Data.reserve(1 + data.size());
      event.Data.push_back(status);
      event.Data.insert(event.Data.end(), data.begin(), data.end());
    } else {
      uint8_t data1;
      if (status & 0x80) {
        runningStatus = status;
        data1 = Byte();
      } else {
        if (runningStatus == 0) throw EInvalidMidiFile();
        data1 = status;
        status = runningStatus;
      }
      uint8_t data2 = 0;
      if (status < 0xC0 || status > 0xDF) data2 = Byte();
      event.Message = status | (uint32_t{data1} << 8) | (uint32_t{data2} << 16);
    }
    if (Remaining() > 0) AddDelta();
    return event;
  }
};

void Merge(std::vector<Track>& tracks, TMidiSong& song) {
  // The track with the smallest next time goes first, the lower-numbered one on ties.
  using Key = std::pair<int64_t, size_t>;
  std::priority_queue<Key, std::vector<Key>, std::greater<Key>> queue;
  for (size_t i = 0; i < tracks.size(); ++i) {
    if (tracks[i].Remaining() > 0) queue.emplace(tracks[i].nextTime, i);
  }
  while (!queue.empty()) {
    const size_t index = queue.top().second;
    queue.pop();
    if (song.Events.Count() >= TMidiEventList::kMaxEvents) throw EInvalidMidiFile();
    Track& track = tracks[index];
    TMidiEvent event = track.ReadEvent();
    if ((event.Message & 0xF0) == 0xB0 && ((event.Message >> 8) & 0xFF) == 111) {
      song.LoopTime = event.Time;
      // Every event in the list is at or before this one, so the first at LoopTime is found by search.
      int low = 0;
      int high = song.Events.Count();
      while (low < high) {
        const int mid = (low + high) / 2;
        if (song.Events.GetEvent(mid)->Time < song.LoopTime) {
          low = mid + 1;
        } else {
          high = mid;
        }
      }
      song.LoopIndex = low;
    }
    if (event.IsSysEx()) {
      event.SysExIndex = static_cast<int32_t>(song.SysExList.size());
      song.SysExList.push_back(event.Data);
    }
    song.Events.Add(std::move(event));
    if (track.Remaining() > 0) queue.emplace(track.nextTime, index);
  }
  if (song.Events.Count() == 0) throw EInvalidMidiFile();
  song.LastEventTime = song.Events.GetEvent(song.Events.Count() - 1)->Time;
}

}  // namespace

TMidiSong ReadMidiFile(std::span<const uint8_t> bytes) {
  TMidiSong song;
  size_t position = 0;
  auto take = [&](size_t count) {
    if (count > bytes.size() - position) throw EInvalidMidiFile();
    const uint8_t* p = bytes.data() + position;
    position += count;
    return p;
  };

  const uint8_t* header = take(8);
  if (std::memcmp(header, "MThd", 4) != 0 || BigEndian(header + 4, 4) != 6) throw EInvalidMidiFile();
  const uint8_t* fields = take(6);
  const uint32_t trackCount = BigEndian(fields + 2, 2);
  const uint32_t division = BigEndian(fields + 4, 2);
  // Timecode divisions (top bit set) and 0 give no tick length.
  if (division == 0 || (division & 0x8000)) throw EInvalidMidiFile();
  song.Division = static_cast<int>(division);

  // Each track needs at least its 8-byte chunk header: a count the bytes cannot hold is refused
  // before anything is allocated for it.
  if (uint64_t{trackCount} * 8 > bytes.size() - position) throw EInvalidMidiFile();
  std::vector<Track> tracks(trackCount);
  for (Track& track : tracks) {
    const uint8_t* chunk = take(8);
    if (std::memcmp(chunk, "MTrk", 4) != 0) throw EInvalidMidiFile();
    const uint32_t length = BigEndian(chunk + 4, 4);
    track.bytes = std::span<const uint8_t>(take(length), length);
    track.AddDelta();
  }

  song.SysExList.emplace_back(std::begin(kGmOn), std::end(kGmOn));
  try {
    Merge(tracks, song);
  } catch (const EInvalidMidiFile&) {
    song.Events.Clear();
    song.SysExList.clear();
    song.LastEventTime = song.LoopTime = song.LoopIndex = 0;
  }
  return song;
}

}  // namespace kestrel
