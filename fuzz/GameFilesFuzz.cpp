// Loads a whole database, map tree or map file from arbitrary bytes, asks its lookups about
// entries in and around what loaded, then checks that what loaded saves, loads again, and after one
// round saves the same bytes.
//
// Input: [kind][file bytes]; kind 0 database, 1 map tree, 2 map.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "database/DataBaseObj.h"
#include "database/DataFileHeader.h"
#include "database/LD_Map.h"
#include "database/LD_MapTree.h"
#include "tests/support/GameFolderWriter.h"

using namespace kestrel;

namespace {

// Lookup results are summed into this volatile so that the compiler can't drop calls whose values
// nothing else uses.
volatile int64_t sink;

void Require(bool condition) {
  if (!condition) std::abort();
}

// Both kinds of refusal become a plain false. Exceptions of other types pass through uncaught,
// which the fuzzer counts as a crash.
template <class Load>
bool TryLoad(std::span<const uint8_t> bytes, Load&& load) {
  TSpanStream stream(bytes);
  try {
    load(stream);
    return true;
  } catch (const EReadError&) {
    return false;
  } catch (const Exception&) {  // a lookup's message (a map tree order naming no entry)
    return false;
  }
}

void CheckDatabase(std::span<const uint8_t> bytes) {
  TLcfDataBase first, second, third;
  if (!TryLoad(bytes, [&](TStream& s) { first.LoadFromStream(s); })) return;
  // The input may hold the same data in another form, so its bytes are not compared with this
  // first save. Only the save of the second object must be reproduced by the third.
  const std::vector<uint8_t> once = test::DatabaseBytes(first);
  Require(TryLoad(once, [&](TStream& s) { second.LoadFromStream(s); }));
  const std::vector<uint8_t> twice = test::DatabaseBytes(second);
  Require(TryLoad(twice, [&](TStream& s) { third.LoadFromStream(s); }));
  // If the second save wrote a count of 7, third holds 7 and would write 8. Starting it from 6
  // makes it write 7 again, so the bytes can match.
  third.LcfSystem.SaveCount -= 1;  // every save counts one more
  Require(test::DatabaseBytes(third) == twice);
}

void CheckMapTree(std::span<const uint8_t> bytes) {
  TLcfMapTree first, second;
  if (!TryLoad(bytes, [&](TStream& s) { first.LoadTreeFromStream(s); })) return;
  int64_t s = 0;
  for (int32_t i = 0; i < first.Count(); ++i) {
    int32_t steps = 0;
    // With 4 entries, a chain of parents without a loop visits at most 4. A fifth visit means an
    // entry came up twice: the callback then returns true to end the walk, and the check below
    // aborts.
    first.FindUp(first.Items(i)->ID, [&](const TLcfMapTreeItem& entry) {
      s += entry.ParentId;
      return ++steps > first.Count();
    });
    Require(steps <= first.Count());
  }
  for (int32_t type = -1; type <= 4; ++type) {
    s += first.StartPosition.GetMapID(type) + first.StartPosition.GetX(type) + first.StartPosition.GetY(type);
  }
  sink = s;
  const std::vector<uint8_t> once = test::MapTreeBytes(first);
  Require(TryLoad(once, [&](TStream& s) { second.LoadTreeFromStream(s); }));
  const std::vector<uint8_t> twice = test::MapTreeBytes(second);
  TLcfMapTree third;
  Require(TryLoad(twice, [&](TStream& s) { third.LoadTreeFromStream(s); }));
  Require(test::MapTreeBytes(third) == twice);
}

void CheckMap(std::span<const uint8_t> bytes) {
  // The header is read inside TryLoad too, so an exception from it counts as a failed load and not
  // as a crash.
  const auto load = [](std::span<const uint8_t> file, TLcfMap& map) {
    return TryLoad(file, [&](TStream& s) {
      ReadDataFileHeader(s, kMapUnitHeader);
      map.LoadFromStream(s);
    });
  };
  TLcfMap first, second, third;
  if (!load(bytes, first)) return;
  Require(first.Width >= 1 && first.Width <= kMaxMapSize && first.Height >= 1 && first.Height <= kMaxMapSize);
  // Each layer must hold exactly one tile per cell of the map, so 20 by 15 needs 300 tiles in
  // both.
  for (const TLcfMapLayer* layer : {&first.LowerLayer, &first.UpperLayer}) {
    Require(layer->Width == first.Width && layer->Height == first.Height);
    Require(layer->Tiles.size() == static_cast<size_t>(first.Width) * static_cast<size_t>(first.Height));
  }
  first.SetScrollType(first.ScrollType);
  int64_t s = 0;
  // A height of 15 asks for rows -16, -15, -1, 0, 14, 15 and 30, which covers both edges and a
  // whole map beyond them. The columns follow the same pattern.
  for (int32_t y : {-first.Height - 1, -first.Height, -1, 0, first.Height - 1, first.Height, 2 * first.Height}) {
    for (int32_t x : {-first.Width - 1, -first.Width, -1, 0, first.Width - 1, first.Width, 2 * first.Width}) {
      s += first.LowerLayer.GetTile(x, y) + first.UpperLayer.GetTile(x, y);
    }
  }
  for (int32_t i = -1; i <= 18; ++i) s += first.GetGeneratorTile(i);
  sink = s;
  const std::vector<uint8_t> once = test::MapBytes(first);
  Require(load(once, second));
  const std::vector<uint8_t> twice = test::MapBytes(second);
  Require(load(twice, third));
  Require(test::MapBytes(third) == twice);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One byte is enough: it picks the kind and leaves an empty file, which the loaders must cope
  // with as well.
  if (size < 1) return 0;
  const std::span<const uint8_t> file(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      CheckDatabase(file);
      break;
    case 1:
      CheckMapTree(file);
      break;
    case 2:
      CheckMap(file);
      break;
  }
  return 0;
}
