#pragma once
// Lines waiting for the message box, first in, first out. An empty line ends a page.
#include <cstdint>
#include <deque>
#include <string>

namespace kestrel {

class IMessageWindow;

class TLcfMessagePool {
public:
  int32_t Count() const { return static_cast<int32_t>(lines_.size()); }
  void Clear() { lines_.clear(); }
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  // The first line, removed; an empty string when the pool is empty.
  std::string Pop();

private:
  std::deque<std::string> lines_;
};

// The interpreters show the pool's lines a page at a time. ShowPoolPage sets the message box up and
// moves lines into it until it holds four; an empty line ends the page once the box has a line (on
// an empty box it is dropped). ShowPoolBanner sets the one-line banner up and moves lines until one
// arrives, dropping empty ones. A box that got no line is closed. Both answer whether it got one.
bool ShowPoolPage(TLcfMessagePool& pool, IMessageWindow& window);
bool ShowPoolBanner(TLcfMessagePool& pool, IMessageWindow& window);

}  // namespace kestrel
