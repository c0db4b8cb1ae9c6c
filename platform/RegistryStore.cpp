/*
 * Holds one hive as a list of keys plus an index from folded path to list position, and converts
 * it to and from the store text. Parse reads the lines through Parser, which tracks the line
 * number for error messages, and builds the keys with Create; Serialize writes them in list order.
 * Lookups ignore ASCII case by folding, while the stored spelling is kept. Create and Erase must
 * keep list and index in step, and pointers from Find last only until either changes the list.
 */
#include "platform/RegistryStore.h"

#include <algorithm>
#include <unordered_set>

#include "platform/EscapedFields.h"
#include "platform/Registry.h"

namespace kestrel {

namespace {

constexpr std::string_view kHeader = "kestrel-registry\t1";

// Only a to z change, whatever the locale; bytes of UTF-8 characters pass through as they are.
char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Keeps a reference to origin and a view of the text, so both must outlive it.
class Parser {
public:
  Parser(std::string_view text, const std::string& origin) : text_(text), origin_(origin) {}

  [[noreturn]] void Fail(const std::string& reason) const {
    throw ERegistryError("The registry store " + origin_ + " is damaged (line " + std::to_string(line_) + ": " +
                         reason + "); it is left as it is");
  }

  std::optional<std::string_view> NextLine() {
    if (position_ >= text_.size()) return std::nullopt;
    // A last line without a line break ends at the end of the text. When the text does end in a
    // line break, no extra empty line follows: "a\nb\n" gives two lines.
    const size_t end = std::min(text_.find('\n', position_), text_.size());
    const std::string_view line = text_.substr(position_, end - position_);
    position_ = end + 1;
    ++line_;
    return line;
  }

  std::vector<std::string> Fields(std::string_view line) const {
    auto fields = SplitEscapedFields(line);
    if (!fields) Fail("bad escape or control byte in a field");
    return std::move(*fields);
  }

private:
  std::string_view text_;
  const std::string& origin_;
  size_t position_ = 0;
  int line_ = 0;
};

std::optional<uint32_t> ParseDword(std::string_view text) {
  // 4294967295 has ten digits. Ten digits at most also keep the sum far below the 64-bit limit, so
  // the range check after the loop sees the true value and refuses 4294967296.
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

}  // namespace

bool SameRegistryName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

std::string RegistryStore::Normalize(std::string_view path) {
  std::string out;
  size_t start = 0;
  // Runs one step past the end so that the end closes the last component like a separator.
  // "\A\\B\" becomes "A\B": empty components are dropped, letter case stays.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\') {
      if (i > start) {
        if (!out.empty()) out += '\\';
        out.append(path.substr(start, i - start));
      }
      start = i + 1;
    }
  }
  return out;
}

RegistryStore RegistryStore::Parse(std::string_view text, const std::string& origin) {
  Parser parser(text, origin);
  RegistryStore store;
  const auto header = parser.NextLine();
  if (!header || *header != kHeader) parser.Fail("not a registry store");
  RegistryKey* current = nullptr;
  std::unordered_set<std::string> declared;  // keys with a line of their own; parents may come after children
  std::unordered_set<std::string> names;     // of the current key's values
  while (const auto line = parser.NextLine()) {
    if (line->empty()) continue;
    const std::vector<std::string> fields = parser.Fields(*line);
    const std::string& kind = fields[0];
    if (kind == "key") {
      if (fields.size() != 2) parser.Fail("a key line has two fields");
      const std::string path = Normalize(fields[1]);
      if (path.size() > kMaxKeyPath) parser.Fail("key path too long");
      // The index cannot serve for this check: a line for "A\B" already creates "A", yet a later
      // line for "A" itself is valid once.
      if (!declared.insert(Fold(path)).second) parser.Fail("key \"" + path + "\" appears twice");
      names.clear();
      store.Create(path);
      // Looked up anew for each key line, since Create may have moved the list. The pointer then
      // holds for the value lines that follow, as they add no keys.
      current = store.Find(path);
    } else if (kind == "sz" || kind == "dword") {
      if (fields.size() != 3) parser.Fail("a value line has three fields");
      if (!current) parser.Fail("a value before any key");
      // Compared folded, like later lookups: "Size" and "SIZE" under one key are duplicates, and
      // FindValue could reach only the first.
      if (!names.insert(Fold(fields[1])).second) parser.Fail("value \"" + fields[1] + "\" appears twice");
      RegistryValue value{fields[1], kind == "dword", {}, 0};
      if (value.isDword) {
        const auto number = ParseDword(fields[2]);
        if (!number) parser.Fail("\"" + fields[2] + "\" is not a 32-bit number");
        value.number = *number;
      } else {
        value.text = fields[2];
      }
      current->values.push_back(std::move(value));
    } else {
      parser.Fail("unknown entry \"" + kind + "\"");
    }
  }
  return store;
}

// Parents that Parse created implicitly get key lines of their own here. An empty store yields
// just the header line, which Parse accepts.
std::string RegistryStore::Serialize() const {
  std::string out(kHeader);
  out += '\n';
  for (const RegistryKey& key : keys_) {
    out += "key\t";
    AppendEscapedField(out, key.path);
    out += '\n';
    for (const RegistryValue& value : key.values) {
      out += value.isDword ? "dword\t" : "sz\t";
      AppendEscapedField(out, value.name);
      out += '\t';
      if (value.isDword) {
        out += std::to_string(value.number);
      } else {
        AppendEscapedField(out, value.text);
      }
      out += '\n';
    }
  }
  return out;
}

std::string RegistryStore::Fold(std::string_view path) {
  std::string folded(path);
  for (char& c : folded) c = FoldAscii(c);
  return folded;
}

RegistryKey* RegistryStore::Find(std::string_view normalizedPath) {
  const auto it = index_.find(Fold(normalizedPath));
  return it == index_.end() ? nullptr : &keys_[it->second];
}

const RegistryKey* RegistryStore::Find(std::string_view normalizedPath) const {
  // The cast only shares the code; the other Find changes nothing.
  return const_cast<RegistryStore*>(this)->Find(normalizedPath);
}

bool RegistryStore::Create(const std::string& normalizedPath) {
  // Checked before the loop, so a refused path leaves no parents behind.
  if (normalizedPath.size() > kMaxKeyPath) throw ERegistryError("The registry key name is too long: " + normalizedPath.substr(0, 64) + "...");
  bool created = false;
  // Every parent first, then the key itself.
  size_t end = 0;
  // For "A\B\C" the prefixes are "A", "A\B" and, once no separator is left, the whole path. An
  // empty path takes one pass and creates the root.
  do {
    end = normalizedPath.find('\\', end);
    const std::string_view prefix = std::string_view(normalizedPath).substr(0, end);
    // The position is taken before the push below, so it is the new key's own. For a known key
    // emplace does nothing, and the first spelling remains.
    if (index_.emplace(Fold(prefix), keys_.size()).second) {
      keys_.push_back(RegistryKey{std::string(prefix), {}});
      created = true;
    }
    if (end != std::string::npos) ++end;
  } while (end != std::string::npos);
  return created;
}

std::vector<std::string> RegistryStore::SubKeys(std::string_view normalizedPath) const {
  std::vector<std::string> names;
  for (const RegistryKey& key : keys_) {
    std::string_view path = key.path;
    if (path.empty()) continue;
    if (!normalizedPath.empty()) {
      // Under "A", the key "A\B" leaves "B" and is listed. "AB" fails the separator test, and the
      // length test keeps that index within the path.
      if (path.size() <= normalizedPath.size() + 1 || path[normalizedPath.size()] != '\\' ||
          !SameRegistryName(path.substr(0, normalizedPath.size()), normalizedPath)) {
        continue;
      }
      path.remove_prefix(normalizedPath.size() + 1);
    }
    // A remainder such as "B\C" lies deeper; "A\B" has its own entry, because Create adds every
    // parent.
    if (path.find('\\') == std::string_view::npos) names.emplace_back(path);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return FoldAscii(x) < FoldAscii(y); });
  });
  return names;
}

bool RegistryStore::Erase(std::string_view normalizedPath) {
  const auto it = index_.find(Fold(normalizedPath));
  if (it == index_.end()) return false;
  keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(it->second));
  index_.clear();
  // Keys after the erased one have moved down by one, so the old positions no longer hold and the
  // index is rebuilt.
  for (size_t i = 0; i < keys_.size(); ++i) index_.emplace(Fold(keys_[i].path), i);
  return true;
}

RegistryValue* RegistryStore::FindValue(RegistryKey& key, std::string_view name) {
  for (RegistryValue& value : key.values) {
    if (SameRegistryName(value.name, name)) return &value;
  }
  return nullptr;
}

const RegistryValue* RegistryStore::FindValue(const RegistryKey& key, std::string_view name) {
  return FindValue(const_cast<RegistryKey&>(key), name);
}

}  // namespace kestrel
