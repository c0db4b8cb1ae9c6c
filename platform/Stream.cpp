/*
 * Implements byte streams over owned memory, borrowed bytes, a C file and a slice of another
 * stream. The base class builds exact reads and copying on the virtual Read and Write: Read may
 * give fewer bytes than asked, and ReadBuffer turns a shortfall into EReadError. The memory, span
 * and window streams keep their own position and share ResolveSeek, while the file stream leaves
 * its position to the C library.
 */
#include "platform/Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kestrel {

namespace {

// Clamps at 0 but not at the end. With size 100, an offset of -10 from End gives 90, -150 gives 0
// and 20 gives 120, where a read returns nothing.
int64_t ResolveSeek(int64_t offset, TSeekOrigin origin, int64_t position, int64_t size) {
  int64_t target = offset;
  if (origin == TSeekOrigin::Current) target = position + offset;
  if (origin == TSeekOrigin::End) target = size + offset;
  return std::max<int64_t>(target, 0);
}

// Copies what is left and advances by just that much: at position 90 of 100, a count of 20 copies
// 10 bytes and ends at 100.
size_t ReadFromBytes(std::span<const uint8_t> bytes, int64_t& position, void* buffer, size_t count) {
  const int64_t size = static_cast<int64_t>(bytes.size());
  if (position >= size || count == 0) return 0;
  const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), size - position));
  std::memcpy(buffer, bytes.data() + position, n);
  position += static_cast<int64_t>(n);
  return n;
}

// A path as a message shows it: a control byte, which would print as nothing, as \xNN.
std::string Shown(const std::string& path) {
  std::string shown;
  for (const char c : path) {
    // Where char is signed, UTF-8 bytes above 0x7F are negative and would be taken for control
    // bytes; as unsigned they pass unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
      continue;
    }
    // Room for the backslash, the x, two digits and the terminator; a newline becomes \x0A.
    char code[5];
    std::snprintf(code, sizeof code, "\\x%02X", byte);
    shown += code;
  }
  return shown;
}

}  // namespace

int64_t TStream::Remaining() {
  const int64_t position = Position();
  return std::max<int64_t>(Size() - position, 0);
}

void TStream::ReadBuffer(void* buffer, size_t count) {
  // On a shortfall the bytes that were there have already been consumed, so the position has moved
  // when this throws.
  if (count != 0 && Read(buffer, count) != count) throw EReadError();
}

uint8_t TStream::ReadByte() {
  uint8_t value;
  ReadBuffer(&value, 1);
  return value;
}

void TStream::CopyFrom(TStream& source, int64_t count) {
  // The remaining length is taken once, before copying. A count of 150000 then goes as 65536,
  // 65536 and 18928 bytes; if the source ends early, the chunks before the failing one are already
  // written.
  if (count < 0) count = source.Remaining();
  uint8_t chunk[65536];
  while (count > 0) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(count, sizeof chunk));
    source.ReadBuffer(chunk, n);
    Write(chunk, n);
    count -= static_cast<int64_t>(n);
  }
}

// ---- TMemoryStream

TMemoryStream::TMemoryStream(const void* data, size_t size)
    : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

size_t TMemoryStream::Read(void* buffer, size_t count) {
  return ReadFromBytes(bytes_, position_, buffer, count);
}

uint8_t TMemoryStream::ReadByte() {
  if (position_ >= static_cast<int64_t>(bytes_.size())) throw EReadError();
  return bytes_[static_cast<size_t>(position_++)];
}

void TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return;
  const size_t end = static_cast<size_t>(position_) + count;
  // Writing past the end fills the gap with zeros: size 10, position 15 and 5 bytes give size 20
  // with bytes 10 to 14 zero. Growth may move the storage, so buffer must not point into this
  // stream.
  if (end > bytes_.size()) bytes_.resize(end);
  std::memcpy(bytes_.data() + position_, buffer, count);
  position_ = static_cast<int64_t>(end);
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  position_ = ResolveSeek(offset, origin, position_, Size());
  return position_;
}

void TMemoryStream::Clear() {
  bytes_.clear();
  position_ = 0;
}

void TMemoryStream::SetSize(int64_t size) {
  // A negative size counts as 0. Growth adds zeros and leaves the position; shrinking pulls a
  // position beyond the new end back to it.
  bytes_.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
  position_ = std::min(position_, Size());
}

void TMemoryStream::LoadFromFile(const std::filesystem::path& path) {
  TFileStream file(path, TFileMode::OpenRead);
  const int64_t size = file.Size();
  // Read into a separate vector first, so a failed read leaves the old contents and position
  // untouched.
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  file.ReadBuffer(bytes.data(), bytes.size());
  bytes_ = std::move(bytes);
  position_ = 0;
}

void TMemoryStream::SaveToFile(const std::filesystem::path& path) const {
  TFileStream file(path, TFileMode::Create);
  file.Write(bytes_.data(), bytes_.size());
  // The destructor ignores the result of closing, so a write that fails only when the buffer
  // empties is reported here.
  file.Flush();
}

// ---- TSpanStream

size_t TSpanStream::Read(void* buffer, size_t count) {
  return ReadFromBytes(bytes_, position_, buffer, count);
}

uint8_t TSpanStream::ReadByte() {
  if (position_ >= static_cast<int64_t>(bytes_.size())) throw EReadError();
  return bytes_[static_cast<size_t>(position_++)];
}

void TSpanStream::Write(const void*, size_t) { throw EWriteError(); }

int64_t TSpanStream::Seek(int64_t offset, TSeekOrigin origin) {
  position_ = ResolveSeek(offset, origin, position_, Size());
  return position_;
}

// ---- TFileStream

TFileStream::TFileStream(const std::filesystem::path& path, TFileMode mode) {
  // Create empties an existing file; OpenReadWrite keeps its contents and fails if there is none.
  const char* how = mode == TFileMode::OpenRead ? "rb" : mode == TFileMode::Create ? "wb" : "r+b";
  file_ = std::fopen(path.c_str(), how);
  if (!file_) {
    const char* verb = mode == TFileMode::Create ? "Cannot create file" : "Cannot open file";
    throw EFOpenError(std::string(verb) + " \"" + Shown(path.string()) + "\". " + std::strerror(errno));
  }
}

TFileStream::~TFileStream() {
  if (file_) std::fclose(file_);
}

// A short count can mean the end or a read error; ReadBuffer raises EReadError for both.
size_t TFileStream::Read(void* buffer, size_t count) { return std::fread(buffer, 1, count, file_); }

void TFileStream::Write(const void* buffer, size_t count) {
  if (count != 0 && std::fwrite(buffer, 1, count, file_) != count) throw EWriteError();
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == TSeekOrigin::Begin ? SEEK_SET : origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END;
  // Position() comes in as Current with 0 and only asks, without disturbing the C library's
  // buffer. Unlike the other streams, a seek to before the start raises EReadError instead of
  // stopping at 0.
  if (!(origin == TSeekOrigin::Current && offset == 0)) {
    if (::fseeko(file_, static_cast<off_t>(offset), whence) != 0) throw EReadError();
  }
  return static_cast<int64_t>(::ftello(file_));
}

int64_t TFileStream::Size() {
  // Measured by going to the end and back, so the caller's position is kept.
  const off_t here = ::ftello(file_);
  ::fseeko(file_, 0, SEEK_END);
  const off_t size = ::ftello(file_);
  ::fseeko(file_, here, SEEK_SET);
  return static_cast<int64_t>(size);
}

void TFileStream::Flush() {
  if (std::fflush(file_) != 0) throw EWriteError();
}

// ---- TStreamWindow

TStreamWindow::TStreamWindow(TStream& base, int64_t start, int64_t length) : base_(base), start_(start) {
  // The length is fixed here: over 100 bytes, start 90 and length 20 give 10, and start 120 gives
  // 0. Later growth of the base is not seen.
  const int64_t available = std::max<int64_t>(base.Size() - start, 0);
  length_ = std::clamp<int64_t>(length, 0, available);
}

size_t TStreamWindow::Read(void* buffer, size_t count) {
  if (position_ >= length_) return 0;
  const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), length_ - position_));
  // Other users of the base may have moved it since the last read, so its position is set anew:
  // start 90 and position 4 read from 94.
  base_.SetPosition(start_ + position_);
  const size_t got = base_.Read(buffer, n);
  position_ += static_cast<int64_t>(got);
  return got;
}

void TStreamWindow::Write(const void*, size_t) { throw EWriteError(); }

int64_t TStreamWindow::Seek(int64_t offset, TSeekOrigin origin) {
  position_ = ResolveSeek(offset, origin, position_, length_);
  return position_;
}

}  // namespace kestrel
