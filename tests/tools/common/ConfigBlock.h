/*
 * Appends bytes in the order of the calls: a record is its key, a NUL, four bytes of type, four
 * bytes of value length, then the value. Every appender returns the block itself, and none checks
 * its input, so broken blocks can be built as easily as sound ones.
 */
#pragma once
// Configuration blocks written in a line of C++ for the tests.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::test {

class ConfigBlock {
public:
  // A record with its value bytes as given.
  ConfigBlock& Record(std::string_view key, uint32_t type, std::string_view value) {
    bytes_.insert(bytes_.end(), key.begin(), key.end());
    bytes_.push_back(0);
    U32(type);
    U32(static_cast<uint32_t>(value.size()));
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
  }
  // The NUL joins the value and its length: "Skyforge" is written with length 9.
  ConfigBlock& String(std::string_view key, std::string_view text) {
    std::string value(text);
    value += '\0';
    return Record(key, 3, value);
  }
  ConfigBlock& Int16(std::string_view key, uint16_t number) {
    const char value[2] = {static_cast<char>(number & 0xFF), static_cast<char>(number >> 8)};
    return Record(key, 0, std::string_view(value, 2));
  }
  ConfigBlock& Raw(std::string_view bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // Lowest byte first on any host: 354 becomes 62 01 00 00 in hex.
  ConfigBlock& U32(uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::string_view View() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }

private:
  std::vector<uint8_t> bytes_;
};

}  // namespace kestrel::test
