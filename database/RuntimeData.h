#pragma once
// The runtime package (the authoring product's shared materials), the game's full-package flag,
// and the lookup that turns a material name of the game data into a file path.
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "platform/Registry.h"
#include "platform/RegistryIniView.h"

namespace kestrel {

// Extensions tried, in this order, for each kind of material.
inline constexpr std::array<std::string_view, 3> ImageExtensions{"bmp", "png", "xyz"};
inline constexpr std::array<std::string_view, 3> MusicExtensions{"mid", "wav", "mp3"};
inline constexpr std::array<std::string_view, 1> SoundExtensions{"wav"};
inline constexpr std::array<std::string_view, 2> MovieExtensions{"avi", "mpg"};

// The registry view of the runtime package's key under the current user, in force while this
// object lives (started at start after the folder unit; tests start their own).
class TRuntimeDataUnit {
public:
  explicit TRuntimeDataUnit(Registry& registry);
  ~TRuntimeDataUnit();
  TRuntimeDataUnit(const TRuntimeDataUnit&) = delete;
  TRuntimeDataUnit& operator=(const TRuntimeDataUnit&) = delete;

  // Raises Exception when no unit has been started.
  static RegistryIniView& PackageView();

private:
  RegistryIniView view_;
  TRuntimeDataUnit* previous_;
};

// "FullPackageFlag" of section "Kestrel" in the game folder's "Kestrel.ini" (default false): the
// game carries all its materials and needs no runtime package.
bool IsFullPackage();
// The runtime package's folder, ending in a separator, or empty: the registry value
// "RuntimePackagePath", else a "Satchel" folder in the game folder (then recorded in the registry).
// Raises ERegistryError when the registry store is damaged.
std::string FindRuntimePackage();
// The path of material name in folder: each extension in the game folder, then each in the runtime
// package. Never fails: an empty name gives "", a material found nowhere (or a name reaching out of
// its folder, with ".." or from the root) its bare name.
std::string FindGameFile(std::string_view name, std::string_view folder, std::span<const std::string_view> extensions);
// Whether the file starts with "RIFF".
bool IsRiffFile(std::string_view path);

}  // namespace kestrel
