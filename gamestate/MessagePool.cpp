#include "gamestate/MessagePool.h"

namespace kestrel {

std::string TLcfMessagePool::Pop() {
  if (lines_.empty()) return {};
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

}  // namespace kestrel
