#include "platform/FontFiles.h"

#include <fontconfig/fontconfig.h>

namespace kestrel {

std::string FindFontFile(std::string_view pattern) {
  std::string file;
  // A private configuration, released at once: no global fontconfig state stays behind.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return file;
  if (FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(std::string(pattern).c_str()))) {
    FcConfigSubstitute(config, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result;
    if (FcPattern* match = FcFontMatch(config, wanted, &result)) {
      FcChar8* path = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) file = reinterpret_cast<char*>(path);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(wanted);
  }
  FcConfigDestroy(config);
  return file;
}

}  // namespace kestrel
