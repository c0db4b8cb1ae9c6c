/*
 * Has import write the root window as a binary PPM, then parses its header and samples into the
 * caller's struct, which a failure can leave partly filled.
 */
#include "tests/xvfb/Screenshot.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace kestrel::test {

namespace {

bool ReadNumber(std::istream& in, int& value) {
  in >> std::ws;
  // A PPM header may hold comment lines, and a '#' would make the integer read fail.
  while (in.peek() == '#') {
    std::string comment;
    std::getline(in, comment);
    in >> std::ws;
  }
  return static_cast<bool>(in >> value);
}

}  // namespace

bool TakeScreenshot(const std::filesystem::path& file, Screenshot& shot) {
  const std::string command = "import -window root -depth 8 'ppm:" + file.string() + "'";
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  if (!(in >> magic) || magic != "P6" || !ReadNumber(in, shot.Width) || !ReadNumber(in, shot.Height) ||
      !ReadNumber(in, maxValue) || maxValue != 255) {
    return false;
  }
  // Drops only the single whitespace byte ending the header; std::ws could also eat first samples
  // such as 10 or 32.
  in.get();
  shot.Rgb.resize(static_cast<size_t>(shot.Width) * static_cast<size_t>(shot.Height) * 3);
  // A file shorter than Width * Height * 3 bytes fails here.
  return static_cast<bool>(in.read(reinterpret_cast<char*>(shot.Rgb.data()), static_cast<std::streamsize>(shot.Rgb.size())));
}

}  // namespace kestrel::test
