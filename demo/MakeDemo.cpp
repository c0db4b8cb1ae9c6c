// make_demo <folder>: writes the demo game's data files into folder.
#include <cstdio>
#include <exception>

#include "demo/DemoGame.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo <folder>\n");
    return 2;
  }
  try {
    kestrel::demo::WriteDemoGame(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_demo: %s\n", e.what());
    return 1;
  }
  return 0;
}
