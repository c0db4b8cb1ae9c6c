/*
 * Drives timers from a virtual clock, so due times are exact: Advance moves time, and callbacks
 * run only inside RunPending.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/WindowTimers.h"

namespace kestrel {
namespace {

TEST(QueuedWindowTimers, RunsDueTimersOncePerPassAndPostedCalls) {
  VirtualClock clock;
  QueuedWindowTimers timers(clock);
  int fast = 0, slow = 0, posted = 0;
  const int fastId = timers.SetTimer(50, [&] { ++fast; });
  timers.SetTimer(120, [&] { ++slow; });
  // Joining first guarantees that the call posted from the other thread is queued before the pass.
  std::thread([&] { timers.Post([&] { ++posted; }); }).join();

  EXPECT_TRUE(timers.RunPending());  // only the posted call
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(fast, 0);
  EXPECT_EQ(timers.MsUntilNextTimer(), 50);

  clock.Advance(130);
  EXPECT_TRUE(timers.RunPending());  // a late window timer fires once, not once per missed period
  EXPECT_EQ(fast, 1);
  EXPECT_EQ(slow, 1);
  EXPECT_FALSE(timers.RunPending());

  timers.KillTimer(fastId);
  // The clock now stands at 330, past the slow timer's second period.
  clock.Advance(200);
  timers.RunPending();
  EXPECT_EQ(fast, 1);
  EXPECT_EQ(slow, 2);
}

TEST(QueuedWindowTimers, CallbackMayKillTimers) {
  VirtualClock clock;
  QueuedWindowTimers timers(clock);
  int a = 0, b = 0;
  int idB = 0;
  // The callback captures idB by reference, as its value is set only afterwards. Both timers are
  // due at 10, and killing b must stop it within the same pass.
  const int idA = timers.SetTimer(10, [&] {
    ++a;
    timers.KillTimer(idB);
  });
  idB = timers.SetTimer(10, [&] { ++b; });
  clock.Advance(10);
  timers.RunPending();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  timers.KillTimer(idA);
  EXPECT_EQ(timers.MsUntilNextTimer(), -1);
}

}  // namespace
}  // namespace kestrel
