#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// The file of the installed font that fontconfig matches best with the pattern ("sans-serif",
// "Liberation Sans:bold"); empty when there is none.
std::string FindFontFile(std::string_view pattern);

struct FontFile {
  std::string Path;  // empty: none
  int Index = 0;     // the face within the file
  friend bool operator==(const FontFile&, const FontFile&) = default;
};

// For each code point, the scalable installed font that has it, the one fontconfig ranks first for
// a sans-serif text of these characters; an empty path where no font has it.
std::vector<FontFile> FindFontFilesFor(std::span<const char32_t> codePoints);

}  // namespace kestrel
