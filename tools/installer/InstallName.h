#pragma once
// Names of payload items as the installation writes them. The payload stores names in the DOS code
// page; its accented letters are written as their Windows-1252 letters, and every name is written
// as UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

// A name with the UTF-8 flag (bit 11 of the item's flags), or that is valid UTF-8, stays as it is.
// Otherwise 0x82, 0x85, 0x88, 0x8A, 0x8B and 0x8C become é, à, ê, è, ï and î, and the other bytes
// are read as Windows-1252. Nothing when a byte has no character there.
std::optional<std::string> MapInstallName(std::string_view stored, uint16_t flags);

}  // namespace kestrel
