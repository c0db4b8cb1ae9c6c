/*
 * Checks periodic timers on a virtual clock, whose callbacks run inside Advance, and on the system
 * clock, where they run on another thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/Clock.h"

namespace kestrel {
namespace {

TEST(VirtualClock, TimersTickInDeadlineOrderDuringAdvance) {
  VirtualClock clock(1000);
  std::vector<std::pair<char, int64_t>> ticks;
  auto a = clock.CreateTimer();
  auto b = clock.CreateTimer();
  a->Start(10, [&] { ticks.emplace_back('a', clock.NowMs()); });
  b->Start(25, [&] { ticks.emplace_back('b', clock.NowMs()); });
  clock.Advance(50);
  // At 1050 both timers are due, and the one started first ticks first.
  const std::vector<std::pair<char, int64_t>> expected = {
      {'a', 1010}, {'a', 1020}, {'b', 1025}, {'a', 1030}, {'a', 1040}, {'a', 1050}, {'b', 1050}};
  EXPECT_EQ(ticks, expected);
  EXPECT_EQ(clock.NowMs(), 1050);
  a->Stop();
  ticks.clear();
  clock.Advance(25);
  // Only b is left, due at 1075. A running a would have added ticks at 1060 and 1070.
  EXPECT_EQ(ticks.size(), 1u);
}

TEST(VirtualClock, TimerMayStopItselfAndOutliveTheClock) {
  std::unique_ptr<PeriodicTimer> timer;
  int count = 0;
  {
    VirtualClock clock;
    timer = clock.CreateTimer();
    timer->Start(1, [&] {
      // Stopping from inside the callback must end the ticks although Advance has 97 ms left.
      if (++count == 3) timer->Stop();
    });
    clock.Advance(100);
  }
  EXPECT_EQ(count, 3);
  timer.reset();
}

TEST(SystemClock, TimerRunsOnItsThreadAndStopJoins) {
  SystemClock clock;
  std::atomic<int> count = 0;
  auto timer = clock.CreateTimer();
  timer->Start(1, [&] { ++count; });
  while (count < 5) clock.SleepMs(1);
  timer->Stop();
  const int stopped = count;
  clock.SleepMs(5);
  EXPECT_EQ(count, stopped);
  EXPECT_FALSE(timer->Running());
}

}  // namespace
}  // namespace kestrel
