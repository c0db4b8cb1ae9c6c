/*
 * Gives random numbers from a seed or from a test's script. The scripted kind checks values
 * against their range when they are queued, and the order of ranges when they are asked.
 */
#include "platform/Random.h"

#include <stdexcept>
#include <string>

namespace kestrel {

int32_t SeededRandom::Random(int32_t range) {
  // The seed advances even for a range of 0 or less, so such calls still change later answers.
  Seed = Seed * 134775813u + 1u;
  if (range <= 0) return 0;
  // From seed 0, two calls with range 100 give 0 and then 3.
  return static_cast<int32_t>((static_cast<uint64_t>(Seed) * static_cast<uint32_t>(range)) >> 32);
}

namespace {

int32_t Checked(int32_t range, int32_t value) {
  const bool inside = range <= 0 ? value == 0 : value >= 0 && value < range;
  if (!inside) {
    throw std::logic_error("scripted random answer " + std::to_string(value) + " is outside range " +
                           std::to_string(range));
  }
  return value;
}

}  // namespace

void ScriptedRandom::Expect(int32_t range, int32_t value) {
  Checked(range, value);
  queue_.emplace_back(range, value);
}

int32_t ScriptedRandom::Random(int32_t range) {
  Asked.push_back(range);
  if (queue_.empty()) {
    if (!Fallback) throw std::logic_error("unexpected random call for range " + std::to_string(range));
    return Checked(range, Fallback(range));
  }
  const auto [expected, value] = queue_.front();
  // A mismatch throws before the entry is removed, so it stays queued.
  if (expected != range) {
    throw std::logic_error("random asked for range " + std::to_string(range) + ", the script expects " +
                           std::to_string(expected));
  }
  queue_.pop_front();
  return value;
}

}  // namespace kestrel
