/*
 * Converts a move route between its stored blob and a list of commands. Loading reads the blob and
 * then decodes it; saving encodes the commands and then writes the blob. In between, the command
 * list is what counts: edits to it leave Blob and BlobLength stale until Encode runs. Decode and
 * Encode must handle the same codes with the same operands in the same order.
 */
#include "database/LD_MoveRoute.h"

#include <algorithm>

#include "database/ByteCodec.h"

namespace kestrel {

const TCatalogFields& TLcfMoveRoute::Fields() const {
  static const TCatalogFields fields{
      field::Int<&TLcfMoveRoute::BlobLength>(11, 0),
      field::Block<&TLcfMoveRoute::Blob, &TLcfMoveRoute::BlobLength>(12),
      field::Byte<&TLcfMoveRoute::Repeat>(21, 1),
      field::Byte<&TLcfMoveRoute::Skippable>(22, 0),
  };
  return fields;
}

void TLcfMoveRoute::Initialize() {
  TCatalogBaseItem::Initialize();
  // The commands are not in the field table, so the base step does not reach them.
  commands_.clear();
}

void TLcfMoveRoute::LoadFromStream(TStream& stream) {
  TCatalogBaseItem::LoadFromStream(stream);
  Decode();
}

void TLcfMoveRoute::SaveToStream(TStream& stream) const {
  Encode();
  TCatalogBaseItem::SaveToStream(stream);
}

void TLcfMoveRoute::Decode() {
  // The negative case is removed before the cast, which would turn it into a huge size. A
  // BlobLength of 10 with 6 bytes held gives 6, and -1 gives 0.
  const size_t length = std::min(static_cast<size_t>(std::max(BlobLength, 0)), Blob.size());
  TByteReader reader(std::span<const uint8_t>(Blob.data(), length));
  try {
    while (!reader.AtEnd()) {
      TLcfMoveRouteItem& command = commands_.emplace_back();
      command.Code = reader.ReadVarInt();
      // The values 32, 5, 3 give two commands: code 32 with switch 5, then code 3 alone. Nothing
      // marks where a command ends, so a missed operand would be read as the next code.
      switch (command.Code) {
        case kSwitchOn:
        case kSwitchOff:
          command.SwitchID = reader.ReadVarInt();
          break;
        case kChangeSprite:
          reader.ReadLenString(command.SpriteName);
          command.SpriteIndex = reader.ReadVarInt();
          break;
        case kPlaySound:
          reader.ReadLenString(command.SoundName);
          command.Volume = reader.ReadVarInt();
          command.Tempo = reader.ReadVarInt();
          command.Balance = reader.ReadVarInt();
          break;
        default:
          break;
      }
    }
  } catch (...) {
    // Drops the half-read command and also those that were in the list before the call.
    commands_.clear();
    throw;
  }
}

void TLcfMoveRoute::Encode() const {
  Blob.clear();
  for (const TLcfMoveRouteItem& command : commands_) {
    AppendVarInt(Blob, static_cast<uint32_t>(command.Code));
    switch (command.Code) {
      case kSwitchOn:
      case kSwitchOff:
        AppendVarInt(Blob, static_cast<uint32_t>(command.SwitchID));
        break;
      case kChangeSprite:
        AppendLenString(Blob, command.SpriteName);
        AppendVarInt(Blob, static_cast<uint32_t>(command.SpriteIndex));
        break;
      case kPlaySound:
        AppendLenString(Blob, command.SoundName);
        AppendVarInt(Blob, static_cast<uint32_t>(command.Volume));
        AppendVarInt(Blob, static_cast<uint32_t>(command.Tempo));
        AppendVarInt(Blob, static_cast<uint32_t>(command.Balance));
        break;
      default:
        break;
    }
  }
  BlobLength = static_cast<int32_t>(Blob.size());
}

void TLcfMoveRoute::SetData(const uint8_t* bytes, size_t length) {
  // Needed because Decode appends.
  commands_.clear();
  Blob.assign(bytes, bytes + length);
  BlobLength = static_cast<int32_t>(std::min<size_t>(length, INT32_MAX));
  Decode();
}

bool TLcfMoveRoute::Equals(const TLcfMoveRoute& other) const {
  // Compares codes only, unlike the item's own operator==: switching on switch 5 equals switching
  // on switch 9. Passing both ends makes lists of different length unequal.
  return std::equal(commands_.begin(), commands_.end(), other.commands_.begin(), other.commands_.end(),
                    [](const TLcfMoveRouteItem& a, const TLcfMoveRouteItem& b) { return a.Code == b.Code; });
}

}  // namespace kestrel
