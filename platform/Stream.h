#pragma once
// Seekable byte streams: memory, file, and a bounded window over another stream.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/Exception.h"

namespace kestrel {

class EStreamError : public Exception {
public:
  using Exception::Exception;
};
// Raised when a read runs past the end of a stream, and by loaders for malformed data.
class EReadError : public EStreamError {
public:
  EReadError() : EStreamError("Stream read error") {}
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
  EWriteError() : EStreamError("Stream write error") {}
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

enum class TSeekOrigin { Begin, Current, End };

class TStream {
public:
  virtual ~TStream() = default;

  // Reads up to count bytes; answers how many were read.
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes all bytes or raises EWriteError.
  virtual void Write(const void* buffer, size_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size() = 0;

  int64_t Position() { return Seek(0, TSeekOrigin::Current); }
  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::Begin); }
  // Bytes between the position and the end (0 when the position is past the end).
  int64_t Remaining();

  // Reads exactly count bytes or raises EReadError.
  void ReadBuffer(void* buffer, size_t count);
  void WriteBuffer(const void* buffer, size_t count) { Write(buffer, count); }
  virtual uint8_t ReadByte();
  void WriteByte(uint8_t value) { Write(&value, 1); }
  // Copies count bytes (all remaining when count is negative) from source.
  void CopyFrom(TStream& source, int64_t count);
  // The whole contents when the stream is held in memory (Size() bytes), else nullptr.
  virtual const uint8_t* Memory() { return nullptr; }
};

// A growable stream held in memory.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  TMemoryStream(const void* data, size_t size);

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
  uint8_t ReadByte() override;
  const uint8_t* Memory() override { return bytes_.data(); }

  void Clear();
  void SetSize(int64_t size);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t>& Bytes() { return bytes_; }
  void LoadFromFile(const std::filesystem::path& path);
  void SaveToFile(const std::filesystem::path& path) const;

private:
  std::vector<uint8_t> bytes_;
  int64_t position_ = 0;
};

// A read-only stream over bytes owned by someone else.
class TSpanStream : public TStream {
public:
  explicit TSpanStream(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
  uint8_t ReadByte() override;
  const uint8_t* Memory() override { return bytes_.data(); }

private:
  std::span<const uint8_t> bytes_;
  int64_t position_ = 0;
};

enum class TFileMode { OpenRead, Create, OpenReadWrite };

// A buffered file stream. Open failures raise EFOpenError.
class TFileStream : public TStream {
public:
  TFileStream(const std::filesystem::path& path, TFileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  // Flushes and reports a failed write (for example a full disk) as EWriteError.
  void Flush();

private:
  std::FILE* file_ = nullptr;
};

// The bytes [start, start + length) of another stream, clipped to its end. Positions are relative
// to start; reading beyond the window reads nothing. Seeks the underlying stream on every read.
class TStreamWindow : public TStream {
public:
  TStreamWindow(TStream& base, int64_t start, int64_t length);

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return length_; }

private:
  TStream& base_;
  int64_t start_;
  int64_t length_;
  int64_t position_ = 0;
};

}  // namespace kestrel
