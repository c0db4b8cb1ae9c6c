#include <gtest/gtest.h>

#include "database/LD_MoveRoute.h"
#include "database/StreamUtils.h"
#include "tests/database/RecordTestUtil.h"

namespace kestrel {
namespace {

using test::Hex;
using test::HexBytes;
using test::LoadHex;
using test::SavedHex;
using test::ToHex;

// Written by hand: move (0); switch 5 on; sprite "" index 3; sound "Cat" 80/100/50; switch 300
// off; move (11).
const char* const kBlob = "00 20 05 22 00 03 23 03 43 61 74 50 64 32 21 82 2C 0B";
const std::string kRoute = std::string("0B 01 12 0C 12 ") + kBlob + " 15 01 00 16 01 01 00";

TLcfMoveRouteItem Command(int32_t code) {
  TLcfMoveRouteItem item;
  item.Code = code;
  return item;
}

void FillHandRoute(TLcfMoveRoute& route) {
  route.Add(Command(0));
  TLcfMoveRouteItem on = Command(32);
  on.SwitchID = 5;
  route.Add(on);
  TLcfMoveRouteItem sprite = Command(34);
  sprite.SpriteIndex = 3;
  route.Add(sprite);
  TLcfMoveRouteItem sound = Command(35);
  sound.SoundName = "Cat";
  sound.Volume = 80;
  sound.Tempo = 100;
  sound.Balance = 50;
  route.Add(sound);
  TLcfMoveRouteItem off = Command(33);
  off.SwitchID = 300;
  route.Add(off);
  route.Add(Command(11));
  route.Repeat = 0;
  route.Skippable = 1;
}

void SetHex(TLcfMoveRoute& route, const std::string& hex) {
  const auto bytes = HexBytes(hex);
  route.SetData(bytes.data(), bytes.size());
}

TEST(MoveRoute, NewRouteIsEmptyAndRepeats) {
  TLcfMoveRoute route;
  EXPECT_EQ(route.Count(), 0);
  EXPECT_EQ(route.Commands(0), nullptr);
  EXPECT_EQ(route.BlobLength, 0);
  EXPECT_EQ(route.Repeat, 1);
  EXPECT_EQ(route.Skippable, 0);
  // The blob chunk is always written, the length only when not 0.
  EXPECT_EQ(SavedHex(route), "0C 00 00");
}

TEST(MoveRoute, HandWrittenRouteEncodesAndDecodes) {
  TLcfMoveRoute hand;
  FillHandRoute(hand);
  EXPECT_EQ(SavedHex(hand), Hex(kRoute));

  TLcfMoveRoute route;
  LoadHex(route, kRoute);
  ASSERT_EQ(route.Count(), 6);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(*route.Commands(i), *hand.Commands(i)) << i;
  EXPECT_EQ(route.Repeat, 0);
  EXPECT_EQ(route.Skippable, 1);
  EXPECT_EQ(route.Commands(-1), nullptr);
  EXPECT_EQ(route.Commands(6), nullptr);
  EXPECT_EQ(SavedHex(route), Hex(kRoute));
}

TEST(MoveRoute, OperandsBelongOnlyToTheirCodes) {
  // A sprite change with an empty name is 22 00 and the index.
  TLcfMoveRoute route;
  TLcfMoveRouteItem sprite = Command(34);
  sprite.SpriteIndex = 7;
  sprite.SwitchID = 9;  // not an operand of code 34: not written
  route.Add(sprite);
  TLcfMoveRouteItem move = Command(1);
  move.SoundName = "x";  // nor of code 1
  route.Add(move);
  route.Encode();
  EXPECT_EQ(ToHex(route.Blob), "22 00 07 01");
  EXPECT_EQ(route.BlobLength, 4);
}

TEST(MoveRoute, LoadOrSetDataOfACutCommandFails) {
  const char* cases[] = {
      "20",                    // switch without its ID
      "21 85",                 // ID cut inside its varint
      "22 05 41",              // sprite name longer than the bytes left
      "22 00",                 // sprite without index
      "22 8F FF FF FF 7F 00",  // negative name length
      "23 01 41 50 64",        // sound without balance
      "0B 0C 23",              // whole commands, then a cut one
  };
  for (const char* hex : cases) {
    TLcfMoveRoute route;
    route.Add(Command(5));
    const auto bytes = HexBytes(hex);
    EXPECT_THROW(route.SetData(bytes.data(), bytes.size()), EReadError) << hex;
    EXPECT_EQ(route.Count(), 0) << hex;

    TMemoryStream s;
    WriteVarInt(s, 11, false);
    WriteVarInt(s, 1, false);
    WriteVarInt(s, static_cast<uint32_t>(bytes.size()), true);
    WriteVarInt(s, 12, false);
    WriteVarInt(s, static_cast<uint32_t>(bytes.size()), false);
    s.Write(bytes.data(), bytes.size());
    WriteVarInt(s, 0, false);
    s.SetPosition(0);
    EXPECT_THROW(route.LoadFromStream(s), EReadError) << hex;
    EXPECT_EQ(route.Count(), 0) << hex;
  }
}

TEST(MoveRoute, DecodingTakesNoMoreThanTheBlobHolds) {
  const struct {
    const char* hex;
    std::vector<int32_t> codes;
  } cases[] = {
      {"0B 01 09 00", {}},                     // a length without its blob
      {"0B 01 09 0C 02 01 02 00", {1, 2}},     // a length beyond the blob
      {"0B 01 01 0C 02 01 02 00", {1}},        // a length below the blob: only that much
      {"0C 02 01 02 00", {}},                  // a blob without its length
  };
  for (const auto& c : cases) {
    TLcfMoveRoute route;
    LoadHex(route, c.hex);
    std::vector<int32_t> codes;
    for (int32_t i = 0; i < route.Count(); ++i) codes.push_back(route.Commands(i)->Code);
    EXPECT_EQ(codes, c.codes) << c.hex;
  }
}

TEST(MoveRoute, SetDataReplacesTheCommandsAndKeepsTheFlags) {
  TLcfMoveRoute route;
  FillHandRoute(route);
  SetHex(route, "02 20 08");
  ASSERT_EQ(route.Count(), 2);
  EXPECT_EQ(route.Commands(1)->SwitchID, 8);
  EXPECT_EQ(route.BlobLength, 3);
  EXPECT_EQ(route.Repeat, 0);
  EXPECT_EQ(route.Skippable, 1);
  SetHex(route, "");
  EXPECT_EQ(route.Count(), 0);
  route.SetData(nullptr, 0);
  EXPECT_EQ(route.Count(), 0);

  // Non-minimal varints read as their value and are written back minimally.
  SetHex(route, "80 20 80 05");
  EXPECT_EQ(route.Commands(0)->SwitchID, 5);
  route.Encode();
  EXPECT_EQ(ToHex(route.Blob), "20 05");
}

TEST(MoveRoute, EqualsComparesCodesInOrderOnly) {
  TLcfMoveRoute a;
  SetHex(a, "20 05 22 01 41 02 0B");
  const struct {
    const char* hex;
    bool equal;
  } cases[] = {
      {"20 05 22 01 41 02 0B", true},
      {"20 63 22 02 42 43 09 0B", true},  // other operands
      {"21 05 22 01 41 02 0B", false},    // switch off instead of on
      {"22 01 41 02 20 05 0B", false},    // same codes, other order
      {"20 05 22 01 41 02", false},       // one command fewer
      {"20 05 22 01 41 02 0B 0B", false}, // one more
      {"", false},
  };
  for (const auto& c : cases) {
    TLcfMoveRoute b;
    SetHex(b, c.hex);
    b.Repeat = 0;  // flags are not compared
    b.Skippable = 1;
    EXPECT_EQ(a.Equals(b), c.equal) << c.hex;
    EXPECT_EQ(b.Equals(a), c.equal) << c.hex;
  }
  TLcfMoveRoute empty1, empty2;
  EXPECT_TRUE(empty1.Equals(empty2));
}

TEST(MoveRoute, AssignCopiesCommandsAndFlags) {
  TLcfMoveRoute source;
  FillHandRoute(source);
  TLcfMoveRoute copy;
  copy.Assign(source);
  ASSERT_EQ(copy.Count(), 6);
  EXPECT_EQ(*copy.Commands(3), *source.Commands(3));
  EXPECT_EQ(copy.Repeat, 0);
  EXPECT_EQ(copy.Skippable, 1);
}

}  // namespace
}  // namespace kestrel
