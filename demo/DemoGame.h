#pragma once
// The demo game of our own: its database, map tree, maps and ini file, written through the game-folder
// writer. The pictures, the music and the sounds come from art/make_art.py.
#include <filesystem>

namespace kestrel::test {
class TGameFolderWriter;
}

namespace kestrel::demo {

// The demo's title, as "GameTitle" of its ini file.
inline constexpr const char* kDemoTitle = "Kestrel Demo";

// Writes "Kestrel.ldb", "Kestrel.lmt", the maps ("Map0001.Imu" the meadow with a lake, the boat, the
// ship and the airship, "Map0002.Imu" a cave made anew at every visit, a door on each leading to the
// other) and "Kestrel.ini" into folder (created when missing).
void WriteDemoGame(const std::filesystem::path& folder);
// The same game made in game, nothing written.
void MakeDemoGame(test::TGameFolderWriter& game);

}  // namespace kestrel::demo
