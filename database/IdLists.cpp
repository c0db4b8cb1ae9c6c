#include "database/IdLists.h"

#include <algorithm>

namespace kestrel {

void ResizeIdList(std::vector<uint8_t>& list, int32_t& count, int32_t n, uint8_t neutral) {
  n = std::max(n, 0);
  // Entries past the count are not part of the list: they must not come back when it grows.
  list.resize(static_cast<size_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(list.size()))));
  list.resize(static_cast<size_t>(n), neutral);
  count = n;
}

void TrimIdList(std::vector<uint8_t>& list, int32_t& count, uint8_t neutral, int32_t limit) {
  size_t n = std::min(list.size(), static_cast<size_t>(std::max(count, 0)));
  if (limit >= 0) n = std::min(n, static_cast<size_t>(limit));
  while (n > 0 && list[n - 1] == neutral) --n;
  list.resize(n);
  count = static_cast<int32_t>(n);
}

}  // namespace kestrel
