// The menu, shop, name entry and debug scenes under a key script, on a game read from a save file
// (see SceneKeys.h for the input and the rules checked).
#include <cstddef>
#include <cstdint>

#include "fuzz/SceneKeys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kestrel::fuzz::RunSceneKeys(data, size);
  return 0;
}
