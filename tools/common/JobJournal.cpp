/*
 * Writes and reads the journal of a job as lines of escaped, tab-separated fields.
 * JournalWriter::Create writes the header line with the target, then Append adds one encoded
 * record at a time and flushes it before answering. ReadJournal splits the text at line breaks,
 * checks the header and hands each later line to ParseRecord, the counterpart of
 * EncodeJournalRecord. A new kind of record must be added to both, with the same fields in the
 * same order.
 */
#include "tools/common/JobJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>

#include "platform/EscapedFields.h"
#include "tools/common/FolderTree.h"

namespace kestrel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "kestrel-journal";
constexpr std::string_view kVersion = "1";

using Kind = JournalRecord::Kind;
using OldValue = JournalRecord::OldValue;

// Accepts plain decimal digits that fill the whole text: "12x", "-1", an empty text and
// 18446744073709551616, one past the largest value, are all refused.
std::optional<uint64_t> Number(const std::string& text) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string HiveName(RegistryHive hive) { return hive == RegistryHive::CurrentUser ? "user" : "machine"; }

std::optional<RegistryHive> ParseHive(const std::string& name) {
  if (name == "user") return RegistryHive::CurrentUser;
  if (name == "machine") return RegistryHive::LocalMachine;
  return std::nullopt;
}

// Each branch tests the number of fields along with the kind before it reads the rest, so an
// unknown kind or a wrong count falls through to the refusal at the end.
std::optional<JournalRecord> ParseRecord(const std::vector<std::string>& f) {
  JournalRecord r;
  const std::string& kind = f[0];
  // A default record already has the kind Done.
  if (kind == "done" && f.size() == 1) return JournalRecord{};
  if ((kind == "made" || kind == "dir") && f.size() == 2) {
    r.kind = kind == "made" ? Kind::Made : Kind::Folder;
    r.Path = f[1];
    return r;
  }
  if (kind == "temp" && f.size() == 3) {
    r.kind = Kind::Temp;
    r.Path = f[1];
    r.Name = f[2];
    return r;
  }
  if (kind == "put" && f.size() == 6) {
    const auto device = Number(f[2]), inode = Number(f[3]);
    if (!device || !inode || (f[4] != "none" && f[4] != "old" && f[4] != "beside")) return std::nullopt;
    // Marker and name must agree: "none" goes with an empty name, "old" and "beside" with a filled
    // one.
    if ((f[4] == "none") != f[5].empty()) return std::nullopt;
    r.kind = Kind::Put;
    r.Path = f[1];
    r.Device = *device;
    r.Inode = *inode;
    r.Beside = f[4] == "beside";
    r.Name = f[5];
    return r;
  }
  if (kind == "key" && f.size() == 3) {
    const auto hive = ParseHive(f[1]);
    if (!hive) return std::nullopt;
    r.kind = Kind::Key;
    r.Hive = *hive;
    r.Path = f[2];
    return r;
  }
  if (kind == "value" && f.size() == 6) {
    const auto hive = ParseHive(f[1]);
    if (!hive) return std::nullopt;
    r.kind = Kind::Value;
    r.Hive = *hive;
    r.Path = f[2];
    r.Name = f[3];
    // An absent value and an empty string are different states to restore: "none" demands an empty
    // last field, while "sz" accepts one. A "dword" must fit 32 bits, so 4294967296 is refused.
    if (f[4] == "none" && f[5].empty()) {
      r.OldKind = OldValue::None;
    } else if (f[4] == "sz") {
      r.OldKind = OldValue::String;
    } else if (f[4] == "dword" && Number(f[5]) && *Number(f[5]) <= UINT32_MAX) {
      r.OldKind = OldValue::Dword;
    } else {
      return std::nullopt;
    }
    r.Old = f[5];
    return r;
  }
  return std::nullopt;
}

// Fields are escaped before they are joined, so a tab or line break inside a path cannot be taken
// for a separator: a tab becomes %09.
std::string Join(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\t';
    AppendEscapedField(line, fields[i]);
  }
  return line + "\n";
}

}  // namespace

std::string EncodeJournalRecord(const JournalRecord& r) {
  switch (r.kind) {
    case Kind::Made: return Join({"made", r.Path});
    case Kind::Folder: return Join({"dir", r.Path});
    case Kind::Temp: return Join({"temp", r.Path, r.Name});
    case Kind::Put:
      // An empty Name wins over Beside: the record is written as "none", and reads back with
      // Beside unset.
      return Join({"put", r.Path, std::to_string(r.Device), std::to_string(r.Inode),
                   r.Name.empty() ? "none" : (r.Beside ? "beside" : "old"), r.Name});
    case Kind::Key: return Join({"key", HiveName(r.Hive), r.Path});
    case Kind::Value: {
      const char* kind = r.OldKind == OldValue::None ? "none" : (r.OldKind == OldValue::String ? "sz" : "dword");
      return Join({"value", HiveName(r.Hive), r.Path, r.Name, kind, r.Old});
    }
    case Kind::Done: return "done\n";
  }
  return {};
}

std::optional<Journal> ReadJournal(const fs::path& file) {
  struct stat st;
  // Only a missing file counts as an empty journal; any other failure must not pass for a job that
  // did nothing.
  if (::lstat(file.c_str(), &st) != 0) return errno == ENOENT ? std::optional<Journal>(Journal{}) : std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  Journal journal;
  size_t start = 0;
  bool first = true;
  for (;;) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) break;  // the rest, if any, was cut short
    const auto fields = SplitEscapedFields(std::string_view(text).substr(start, end - start));
    start = end + 1;
    if (!fields) return std::nullopt;
    if (first) {
      // A header line that is whole but wrong, or of another version, refuses the journal, unlike
      // one cut short, which leaves it empty.
      if (fields->size() != 3 || (*fields)[0] != kHeader || (*fields)[1] != kVersion || (*fields)[2].empty()) {
        return std::nullopt;
      }
      journal.Target = (*fields)[2];
      first = false;
      continue;
    }
    const auto record = ParseRecord(*fields);
    if (!record) return std::nullopt;
    journal.Records.push_back(*record);
  }
  return journal;  // without a whole first line: nothing was recorded
}

JournalWriter::~JournalWriter() { Close(); }

// Two flushes are needed: fdatasync keeps the header, and fsync on the folder keeps the file's new
// name after a power cut. On failure the writer is closed, so a later Append answers false.
bool JournalWriter::Create(const fs::path& file, const fs::path& target) {
  Close();
  // O_EXCL refuses a journal that is already there, so the records of an earlier job are not mixed
  // with new ones.
  fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return false;
  const std::string header = Join({std::string(kHeader), std::string(kVersion), target.string()});
  const Descriptor folder(::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (WriteAll(fd_, header.data(), header.size()) && ::fdatasync(fd_) == 0 && folder.Get() >= 0 &&
      ::fsync(folder.Get()) == 0) {
    return true;
  }
  Close();
  return false;
}

// The step may be taken only after true. After false the file may end in part of a line, which
// ReadJournal skips only while nothing follows it, so append nothing more.
bool JournalWriter::Append(const JournalRecord& record) {
  const std::string line = EncodeJournalRecord(record);
  return fd_ >= 0 && WriteAll(fd_, line.data(), line.size()) && ::fdatasync(fd_) == 0;
}

// Resetting fd_ makes a second call harmless; Create and the destructor both rely on that.
void JournalWriter::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace kestrel
