#pragma once
// Move routes: lists of movement commands, stored as a blob with a length chunk.
//
// Blob, per command: [varint Code], then by code: 32, 33 [varint SwitchID]; 34 [length string
// SpriteName][varint SpriteIndex]; 35 [length string SoundName][varint Volume][varint Tempo]
// [varint Balance]; any other code nothing.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "database/Catalog.h"

namespace kestrel {

class TLcfMoveRouteItem {
public:
  int32_t Code = 0;
  int32_t SwitchID = 0;     // codes 32 (switch on) and 33 (switch off)
  std::string SpriteName;   // code 34 (change sprite)
  int32_t SpriteIndex = 0;
  std::string SoundName;    // code 35 (play sound)
  int32_t Volume = 0;
  int32_t Tempo = 0;
  int32_t Balance = 0;

  bool operator==(const TLcfMoveRouteItem&) const = default;
};

class TLcfMoveRoute : public TCatalogBaseItem {
public:
  static constexpr int32_t kSwitchOn = 32;
  static constexpr int32_t kSwitchOff = 33;
  static constexpr int32_t kChangeSprite = 34;
  static constexpr int32_t kPlaySound = 35;

  TLcfMoveRoute() { Initialize(); }
  const TCatalogFields& Fields() const override;
  // The table's fields and no commands.
  void Initialize() override;
  // Loads the chunk list, then decodes the blob.
  void LoadFromStream(TStream& stream) override;
  // Encodes the commands, then writes the chunk list.
  void SaveToStream(TStream& stream) const override;

  int32_t Count() const { return static_cast<int32_t>(commands_.size()); }
  // Command at a 0-based index; nullptr outside 0..Count-1.
  const TLcfMoveRouteItem* Commands(int32_t index) const {
    return index >= 0 && index < Count() ? &commands_[static_cast<size_t>(index)] : nullptr;
  }
  TLcfMoveRouteItem* Commands(int32_t index) {
    return index >= 0 && index < Count() ? &commands_[static_cast<size_t>(index)] : nullptr;
  }
  void Add(TLcfMoveRouteItem command) { commands_.push_back(std::move(command)); }

  // Appends the commands of the blob's first BlobLength bytes (never more than it holds). A blob
  // that ends inside a command raises EReadError and leaves no command.
  void Decode();
  // The commands into a fresh blob; BlobLength := its size.
  void Encode() const;
  // Replaces the commands by those of a copy of bytes (repeat and skip flags are kept).
  void SetData(const uint8_t* bytes, size_t length);
  // Same number of commands with the same codes in order; operands and flags are not compared.
  bool Equals(const TLcfMoveRoute& other) const;

  mutable int32_t BlobLength = 0;       // 11
  mutable std::vector<uint8_t> Blob;    // 12
  uint8_t Repeat = 0;                   // 21: start again at the end
  uint8_t Skippable = 0;                // 22: skip moves that are blocked

private:
  std::vector<TLcfMoveRouteItem> commands_;
};

}  // namespace kestrel
