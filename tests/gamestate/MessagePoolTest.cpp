/*
 * Checks the queue of message lines and the two functions that move lines from it into a message
 * box, as a page or as a banner. A recording box stands in for the window and keeps the calls and
 * lines it receives. Each case compares three things: what the box shows, what stays in the pool
 * and which calls were made.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamestate/MessagePool.h"
#include "gamestate/SceneHooks.h"

namespace kestrel {
namespace {

// A message box that records what it is told.
class RecordingBox : public TNoMessageWindow {
public:
  // Setting up starts with an empty box, so Lines holds what was added since the last set-up.
  void SetupMessage() override {
    Calls.push_back("message");
    Lines.clear();
  }
  void SetupBanner() override {
    Calls.push_back("banner");
    Lines.clear();
  }
  void AddLine(std::string_view text) override { Lines.emplace_back(text); }
  int32_t LineCount() const override { return static_cast<int32_t>(Lines.size()); }
  void Close() override { Calls.push_back("close"); }

  std::vector<std::string> Calls;
  std::vector<std::string> Lines;
};

// Pop gives an empty string for an empty pool as well as for a stored empty line, so Count is what
// tells them apart.
TEST(MessagePool, FirstInFirstOut) {
  TLcfMessagePool pool;
  EXPECT_EQ(pool.Pop(), "");
  pool.Add("one");
  pool.Add("");
  pool.Add("three");
  EXPECT_EQ(pool.Count(), 3);
  EXPECT_EQ(pool.Pop(), "one");
  EXPECT_EQ(pool.Pop(), "");
  EXPECT_EQ(pool.Count(), 1);
  pool.Clear();
  EXPECT_EQ(pool.Count(), 0);
}

TEST(MessagePool, PagesAndBannersTakeTheirLinesFromThePool) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* what;
    bool banner;
    Lines pool;
    Lines shown;
    Lines left;
  };
  // In the third case the two leading empty lines are dropped, "a" and "b" are shown, and the next
  // empty line ends the page and is used up, leaving "c". A banner stops right after its line, so
  // an empty line behind it stays in the pool.
  const Case cases[] = {
      {"four lines make a page", false, {"a", "b", "c", "d", "e"}, {"a", "b", "c", "d"}, {"e"}},
      {"an empty line ends the page", false, {"a", "", "b"}, {"a"}, {"b"}},
      {"an empty line on an empty box is dropped", false, {"", "", "a", "b", "", "c"}, {"a", "b"}, {"c"}},
      {"a page ends with the pool", false, {"a", "b"}, {"a", "b"}, {}},
      {"nothing but empty lines", false, {"", ""}, {}, {}},
      {"a banner holds one line", true, {"a", "b"}, {"a"}, {"b"}},
      {"a banner drops empty lines until one arrives", true, {"", "", "a", "", "b"}, {"a"}, {"", "b"}},
      {"a banner of nothing", true, {""}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TLcfMessagePool pool;
    for (const std::string& line : c.pool) pool.Add(line);
    RecordingBox box;
    const bool shown = c.banner ? ShowPoolBanner(pool, box) : ShowPoolPage(pool, box);
    EXPECT_EQ(shown, !c.shown.empty());
    EXPECT_EQ(box.Lines, c.shown);
    Lines left;
    while (pool.Count() > 0) left.push_back(pool.Pop());
    EXPECT_EQ(left, c.left);
    // The box is set up before any line is known, so a pool with nothing to show must close it
    // again.
    Lines calls{c.banner ? "banner" : "message"};
    if (c.shown.empty()) calls.emplace_back("close");
    EXPECT_EQ(box.Calls, calls);
  }
}

}  // namespace
}  // namespace kestrel
