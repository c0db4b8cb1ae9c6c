/*
 * Moves waiting text lines from the pool into a message window, one page or one banner per call,
 * and closes the window when it received nothing.
 */
#include "gamestate/MessagePool.h"

#include "gamestate/SceneHooks.h"

namespace kestrel {

std::string TLcfMessagePool::Pop() {
  if (lines_.empty()) return {};
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

namespace {

constexpr int32_t kPageLines = 4;

bool Shown(IMessageWindow& window) {
  if (window.LineCount() > 0) return true;
  window.Close();
  return false;
}

}  // namespace

bool ShowPoolPage(TLcfMessagePool& pool, IMessageWindow& window) {
  window.SetupMessage();
  while (pool.Count() > 0 && window.LineCount() < kPageLines) {
    // Taking the line out first uses up the empty line that ends a page: with "a", "", "b" the
    // first call shows a and the next begins at b.
    const std::string line = pool.Pop();
    if (!line.empty()) {
      window.AddLine(line);
    } else if (window.LineCount() > 0) {
      break;
    }
  }
  return Shown(window);
}

bool ShowPoolBanner(TLcfMessagePool& pool, IMessageWindow& window) {
  window.SetupBanner();
  while (pool.Count() > 0 && window.LineCount() == 0) {
    const std::string line = pool.Pop();
    if (!line.empty()) window.AddLine(line);
  }
  return Shown(window);
}

}  // namespace kestrel
