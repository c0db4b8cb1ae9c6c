/*
 * Converts text between UTF-8 and code page 932 or 1252, checks and repairs UTF-8, and folds ASCII
 * case without damaging double-byte characters. Conversions go through iconv descriptors that are
 * opened on first use and kept per thread. Input that cannot be converted is replaced rather than
 * reported; exceptions are raised for an unsupported code page or a converter the system lacks.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace kestrel {

namespace {

const char* IconvName(int number) { return number == 932 ? "CP932" : "WINDOWS-1252"; }

// Length of the valid UTF-8 sequence at text[0], or 0 when it is not one.
size_t Utf8SequenceLength(const char* text, size_t size) {
  // Reads the first byte unchecked, so size must be at least 1.
  const auto b0 = static_cast<uint8_t>(text[0]);
  size_t length;
  uint32_t minimum;
  if (b0 < 0x80) return 1;
  if ((b0 & 0xE0) == 0xC0) { length = 2; minimum = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { length = 3; minimum = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { length = 4; minimum = 0x10000; }
  else return 0;
  if (size < length) return 0;
  // The mask keeps the payload bits of the lead byte. E3 81 82 starts with 3, then becomes 0xC1
  // and finally 0x3042.
  uint32_t code = b0 & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if ((b & 0xC0) != 0x80) return 0;
    code = (code << 6) | (b & 0x3F);
  }
  // Refuses overlong forms, values beyond Unicode and surrogates: C0 80 decodes to 0, which is
  // below the minimum for two bytes.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// iconv descriptors are not shareable between threads: each thread keeps its own.
class Converter {
public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw Exception(std::string("No converter from ") + from + " to " + to + " on this system");
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts text; at each byte iconv refuses, appends replacement and skips skip(position) bytes.
  template <typename Skip>
  std::string Convert(std::string_view text, std::string_view replacement, Skip skip) {
    // The descriptor is reused between calls, so it is put back into its initial state first.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // Three output bytes for each input byte cover the replacement character as well; if the guess
    // is too small, the loop grows the buffer.
    std::string out(text.size() * 3 + 16, '\0');
    size_t used = 0;
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    while (inLeft > 0) {
      char* outPtr = out.data() + used;
      size_t outLeft = out.size() - used;
      const size_t result = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
      used = out.size() - outLeft;
      if (result != static_cast<size_t>(-1)) break;
      // iconv has already moved the input and output on, so after growing the loop continues where
      // it stopped.
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      // EILSEQ (invalid or unmappable) or EINVAL (cut short at the end).
      if (out.size() - used < replacement.size()) out.resize(out.size() * 2 + replacement.size());
      std::memcpy(out.data() + used, replacement.data(), replacement.size());
      used += replacement.size();
      // At least one byte is skipped, or the loop would never end when skip answers 0, and no more
      // than is left.
      const size_t n = std::min(inLeft, std::max<size_t>(1, skip(in, inLeft)));
      in += n;
      inLeft -= n;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return out;
  }

private:
  iconv_t cd_;
};

Converter& ConverterFor(int number, bool toUtf8) {
  thread_local std::unique_ptr<Converter> converters[2][2];
  auto& slot = converters[number == 932 ? 0 : 1][toUtf8 ? 0 : 1];
  // If the constructor throws, the slot stays empty and the next call tries again.
  if (!slot) {
    slot = toUtf8 ? std::make_unique<Converter>("UTF-8", IconvName(number))
                  : std::make_unique<Converter>(IconvName(number), "UTF-8");
  }
  return *slot;
}

bool StartsWithJa(const std::string& locale) { return locale.size() >= 2 && locale.compare(0, 2, "ja") == 0; }

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8SequenceLength(text.data() + i, text.size() - i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Keeps valid sequences and reads each other byte as Windows-1252, so a lone E9 becomes C3 A9.
// Only one byte is consumed at a time, so valid text right after a broken lead byte is kept.
std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const CodePage western(1252);
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8SequenceLength(text.data() + i, text.size() - i);
    if (n == 0) {
      out += western.ToUtf8(text.substr(i, 1));
      ++i;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

CodePage::CodePage(int number) : number_(number) {
  if (number != 932 && number != 1252) {
    throw Exception("Unsupported code page " + std::to_string(number) + " (932 or 1252)");
  }
}

CodePage CodePage::FromEnvironment(const Environment& environment) {
  if (const auto chosen = environment("KESTREL_CODEPAGE"); chosen && !chosen->empty()) {
    if (*chosen == "932") return CodePage(932);
    if (*chosen == "1252") return CodePage(1252);
    throw Exception("KESTREL_CODEPAGE must be 932 or 1252, not \"" + *chosen + "\"");
  }
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const auto locale = environment(name);
    // The first variable that is not empty decides, even when it is not Japanese: LC_ALL=C with
    // LANG=ja_JP gives 1252.
    if (locale && !locale->empty()) return CodePage(StartsWithJa(*locale) ? 932 : 1252);
  }
  return CodePage(1252);
}

std::string CodePage::ToUtf8(std::string_view text) const {
  // A refused byte is skipped alone, so that an ASCII byte after a broken lead byte survives.
  return ConverterFor(number_, true).Convert(text, "\xEF\xBF\xBD", [](const char*, size_t) { return size_t{1}; });
}

std::string CodePage::FromUtf8(std::string_view utf8) const {
  // An unmappable character is skipped whole; a broken sequence one byte at a time.
  return ConverterFor(number_, false).Convert(utf8, "?", [](const char* at, size_t left) {
    // Answers 0 for a broken sequence, which Convert raises to one byte.
    return Utf8SequenceLength(at, left);
  });
}

std::string CodePage::FoldCase(std::string_view text) const {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<uint8_t>(out[i]);
    if (IsLeadByte(byte)) {
      // Steps over the trail byte, which in 932 can have the value of an ASCII letter: 83 61 stays
      // as it is, while a single 61 becomes 41. A lead byte at the very end just ends the loop.
      ++i;
    } else if (byte >= 'a' && byte <= 'z') {
      out[i] = static_cast<char>(byte - 'a' + 'A');
    }
  }
  return out;
}

bool CodePage::SameText(std::string_view a, std::string_view b) const {
  // Folding keeps the length, so texts of different sizes can be told apart without folding them.
  return a.size() == b.size() && FoldCase(a) == FoldCase(b);
}

}  // namespace kestrel
