/*
 * Maps sound files to the wave player's buffers and decides which buffer a new file may replace. A
 * request expands its name, may look for a slot already holding it, and otherwise takes one from
 * GetFreeSlot and fills it through Load. A load that throws becomes false in SoundGuard. The
 * player is borrowed, so Attach must be given nullptr before that player is destroyed.
 */
#include "sound/SoundSlots.h"

#include <filesystem>

namespace kestrel {

// Normalising lets different spellings meet: in the folder /game, "se/../hit.wav" and "hit.wav"
// both give /game/hit.wav. When the path cannot be made absolute, the name is kept as given.
std::string ExpandFileName(const std::string& fileName) {
  std::error_code error;
  const auto full = std::filesystem::absolute(std::filesystem::path(fileName), error);
  return error ? fileName : full.lexically_normal().string();
}

// Attaching the same player again keeps the reservations and the loaded sounds.
void TSoundSlots::Attach(TWavePlayer* player) {
  if (player != player_) reserved_.fill(false);
  player_ = player;
  if (player_) player_->SetBufferCount(kSlots);
}

int TSoundSlots::FindSound(const std::string& fullName) const {
  if (!player_) return -1;
  for (int slot = 0; slot < kSlots; ++slot) {
    const TWaveBuffer* buffer = player_->GetBuffer(slot);
    if (buffer && buffer->FileName() == fullName) return slot;
  }
  return -1;
}

int TSoundSlots::FindReservedSound(const std::string& fullName) const {
  if (!player_) return -1;
  for (int slot = 0; slot < kSlots; ++slot) {
    const TWaveBuffer* buffer = player_->GetBuffer(slot);
    if (reserved_[static_cast<size_t>(slot)] && buffer && buffer->FileName() == fullName) return slot;
  }
  return -1;
}

// A loaded but silent slot counts as free. The choice is remembered even if the caller loads
// nothing; with lastSlot_ at 15 and no slot free, the next choice is 0.
int TSoundSlots::GetFreeSlot() {
  if (!player_) return -1;
  for (int slot = 0; slot < kSlots; ++slot) {
    TWaveBuffer* buffer = player_->GetBuffer(slot);
    if (!reserved_[static_cast<size_t>(slot)] && buffer && !buffer->IsPlaying()) {
      lastSlot_ = slot;
      return slot;
    }
  }
  // Every slot is taken: overwrite the oldest choice in turn, reserved or not.
  lastSlot_ = (lastSlot_ + 1) % kSlots;
  return lastSlot_;
}

// The slot must come from GetFreeSlot, because player_ is not checked here.
void TSoundSlots::Load(int slot, const std::string& fullName) {
  // The reservation was for the file this load replaces, also when the load fails.
  reserved_[static_cast<size_t>(slot)] = false;
  player_->GetBuffer(slot)->LoadFromFile(fullName);
}

bool TSoundSlots::PlaySoundEx(const std::string& fileName, int volume, int speed, int panpot) {
  return SoundGuard([&] {
    const std::string full = ExpandFileName(fileName);
    int slot = FindSound(full);
    if (slot < 0) {
      slot = GetFreeSlot();
      if (slot < 0) return false;
      Load(slot, full);
    }
    // A file already loaded starts on its buffer's next voice, so quick repeats overlap.
    player_->GetBuffer(slot)->Play(volume, speed, panpot, false);
    return true;
  });
}

bool TSoundSlots::StopSound() {
  return SoundGuard([&] {
    if (!player_) return true;
    for (int slot = 0; slot < kSlots; ++slot) player_->GetBuffer(slot)->Stop();
    return true;
  });
}

bool TSoundSlots::CacheSound(const std::string& fileName) {
  return SoundGuard([&] {
    const std::string full = ExpandFileName(fileName);
    const int slot = GetFreeSlot();
    if (slot < 0) return false;
    Load(slot, full);
    return true;
  });
}

bool TSoundSlots::ReserveSound(const std::string& fileName) {
  return SoundGuard([&] {
    const std::string full = ExpandFileName(fileName);
    // Reserving the same file again (as every game reset does) must not take another slot each time.
    if (FindReservedSound(full) >= 0) return true;
    const int slot = GetFreeSlot();
    if (slot >= 0) {
      Load(slot, full);
      // Marked after Load, which clears the mark; a load that throws leaves the slot unreserved.
      reserved_[static_cast<size_t>(slot)] = true;
    }
    return true;
  });
}

bool TSoundSlots::CancelSound(const std::string& fileName) {
  return SoundGuard([&] {
    const int slot = FindReservedSound(ExpandFileName(fileName));
    if (slot >= 0) reserved_[static_cast<size_t>(slot)] = false;
    return true;
  });
}

}  // namespace kestrel
