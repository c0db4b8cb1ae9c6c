/*
 * Turns short text into game data: rows of characters into a map with walls and events, words into
 * an encoded move route, and a size and palette index into the bytes of a PNG. DrawMap changes
 * only the writer's records, so the game still has to be written and loaded. An unknown route word
 * throws, while an unknown map character simply leaves floor.
 */
#include "tests/support/MapText.h"

#include <charconv>
#include <map>
#include <stdexcept>

#include "graphics/LumenPng.h"

namespace kestrel::test {

TLcfMap& DrawMap(TGameFolderWriter& game, int32_t id, const std::vector<std::string>& rows, int32_t width,
                 int32_t height, uint8_t scrollType) {
  TLcfChipSetItem& chipSet = *game.Database.LcfChipSet.GetOrCreate(1);
  // The table counts from the first upper tile, so kWallTile is index 1. Maps drawn into one game
  // share this tile set.
  chipSet.UpperPassage[static_cast<size_t>(kWallTile - kFirstUpperTile)] = 0;
  TLcfMap& map = game.AddMap(id);
  map.Width = width;
  map.Height = height;
  map.ScrollType = scrollType;
  map.LowerLayer.Resize(width, height);
  map.UpperLayer.Resize(width, height);
  // The loops follow the text, not the map size, so cells beyond the rows stay as Resize made
  // them.
  for (int32_t y = 0; y < static_cast<int32_t>(rows.size()); ++y) {
    for (int32_t x = 0; x < static_cast<int32_t>(rows[static_cast<size_t>(y)].size()); ++x) {
      const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
      if (c == '#') map.UpperLayer.SetTile(x, y, kWallTile);
      if (c >= '1' && c <= '9') {
        // '3' places event 3. A digit drawn twice is still one event, standing at the later cell.
        TLcfEventItem& event = *map.Events.GetOrCreate(c - '0');
        event.X = x;
        event.Y = y;
        // On the party's level, as a character stands by default.
        event.Pages.GetOrCreate(1)->Priority = 1;
      }
    }
  }
  return map;
}

std::vector<uint8_t> RouteBytes(std::string_view words) {
  static const std::map<std::string, int32_t, std::less<>> kCodes{
      {"U", 0},        {"R", 1},       {"D", 2},       {"L", 3},         {"UR", 4},       {"DR", 5},
      {"DL", 6},       {"UL", 7},      {"Rnd", 8},     {"To", 9},        {"Away", 10},    {"Fwd", 11},
      {"^U", 12},      {"^R", 13},     {"^D", 14},     {"^L", 15},       {"TurnR", 16},   {"TurnL", 17},
      {"Back", 18},    {"TurnRnd", 19}, {"FaceRnd", 20}, {"FaceP", 21},    {"FaceAway", 22}, {"Wait", 23},
      {"Jump", 24},    {"End", 25},    {"Lock", 26},   {"Unlock", 27},   {"Faster", 28},  {"Slower", 29},
      {"Often", 30},   {"Seldom", 31}, {"Thru", 36},   {"NoThru", 37},   {"Still", 38},   {"Anim", 39},
      {"Fade", 40},    {"Unfade", 41},
  };
  // Text that does not start with a number gives 0, since from_chars then leaves value alone.
  auto number = [](std::string_view text) {
    int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  };
  TLcfMoveRoute route;
  size_t pos = 0;
  while (pos < words.size()) {
    // The last word has no space after it, so end is cut to the size and pos lands past it, ending
    // the loop: "R U" gives ends 1 and 3. Double spaces give empty words, which are skipped.
    const size_t end = std::min(words.find(' ', pos), words.size());
    const std::string_view word = words.substr(pos, end - pos);
    pos = end + 1;
    if (word.empty()) continue;
    TLcfMoveRouteItem command;
    const size_t colon = word.find(':');
    const std::string_view head = word.substr(0, colon);
    const std::string_view rest = colon == std::string_view::npos ? std::string_view() : word.substr(colon + 1);
    if (head == "On" || head == "Off") {
      command.Code = head == "On" ? TLcfMoveRoute::kSwitchOn : TLcfMoveRoute::kSwitchOff;
      command.SwitchID = number(rest);
    } else if (head == "Sprite") {
      command.Code = TLcfMoveRoute::kChangeSprite;
      // "Sprite:Hero:2" has rest "Hero:2" and second 4, so the name is "Hero" and the index 2.
      // Without a second colon npos + 1 wraps to 0, and parsing "Hero" itself gives index 0.
      const size_t second = rest.find(':');
      command.SpriteName = std::string(rest.substr(0, second));
      command.SpriteIndex = number(rest.substr(second + 1));
    } else if (head == "Sound") {
      command.Code = TLcfMoveRoute::kPlaySound;
      command.SoundName = std::string(rest);
      command.Volume = 90;
      command.Tempo = 100;
      command.Balance = 50;
    } else if (!word.empty() && word[0] == '#') {
      command.Code = number(word.substr(1));
    } else if (const auto it = kCodes.find(word); it != kCodes.end()) {
      command.Code = it->second;
    } else {
      // The table is searched for the whole word, so a plain word with an argument, such as "R:1",
      // ends here too.
      throw std::invalid_argument("unknown route word " + std::string(word));
    }
    route.Add(command);
  }
  // Encode fills Blob from the commands added above, so it has to run before Blob is returned.
  route.Encode();
  return route.Blob;
}

void GiveRoute(TLcfgCharacter& character, std::string_view words, int32_t frequency, bool repeat, bool skip) {
  const std::vector<uint8_t> route = RouteBytes(words);
  character.SetForcedRoute(route.data(), route.size(), frequency, repeat, skip);
}

std::vector<uint8_t> SolidPicture(int32_t width, int32_t height, uint8_t index) {
  TBitmap bitmap;
  bitmap.SetFormat(TPixelFormat::pf8bit, width, height);
  bitmap.Palette[index] = TPaletteEntry{255, 255, 255};
  // Filled row by row through ScanLine, so nothing is assumed about how rows lie in memory.
  for (int32_t y = 0; y < height; ++y) std::fill_n(bitmap.ScanLine(y), width, index);
  TMemoryStream out;
  WritePngImage(bitmap, out);
  return out.Bytes();
}

}  // namespace kestrel::test
