#pragma once
// The program-wide random generator, and a scripted one for tests.
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace kestrel {

class RandomGenerator {
public:
  virtual ~RandomGenerator() = default;
  // 0..range - 1; 0 when range <= 0.
  virtual int32_t Random(int32_t range) = 0;
};

// seed := seed x 134775813 + 1 (mod 2^32); the answer is the high 32 bits of seed x range.
class SeededRandom : public RandomGenerator {
public:
  explicit SeededRandom(uint32_t seed = 0) : Seed(seed) {}
  int32_t Random(int32_t range) override;

  uint32_t Seed;
};

// Answers what the test queued, each for the one range it expects; a call with another range, or
// with nothing queued and no Fallback, raises std::logic_error.
class ScriptedRandom : public RandomGenerator {
public:
  int32_t Random(int32_t range) override;

  // The next call must ask for range and gets value (which must lie in 0..range - 1, or be 0).
  void Expect(int32_t range, int32_t value);
  bool Exhausted() const { return queue_.empty(); }

  // Answers calls when nothing is queued; its answer is checked against the range like a queued one.
  std::function<int32_t(int32_t range)> Fallback;
  // Every range asked, in order.
  std::vector<int32_t> Asked;

private:
  std::deque<std::pair<int32_t, int32_t>> queue_;
};

}  // namespace kestrel
