#pragma once
// Fetching a web address into a file, with progress and a cancel that ends a transfer at once.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

class Download {
public:
  enum class Result { Done, Failed, Cancelled };
  // Bytes received so far and the total the server announced (0 when it announced none); answers
  // false to cancel the transfer. Called on the downloading thread.
  using Progress = std::function<bool(uint64_t done, uint64_t total)>;

  virtual ~Download() = default;
  // Fetches an http or https address (following redirects to either) into file, replacing it. A
  // reply with an error status fails; a failed or cancelled transfer leaves no file.
  virtual Result ToFile(const std::string& address, const std::filesystem::path& file, const Progress& progress = {}) = 0;
  // Callable from any thread: ends a running transfer at once, and cancels every later one.
  virtual void Cancel() = 0;
};

// libcurl. A server that sends nothing for LowSpeedSeconds fails the transfer.
class CurlDownload final : public Download {
public:
  static constexpr int kLowSpeedSeconds = 30;
  static constexpr int kConnectSeconds = 30;

  CurlDownload();
  Result ToFile(const std::string& address, const std::filesystem::path& file, const Progress& progress = {}) override;
  void Cancel() override;
  // What made the last transfer fail.
  const std::string& LastError() const { return lastError_; }

private:
  std::atomic<bool> cancelled_ = false;
  std::mutex mutex_;
  void* multi_ = nullptr;  // the running transfer's multi handle, for Cancel to wake it
  std::string lastError_;
};

// "http://<host><path>" made with curl's URL API, for a host given as a bare name or address with an
// optional port ("example.org", "127.0.0.1:8080") and a path that starts with "/" and holds no "@",
// backslash, space or control byte. Nothing when either is anything else.
std::optional<std::string> HttpAddress(std::string_view host, std::string_view path);

// Whether a path may follow a host in an address: it starts with "/" and holds no "@", backslash,
// space or control byte.
bool IsPlainUrlPath(std::string_view path);

}  // namespace kestrel
