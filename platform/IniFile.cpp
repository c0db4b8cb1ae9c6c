/*
 * Reads and edits ini text without rebuilding it. SplitLines records each line's offsets and its
 * trimmed name and value, Locate picks the section and key lines, and FindIniValue and SetIniValue
 * work from that result. Edits splice new text between untouched slices of the original, which
 * preserves comments, spacing and line breaks elsewhere. IniFile wraps this around a full read of
 * the file per call, and writing is a read, an edit and a replacement of the whole file.
 */
#include "platform/IniFile.h"

#include <climits>
#include <fstream>
#include <vector>

#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/Stream.h"

namespace kestrel {

namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Name and value are views into the text given to SplitLines, so that text must outlive the lines.
// The offsets count from the start of the text, a byte order mark included.
struct Line {
  enum Kind { Other, Section, Key } kind = Other;
  size_t begin = 0;  // of the line in the text
  size_t end = 0;    // before its line break
  size_t next = 0;   // start of the following line
  std::string_view name;
  std::string_view value;
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t position = text.starts_with(kBom) ? kBom.size() : 0;
  while (position < text.size()) {
    Line line;
    line.begin = position;
    const size_t newline = text.find('\n', position);
    line.next = newline == std::string_view::npos ? text.size() : newline + 1;
    line.end = newline == std::string_view::npos ? text.size() : newline;
    // Leaves end before a CRLF pair while next stays after it, so an edit that resumes at end
    // keeps the line's own break.
    if (line.end > line.begin && text[line.end - 1] == '\r') --line.end;
    const std::string_view content = Trim(text.substr(line.begin, line.end - line.begin));
    if (content.starts_with('[')) {
      line.kind = Line::Section;
      const size_t close = content.rfind(']');
      // The last bracket closes the name, and text after it is ignored; without one, the rest of
      // the line is the name. For "[abc]" close is 4, which selects the 3 characters from index 1.
      line.name = Trim(content.substr(1, close == 0 || close == std::string_view::npos ? std::string_view::npos : close - 1));
    } else if (!content.empty() && !content.starts_with(';')) {
      line.kind = Line::Key;
      // The first "=" splits the line, so "a=b=c" has the name "a" and the value "b=c". Without
      // one, the whole line is the name.
      const size_t equals = content.find('=');
      line.name = Trim(content.substr(0, equals));
      if (equals != std::string_view::npos) {
        std::string_view value = Trim(content.substr(equals + 1));
        // The size test keeps a lone quote from counting as both ends of a pair. Blanks inside the
        // quotes survive, since trimming came first.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
          value = value.substr(1, value.size() - 2);
        }
        line.value = value;
      }
    }
    lines.push_back(line);
    position = line.next;
  }
  return lines;
}

// Index of the first section line named section (or lines.size()), and the key line in it.
struct Place {
  size_t section;
  std::optional<size_t> key;
};

Place Locate(const std::vector<Line>& lines, std::string_view section, std::string_view key, const CodePage& cp) {
  size_t s = 0;
  while (s < lines.size() && !(lines[s].kind == Line::Section && cp.SameText(lines[s].name, section))) ++s;
  if (s == lines.size()) return {s, std::nullopt};
  // Stops at the next section line, so a later section with the same name is not searched, and
  // keys above the first section line are never found.
  for (size_t i = s + 1; i < lines.size() && lines[i].kind != Line::Section; ++i) {
    if (lines[i].kind == Line::Key && cp.SameText(lines[i].name, key)) return {s, i};
  }
  return {s, std::nullopt};
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::string ReadText(const std::filesystem::path& path, bool forWriting) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Rewriting a file that exists but cannot be read would lose its other lines.
    std::error_code ec;
    if (forWriting && std::filesystem::exists(path, ec)) throw EFOpenError("Cannot read " + path.string());
    return {};
  }
  // One byte more than the limit is requested, so that a file of exactly kMaxSize can be told from
  // a larger one.
  std::string text(IniFile::kMaxSize + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > IniFile::kMaxSize) {
    // Writing back a truncated text would drop the rest of the file, so only readers accept the
    // cut.
    if (forWriting) throw Exception("The ini file " + path.string() + " is too large to be rewritten");
    text.resize(IniFile::kMaxSize);
  }
  return text;
}

}  // namespace

std::optional<std::string> FindIniValue(std::string_view text, std::string_view section, std::string_view key,
                                        const CodePage& codePage) {
  const std::vector<Line> lines = SplitLines(text);
  const Place place = Locate(lines, section, key, codePage);
  if (!place.key) return std::nullopt;
  // Copied, because the line's value points into the caller's text.
  return std::string(lines[*place.key].value);
}

std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value, const CodePage& codePage) {
  // These names and values would read back as something else: a line break would start a new line,
  // "=" would end the key early, and a leading ";" or "[" would turn the key into a comment or a
  // section.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) || section.find(']') != std::string_view::npos ||
      key.find('=') != std::string_view::npos || Trim(key).empty() || Trim(key).starts_with(';') ||
      Trim(key).starts_with('[')) {
    throw Exception("An ini file cannot hold the key \"" + std::string(key) + "\" of section \"" +
                    std::string(section) + "\" with that value");
  }
  // Follows the text's own line breaks; a single CRLF anywhere selects CRLF, as does an empty
  // text.
  const std::string_view newline = text.empty() || text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  const std::vector<Line> lines = SplitLines(text);
  const Place place = Locate(lines, section, key, codePage);
  std::string out;
  if (place.key) {
    const Line& line = lines[*place.key];
    // line.name points into text: everything before it (indentation included) stays.
    out.append(text.substr(0, static_cast<size_t>(line.name.data() - text.data())));
    // The key keeps its spelling from the file, but all that followed it on the line is replaced:
    // "  Name = 5" set to 7 becomes "  Name=7".
    out.append(line.name).append("=").append(value);
    out.append(text.substr(line.end));
    return out;
  }
  const std::string entry = std::string(key) + "=" + std::string(value);
  if (place.section < lines.size()) {
    // After the section's last non-blank line, so blank lines before the next section stay there.
    size_t last = place.section;
    for (size_t i = place.section + 1; i < lines.size() && lines[i].kind != Line::Section; ++i) {
      if (!Trim(text.substr(lines[i].begin, lines[i].end - lines[i].begin)).empty()) last = i;
    }
    const Line& after = lines[last];
    out.append(text.substr(0, after.end));
    out.append(newline).append(entry);
    // The break that ended the preceding line now ends the new entry. If that was the last line
    // and had no break, one is added.
    if (after.next > after.end) {
      out.append(text.substr(after.end));
    } else {
      out.append(newline);
    }
    return out;
  }
  out.append(text);
  if (!out.empty() && out.back() != '\n') out.append(newline);
  out.append("[").append(section).append("]").append(newline).append(entry).append(newline);
  return out;
}

int ParseProfileInt(std::string_view text, int fallback) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Text such as "-" or "on" gives the fallback, whereas "12abc" gives 12.
  if (text.empty() || text.front() < '0' || text.front() > '9') return fallback;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    // Capping at each digit prevents overflow however long the number is. The cap is one above
    // INT_MAX so that negating it yields INT_MIN; the positive case is lowered to INT_MAX below.
    value = std::min<long long>(value * 10 + (c - '0'), static_cast<long long>(INT_MAX) + 1);
  }
  if (negative) return static_cast<int>(-value);
  return static_cast<int>(std::min<long long>(value, INT_MAX));
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
  const auto value = FindIniValue(ReadText(path_, false), section, key, codePage_);
  return value ? *value : std::string(fallback);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
  const auto value = FindIniValue(ReadText(path_, false), section, key, codePage_);
  return value ? ParseProfileInt(*value, fallback) : fallback;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  // The stored value must be numeric: "true" has no digits and so gives the fallback.
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // The new text is complete before ReplaceFile is called, so an exception while reading or
  // editing leaves the file as it was.
  ReplaceFile(path_, SetIniValue(ReadText(path_, true), section, key, value, codePage_));
}

}  // namespace kestrel
