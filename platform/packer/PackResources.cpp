// kestrel_pack_resources <output> <type> <name> <file> [<type> <name> <file> ...]
// Writes the contents of a program's resource section: each file as the resource of that type and
// name. The build adds the result to the program with objcopy.
#include <cstdio>
#include <exception>
#include <vector>

#include "platform/Files.h"
#include "platform/Resources.h"

int main(int argc, char** argv) {
  using namespace kestrel;
  if (argc < 5 || (argc - 2) % 3 != 0) {
    std::fprintf(stderr, "usage: %s <output> <type> <name> <file> [<type> <name> <file> ...]\n", argv[0]);
    return 2;
  }
  try {
    std::vector<ResourceBlock> blocks;
    for (int i = 2; i < argc; i += 3) {
      TMemoryStream file;
      file.LoadFromFile(argv[i + 2]);
      blocks.push_back(ResourceBlock{argv[i], argv[i + 1], file.Bytes()});
    }
    ReplaceFile(argv[1], PackResources(blocks));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
