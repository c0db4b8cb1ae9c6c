/*
 * Answers registry queries and changes straight from the store files, keeping nothing between
 * calls but the folder. A read that needs the store loads it whole through Load and searches that
 * private copy without taking the lock. A change goes through Modify, which takes the StoreLock,
 * loads, runs the caller's function on the store and writes back only when that function answers
 * true. Key paths pass through RegistryStore::Normalize before a lookup, because the store's index
 * expects normalised paths.
 */
#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/Files.h"
#include "platform/RegistryStore.h"
#include "platform/Stream.h"

namespace kestrel {

namespace fs = std::filesystem;

namespace {

RegistryStore Load(const fs::path& path) {
  std::error_code ec;
  // A hive nobody has written yet has no file and counts as an empty store, so reads find nothing
  // and the first write starts from scratch.
  if (!fs::exists(path, ec)) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ERegistryError("The registry store " + path.string() + " cannot be read");
  // Read in pieces: a store is small, and reading stops one byte past the largest allowed.
  std::string text;
  char piece[64 * 1024];
  // The last, short piece sets the stream's fail bit but still has a positive gcount, so it is
  // appended before the next read ends the loop. A file of exactly 16 MiB fills 256 pieces and
  // passes; the loop then tries once more, and any further byte makes the text too large.
  while (text.size() <= Registry::kMaxStoreSize && in.read(piece, sizeof piece).gcount() > 0) {
    text.append(piece, static_cast<size_t>(in.gcount()));
  }
  // An ordinary end of file sets only the eof and fail bits; bad() singles out a real read error,
  // which must not pass for a shorter store.
  if (in.bad()) throw ERegistryError("The registry store " + path.string() + " cannot be read");
  if (text.size() > Registry::kMaxStoreSize) {
    throw ERegistryError("The registry store " + path.string() + " is damaged (too large); it is left as it is");
  }
  return RegistryStore::Parse(text, path.string());
}

// Held while one change is read, made and written, so that two programs never interleave.
class StoreLock {
public:
  explicit StoreLock(const fs::path& store) {
    std::error_code ec;
    // A failure here is not reported at once: without the folder the open below fails and raises
    // EFOpenError.
    fs::create_directories(store.parent_path(), ec);
    const fs::path path = store.string() + ".lock";
    // The lock is taken on a file of its own that stays in place afterwards, so every program
    // locks the same file even when the store is replaced. O_CLOEXEC keeps a started program from
    // inheriting the descriptor, and with it the lock.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw EFOpenError("Cannot open " + path.string() + ": " + std::strerror(errno));
    // Waits without a time limit for another holder; a signal can interrupt the wait, in which
    // case it is simply resumed.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        // close may change errno, so the reason is saved first.
        const int error = errno;
        ::close(fd_);
        throw EFOpenError("Cannot lock " + path.string() + ": " + std::strerror(error));
      }
    }
  }
  // Closing the descriptor also gives up the flock.
  ~StoreLock() { ::close(fd_); }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

private:
  int fd_;
};

// Runs change on the loaded store under the lock; writes the store back when it answers true.
template <typename Change>
void Modify(const fs::path& path, Change change) {
  // The lock must come before Load: a store read earlier could miss another program's change, and
  // writing it back would undo that change. It is held until the write is done. An exception from
  // Load or change skips the write and leaves the store untouched.
  StoreLock lock(path);
  RegistryStore store = Load(path);
  if (change(store)) ReplaceFile(path, store.Serialize());
}

// Sets a value, creating the key first. Find cannot answer null here, because Create has just
// indexed the same path; it must run after Create, which may move the keys in memory.
void SetValue(RegistryStore& store, std::string_view key, std::string_view name, const RegistryValue& value) {
  const std::string path = RegistryStore::Normalize(key);
  store.Create(path);
  RegistryKey& target = *store.Find(path);
  if (RegistryValue* existing = RegistryStore::FindValue(target, name)) {
    // The spelling first stored wins: writing "PATH" over "Path" changes type and data, but the
    // name stays "Path".
    const std::string keptName = existing->name;
    *existing = value;
    existing->name = keptName;
  } else {
    target.values.push_back(value);
  }
}

}  // namespace

// An empty variable counts as unset, and a relative XDG_CONFIG_HOME is passed over in favour of
// HOME. KESTREL_REGISTRY_DIR is taken exactly as given.
fs::path Registry::DefaultFolder(const Environment& environment) {
  if (auto folder = environment("KESTREL_REGISTRY_DIR"); folder && !folder->empty()) return *folder;
  if (auto config = environment("XDG_CONFIG_HOME"); config && !config->empty() && config->front() == '/') {
    return fs::path(*config) / "kestrel" / "registry";
  }
  if (auto home = environment("HOME"); home && !home->empty()) return fs::path(*home) / ".config" / "kestrel" / "registry";
  throw Exception("No folder for the registry: neither KESTREL_REGISTRY_DIR, XDG_CONFIG_HOME nor HOME is set");
}

fs::path Registry::StorePath(RegistryHive hive) const {
  return folder_ / (hive == RegistryHive::CurrentUser ? "user.reg" : "machine.reg");
}

bool Registry::KeyExists(RegistryHive hive, std::string_view key) const {
  const std::string path = RegistryStore::Normalize(key);
  // The root exists in every hive, even one without a store, so it is answered without reading the
  // file.
  return path.empty() || Load(StorePath(hive)).Find(path) != nullptr;
}

std::vector<std::string> Registry::SubKeys(RegistryHive hive, std::string_view key) const {
  return Load(StorePath(hive)).SubKeys(RegistryStore::Normalize(key));
}

std::vector<std::string> Registry::ValueNames(RegistryHive hive, std::string_view key) const {
  std::vector<std::string> names;
  const RegistryStore store = Load(StorePath(hive));
  if (const RegistryKey* found = store.Find(RegistryStore::Normalize(key))) {
    for (const RegistryValue& value : found->values) names.push_back(value.name);
  }
  return names;
}

std::optional<std::string> Registry::ReadString(RegistryHive hive, std::string_view key, std::string_view name) const {
  const RegistryStore store = Load(StorePath(hive));
  const RegistryKey* found = store.Find(RegistryStore::Normalize(key));
  const RegistryValue* value = found ? RegistryStore::FindValue(*found, name) : nullptr;
  // No conversion between the types: a number is not handed out as text, nor text as a number in
  // ReadDword.
  if (!value || value->isDword) return std::nullopt;
  return value->text;
}

std::optional<uint32_t> Registry::ReadDword(RegistryHive hive, std::string_view key, std::string_view name) const {
  const RegistryStore store = Load(StorePath(hive));
  const RegistryKey* found = store.Find(RegistryStore::Normalize(key));
  const RegistryValue* value = found ? RegistryStore::FindValue(*found, name) : nullptr;
  if (!value || !value->isDword) return std::nullopt;
  return value->number;
}

void Registry::CreateKey(RegistryHive hive, std::string_view key) {
  // Create answers false for a key that is already there, so the store is not rewritten then.
  Modify(StorePath(hive), [&](RegistryStore& store) { return store.Create(RegistryStore::Normalize(key)); });
}

void Registry::WriteString(RegistryHive hive, std::string_view key, std::string_view name, std::string_view value) {
  Modify(StorePath(hive), [&](RegistryStore& store) {
    SetValue(store, key, name, RegistryValue{std::string(name), false, std::string(value), 0});
    return true;
  });
}

void Registry::WriteDword(RegistryHive hive, std::string_view key, std::string_view name, uint32_t value) {
  Modify(StorePath(hive), [&](RegistryStore& store) {
    SetValue(store, key, name, RegistryValue{std::string(name), true, {}, value});
    return true;
  });
}

bool Registry::DeleteValue(RegistryHive hive, std::string_view key, std::string_view name) {
  // Modify returns nothing, so the lambda reports its result through this captured variable as
  // well.
  bool deleted = false;
  Modify(StorePath(hive), [&](RegistryStore& store) {
    RegistryKey* found = store.Find(RegistryStore::Normalize(key));
    if (!found) return false;
    auto& values = found->values;
    for (auto it = values.begin(); it != values.end(); ++it) {
      if (SameRegistryName(it->name, name)) {
        values.erase(it);
        deleted = true;
        // Erasing invalidates the iterator, and names are unique within a key, so the search ends
        // here.
        break;
      }
    }
    return deleted;
  });
  return deleted;
}

bool Registry::DeleteKey(RegistryHive hive, std::string_view key) {
  bool deleted = false;
  const std::string path = RegistryStore::Normalize(key);
  if (path.empty()) return false;
  Modify(StorePath(hive), [&](RegistryStore& store) {
    // Erase removes just the one key with its values, so a key with subkeys is refused; otherwise
    // they would stay behind without a parent.
    if (!store.Find(path) || !store.SubKeys(path).empty()) return false;
    deleted = store.Erase(path);
    return deleted;
  });
  return deleted;
}

}  // namespace kestrel
