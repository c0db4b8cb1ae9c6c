#pragma once
// Lines waiting for the message box, first in, first out. An empty line ends a page.
#include <cstdint>
#include <deque>
#include <string>

namespace kestrel {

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

}  // namespace kestrel
