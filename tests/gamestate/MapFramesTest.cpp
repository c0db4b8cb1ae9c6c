// Frames of many characters walking at random on a looping map.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/Random.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/MapText.h"

namespace kestrel {
namespace {

using test::TMapFrameDriver;

// Every character's square after each frame of a run.
using TRun = std::vector<std::vector<std::pair<int32_t, int32_t>>>;

// 50 events walking at random (some jumping) on a 24 x 18 map looping both ways, walls here and there.
TRun RandomWalk(uint32_t seed, int32_t frames) {
  // The walls come from a generator of their own with a fixed seed, so two runs differ in their
  // walk and not in their map. Squares drawn twice simply stay walls, which makes 40 the upper
  // limit.
  TMapFrameDriver driver;
  std::vector<std::string> rows(18, std::string(24, '.'));
  SeededRandom layout(4242);
  for (int i = 0; i < 40; ++i) rows[static_cast<size_t>(layout.Random(18))][static_cast<size_t>(layout.Random(24))] = '#';
  TLcfMap& map = test::DrawMap(driver.Game, 1, rows, 24, 18, 3);
  for (int32_t id = 1; id <= 50; ++id) {
    TLcfEventItem& event = *map.Events.GetOrCreate(id);
    // The square repeats only after 72 ids (7 has no factor in common with 24, nor 5 with 18), so
    // ids 1 to 50 start apart. None starts on the party's (12, 9) either: x is 12 for ids 12 and
    // 36, whose y is 6 and 0.
    event.X = (id * 7) % 24;
    event.Y = (id * 5) % 18;
    map.UpperLayer.SetTile(event.X, event.Y, kFirstUpperTile);
  }
  driver.Game.Write();
  driver.Load();
  // Seeded before Enter, so that draws made on entering already follow the seed.
  driver.Fake.Seeded.Seed = seed;
  driver.Enter(1, 12, 9);
  TLcfgMap& live = driver.Map();
  for (int32_t id = 1; id <= 50; ++id) {
    TLcfgEventItem& event = *live.Events.Find(id);
    event.Speed = 1 + id % 6;
    test::GiveRoute(event, id % 5 == 0 ? "Rnd Jump Rnd End Rnd" : "Rnd Rnd TurnRnd Rnd", 5 + id % 4, true, true);
  }
  TRun run;
  for (int32_t frame = 0; frame < frames; ++frame) {
    driver.RunFrame();
    std::vector<std::pair<int32_t, int32_t>> squares;
    for (int32_t i = 0; i < live.CharacterCount(); ++i) {
      const TLcfgCharacter& a = *live.CharacterAt(i);
      squares.emplace_back(a.X(), a.Y());
      for (int32_t j = i + 1; j < live.CharacterCount(); ++j) {
        const TLcfgCharacter& b = *live.CharacterAt(j);
        // Sharing fails the test only when both characters block each other.
        if (a.X() == b.X() && a.Y() == b.Y()) {
          EXPECT_FALSE(a.IsBlockedBy(b, false) && b.IsBlockedBy(a, false))
              << "frame " << frame << ": characters " << i << " and " << j << " share a square";
        }
      }
    }
    run.push_back(std::move(squares));
  }
  return run;
}

TEST(MapFrames, FiftyRandomWalkersRunTheSameFromTheSameSeedAndNeverShareASquare) {
  const TRun first = RandomWalk(99, 300);
  const TRun second = RandomWalk(99, 300);
  ASSERT_EQ(first.size(), 300u);
  // Stops at the first frame that differs, since later ones would differ as a consequence.
  for (size_t frame = 0; frame < first.size(); ++frame) ASSERT_EQ(first[frame], second[frame]) << "frame " << frame;
  EXPECT_NE(first.front(), first.back()) << "they walked";
  EXPECT_NE(RandomWalk(100, 30), TRun(first.begin(), first.begin() + 30)) << "another seed, another walk";
}

}  // namespace
}  // namespace kestrel
