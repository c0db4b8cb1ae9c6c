/*
 * Turns the calls that the map and party objects make into lines of text, in order, for a test to
 * compare or count. Arguments follow the name, separated by single spaces, while lookups answer
 * from tables the test fills and leave no line.
 */
#include "tests/support/RecordingGameLinks.h"

namespace kestrel::test {

namespace {

const char* DirectionName(TScrollDirection direction) {
  switch (direction) {
    case TScrollDirection::Right:
      return "Right";
    case TScrollDirection::Left:
      return "Left";
    case TScrollDirection::Down:
      return "Down";
    case TScrollDirection::Up:
      return "Up";
  }
  // Reached only by a value outside the four directions; the switch has no default.
  return "?";
}

}  // namespace

void TRecordingGameLinks::FlashScreen(int32_t red, int32_t green, int32_t blue, int32_t strength, int32_t frames) {
  Record("FlashScreen " + std::to_string(red) + " " + std::to_string(green) + " " + std::to_string(blue) + " " +
         std::to_string(strength) + " " + std::to_string(frames));
}

void TRecordingGameLinks::ShakeScreen(int32_t power, int32_t speed, int32_t frames) {
  Record("ShakeScreen " + std::to_string(power) + " " + std::to_string(speed) + " " + std::to_string(frames));
}

// The line holds just the name, so the whole setup is kept as well for tests that look at its
// other fields.
void TRecordingGameLinks::SetupPanorama(const TPanoramaSetup& setup) {
  Record("SetupPanorama " + setup.Name);
  Panoramas.push_back(setup);
}

void TRecordingGameLinks::FollowMapScroll(int32_t scrollX, int32_t scrollY) {
  Record("FollowMapScroll " + std::to_string(scrollX) + " " + std::to_string(scrollY));
}

void TRecordingGameLinks::ShiftWithMapScroll(TScrollDirection direction, int32_t d) {
  Record(std::string("ShiftWithMapScroll ") + DirectionName(direction) + " " + std::to_string(d));
}

// The range check comes before the index, so an unknown kind answers null, as does a vehicle the
// test has not set.
TLcfgCharacter* TRecordingGameLinks::GetVehicle(int32_t kind) {
  return kind >= kBoat && kind <= kAirship ? Vehicles[static_cast<size_t>(kind)] : nullptr;
}

IPartyHero* TRecordingGameLinks::FindHero(int32_t heroId) {
  const auto it = Heroes.find(heroId);
  return it != Heroes.end() ? it->second : nullptr;
}

// Plain text comparison: "ShakeScreen 5" also counts "ShakeScreen 50 1 2", so end the prefix with
// a space to match a whole argument.
int32_t TRecordingGameLinks::Count(std::string_view prefix) const {
  int32_t count = 0;
  for (const std::string& call : Calls) {
    if (std::string_view(call).substr(0, prefix.size()) == prefix) ++count;
  }
  return count;
}

}  // namespace kestrel::test
