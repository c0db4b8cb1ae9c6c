#pragma once
// The 16 sound-effect slots and the rules that pick them, shared by the game's facade and the
// sound library's.
#include <array>
#include <string>

#include "sound/WavePlayer.h"

namespace kestrel {

// The name made absolute against the current folder: slots are identified by it.
std::string ExpandFileName(const std::string& fileName);

// Runs a facade operation; any failure becomes false.
template <typename F>
bool SoundGuard(F&& operation) {
  try {
    return operation();
  } catch (...) {
    return false;
  }
}

// The slots are the wave player's buffers 0..15. Operations that take a file name expand it,
// and answer false instead of raising.
class TSoundSlots {
public:
  static constexpr int kSlots = 16;

  // The player whose buffers are the slots (it is given 16), or none. Every reservation belongs to
  // the buffers of the player it was made on, so a change of player clears them.
  void Attach(TWavePlayer* player);

  // The first slot holding fullName (exact comparison), or -1; -1 without a player.
  int FindSound(const std::string& fullName) const;
  // The same among the reserved slots.
  int FindReservedSound(const std::string& fullName) const;
  // The first slot neither reserved nor playing; when there is none, the slot after the last one
  // chosen, reserved or not. -1 without a player.
  int GetFreeSlot();

  // Plays the slot holding the file, or loads it into a free slot first. False without a slot.
  bool PlaySoundEx(const std::string& fileName, int volume, int speed, int panpot);
  // True also without a player.
  bool StopSound();
  // Loads the file into a free slot without playing it. False without a slot.
  bool CacheSound(const std::string& fileName);
  // Loads the file into a free slot kept for it; a file already reserved keeps its one slot.
  // True also without a slot.
  bool ReserveSound(const std::string& fileName);
  // The reserved slot holding the file loses its mark; the file stays loaded. True.
  bool CancelSound(const std::string& fileName);

  bool Reserved(int slot) const { return slot >= 0 && slot < kSlots && reserved_[static_cast<size_t>(slot)]; }
  int LastSlot() const { return lastSlot_; }

private:
  void Load(int slot, const std::string& fullName);

  TWavePlayer* player_ = nullptr;
  std::array<bool, kSlots> reserved_{};
  int lastSlot_ = 0;
};

}  // namespace kestrel
