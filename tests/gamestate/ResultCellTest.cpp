/*
 * Checks that a result cell stores one byte in a buffer it shares but does not keep alive, and
 * that it answers -1 while its byte is not there.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gamestate/ResultCell.h"

namespace kestrel {
namespace {

TEST(ResultCell, WritesTheLowByteAndGrowsTheBufferWithUnsetBytes) {
  auto buffer = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{7});
  const TResultCell cell(buffer, 3);
  EXPECT_EQ(cell.Read(), -1);
  cell.Write(0x1234);
  EXPECT_EQ(*buffer, (std::vector<uint8_t>{7, 255, 255, 0x34}));
  EXPECT_EQ(cell.Read(), 0x34);
  cell.Write(-1);
  // The -1 is stored as 255 and read back as 255, so it cannot be mistaken for the -1 of a byte
  // not there yet.
  EXPECT_EQ(cell.Read(), 255);
  // Another cell of the same buffer leaves this one alone.
  TResultCell(buffer, 0).Write(4);
  EXPECT_EQ(*buffer, (std::vector<uint8_t>{4, 255, 255, 255}));
}

TEST(ResultCell, AnEmptyCellOrOneWhoseOwnerIsGoneDoesNothing) {
  const TResultCell empty;
  empty.Write(3);
  EXPECT_EQ(empty.Read(), -1);

  auto buffer = std::make_shared<std::vector<uint8_t>>();
  const TResultCell negative(buffer, -2);
  negative.Write(3);
  EXPECT_TRUE(buffer->empty());
  EXPECT_EQ(negative.Read(), -1);

  TResultCell cell(buffer, 1);
  // This drops the last owner. A cell that kept the buffer alive would read 9 below.
  buffer.reset();
  cell.Write(9);
  EXPECT_EQ(cell.Read(), -1);
}

}  // namespace
}  // namespace kestrel
