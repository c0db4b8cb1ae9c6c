/*
 * Asks fontconfig which font files fit a pattern or can draw given characters. Each function loads
 * a configuration of its own, completes a pattern with the substitutions that matching relies on,
 * copies the file names out and frees the fontconfig objects before returning. Failure shows as an
 * empty string or as entries left at their defaults.
 */
#include "platform/FontFiles.h"

#include <fontconfig/fontconfig.h>

namespace kestrel {

std::string FindFontFile(std::string_view pattern) {
  std::string file;
  // A private configuration, released at once: no global fontconfig state stays behind.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return file;
  // The copy into std::string supplies the closing NUL that a string_view need not have.
  if (FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(std::string(pattern).c_str()))) {
    FcConfigSubstitute(config, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result;
    if (FcPattern* match = FcFontMatch(config, wanted, &result)) {
      FcChar8* path = nullptr;
      // path points into match, so it is copied before the pattern is destroyed.
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) file = reinterpret_cast<char*>(path);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(wanted);
  }
  FcConfigDestroy(config);
  return file;
}

std::vector<FontFile> FindFontFilesFor(std::span<const char32_t> codePoints) {
  // Entry i answers codePoints[i]; one that no font can draw keeps its default value.
  std::vector<FontFile> files(codePoints.size());
  if (codePoints.empty()) return files;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return files;
  FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  FcCharSet* characters = FcCharSetCreate();
  if (wanted && characters) {
    for (const char32_t c : codePoints) FcCharSetAddChar(characters, c);
    // The character set only influences the order of the fonts, so each one is still tested for
    // the character below.
    FcPatternAddCharSet(wanted, FC_CHARSET, characters);
    FcPatternAddBool(wanted, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result;
    // Every font, best first: the first one that has a character draws it.
    if (FcFontSet* fonts = FcFontSort(config, wanted, FcFalse, nullptr, &result)) {
      for (size_t i = 0; i < codePoints.size(); ++i) {
        for (int f = 0; f < fonts->nfont; ++f) {
          const FcPattern* font = fonts->fonts[f];
          FcCharSet* has = nullptr;
          FcBool scalable = FcFalse;
          FcChar8* path = nullptr;
          if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, codePoints[i])) {
            continue;
          }
          if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) continue;
          if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch || !path) continue;
          // Tells apart the faces of a collection file; it stays 0 when the font gives no index.
          int index = 0;
          FcPatternGetInteger(font, FC_INDEX, 0, &index);
          files[i] = {reinterpret_cast<const char*>(path), index};
          break;
        }
      }
      FcFontSetDestroy(fonts);
    }
  }
  if (characters) FcCharSetDestroy(characters);
  if (wanted) FcPatternDestroy(wanted);
  FcConfigDestroy(config);
  return files;
}

}  // namespace kestrel
