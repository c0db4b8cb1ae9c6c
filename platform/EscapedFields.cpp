/*
 * Writes text fields so that tabs can separate them on one line, and splits such a line back into
 * the original bytes.
 */
#include "platform/EscapedFields.h"

#include <cstdint>

namespace kestrel {

namespace {

bool IsControl(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void AppendEscapedField(std::string& out, std::string_view field) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : field) {
    const auto byte = static_cast<uint8_t>(c);
    // The percent sign is escaped as well, or text such as "%41" would come back as "A". A tab
    // becomes "%09".
    if (byte == '%' || IsControl(byte)) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
}

std::optional<std::vector<std::string>> SplitEscapedFields(std::string_view line) {
  // Starting with one field makes an empty line one empty field, and "a" plus a tab two fields.
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '%') {
      // Both digits must lie inside the line, so a trailing "%4" is rejected.
      if (i + 2 >= line.size()) return std::nullopt;
      const int high = HexDigit(line[i + 1]);
      const int low = HexDigit(line[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      fields.back() += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (IsControl(static_cast<uint8_t>(c))) {
      return std::nullopt;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

}  // namespace kestrel
