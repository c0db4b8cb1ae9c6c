#pragma once
// The journal of a job that changes a folder: one record per step, each written and flushed to disk
// before the step is taken. After a kill or a power cut it tells what the job may have done, so that
// it can be undone (or, once the job has marked itself done, finished).
//
// File format (text): a first line "kestrel-journal<TAB>1<TAB><target folder>", then one line per
// record, fields separated by tabs; bytes below 0x21, '%' and 0x7F are written as %HH. A last line
// without its line break was cut short by the kill: its step was never taken, and it is ignored.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace kestrel {

struct JournalRecord {
  enum class Kind : uint8_t {
    Made,    // Path: a folder made for the job (absolute), removed with it when empty
    Folder,  // Path: a folder made in the target (relative)
    Temp,    // Path: the item a copy is made for; Name: the copy, beside it
    Put,     // Path: a file about to arrive in the target as the file Device:Inode; the file it
             // replaces goes to Name in the backups folder, or beside itself when Beside is set
    Key,     // Path: a registry key of Hive about to be made
    Value,   // Path: a registry key of Hive; Name: its value, about to be written; Old: what it held
    Done,    // the job finished: nothing is undone
  };
  enum class OldValue : uint8_t { None, String, Dword };

  Kind kind = Kind::Done;
  std::string Path{};
  std::string Name{};
  uint64_t Device = 0;
  uint64_t Inode = 0;
  bool Beside = false;
  RegistryHive Hive = RegistryHive::LocalMachine;
  OldValue OldKind = OldValue::None;
  std::string Old{};  // the string, or the 32-bit number in decimal

  bool operator==(const JournalRecord&) const = default;
};

struct Journal {
  std::filesystem::path Target;
  std::vector<JournalRecord> Records;
  bool Finished() const { return !Records.empty() && Records.back().kind == JournalRecord::Kind::Done; }
};

// One record as a line of the journal, with its line break.
std::string EncodeJournalRecord(const JournalRecord& record);
// Reads a journal. One that is missing or whose first line is not whole holds no record (the job
// stopped before its first step); nothing when it cannot be read or a whole line is damaged.
std::optional<Journal> ReadJournal(const std::filesystem::path& file);

// Appends records to a journal, each flushed to disk before Append answers.
class JournalWriter {
public:
  JournalWriter() = default;
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // Creates the journal with its first line, flushed, and flushes its folder. False when it cannot.
  bool Create(const std::filesystem::path& file, const std::filesystem::path& target);
  bool Append(const JournalRecord& record);
  void Close();

private:
  int fd_ = -1;
};

}  // namespace kestrel
