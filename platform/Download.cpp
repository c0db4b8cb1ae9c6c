/*
 * Fetches a web address into a file on the calling thread, driving curl through a multi handle
 * because another thread can wake that kind of wait. ToFile opens the file, runs the transfer
 * until it ends or the cancel flag is seen, then sorts the outcome and deletes the file unless the
 * result is Done. Curl's two callbacks reach the running call through a Transfer on its stack.
 * HttpAddress is independent of transfers and uses curl's URL parser to check and join a host and
 * a path.
 */
#include "platform/Download.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <system_error>

namespace kestrel {

namespace {

// Curl's global setup has to come before its other calls. HttpAddress can run with no CurlDownload
// in existence, so both come through here.
void StartCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  FILE* file = nullptr;
  const Download::Progress* progress = nullptr;
  const std::atomic<bool>* cancelled = nullptr;
  bool writeFailed = false;
};

// Returning fewer bytes than were offered makes curl abort with a write error. writeFailed tells a
// failed write apart from a cancel, which ends the same way.
size_t WriteData(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (*transfer.cancelled) return 0;
  const size_t bytes = size * count;
  if (std::fwrite(data, 1, bytes, transfer.file) != bytes) {
    transfer.writeFailed = true;
    return 0;
  }
  return bytes;
}

// A nonzero answer aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which ToFile reports as
// Cancelled. A progress function that throws therefore counts as a cancel too.
int ReportProgress(void* user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (*transfer.cancelled) return 1;
  if (!*transfer.progress) return 0;
  try {
    return (*transfer.progress)(static_cast<uint64_t>(std::max<curl_off_t>(done, 0)),
                                static_cast<uint64_t>(std::max<curl_off_t>(total, 0)))
               ? 0
               : 1;
  } catch (...) {
    return 1;  // nothing crosses curl's callback
  }
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

}  // namespace

CurlDownload::CurlDownload() { StartCurl(); }

Download::Result CurlDownload::ToFile(const std::string& address, const std::filesystem::path& file,
                                      const Progress& progress) {
  lastError_.clear();
  // The flag is never cleared, so after Cancel this object refuses further downloads before
  // touching the target file.
  if (cancelled_) return Result::Cancelled;
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) {
    lastError_ = "curl cannot start";
    return Result::Failed;
  }
  Transfer transfer;
  transfer.progress = &progress;
  transfer.cancelled = &cancelled_;
  transfer.file = std::fopen(file.c_str(), "wb");
  if (!transfer.file) {
    lastError_ = std::error_code(errno, std::generic_category()).message();
    return Result::Failed;
  }

  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, address.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  // Without this, the body of an error reply would be stored as if it were the wanted file.
  curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
  // Keeps curl from using signals for its timeouts, which matters when the transfer runs off the
  // main thread.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, static_cast<long>(kConnectSeconds));
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(kLowSpeedSeconds));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteData);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &ReportProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
  char errorText[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
  curl_multi_add_handle(multi.get(), e);
  {
    // Cancel uses multi_ under the same lock. It is cleared again before the handle is destroyed,
    // so Cancel cannot wake a dead one.
    std::lock_guard lock(mutex_);
    multi_ = multi.get();
  }

  CURLcode code = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
    // Also catches a Cancel that came before multi_ was set and so had nothing to wake.
    if (cancelled_) {
      code = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    if (running == 0) {
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        // The return value of curl_multi_perform covers only the multi handle; the transfer's own
        // outcome arrives in this message.
        if (message->msg == CURLMSG_DONE) code = message->data.result;
      }
      break;
    }
    // Cancel wakes this wait.
    curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
  }
  {
    std::lock_guard lock(mutex_);
    multi_ = nullptr;
  }
  curl_multi_remove_handle(multi.get(), e);
  // Closing flushes buffered data, so a full disk may show up only here.
  const bool closed = std::fclose(transfer.file) == 0;

  Result result = Result::Done;
  // Cancellation is tested first because a cancel noticed in WriteData comes back as a write
  // error.
  if (cancelled_ || code == CURLE_ABORTED_BY_CALLBACK) {
    result = Result::Cancelled;
  } else if (code != CURLE_OK || transfer.writeFailed || !closed) {
    lastError_ = transfer.writeFailed || !closed ? "the file cannot be written"
                 : errorText[0]                  ? errorText
                                                 : curl_easy_strerror(code);
    result = Result::Failed;
  }
  if (result != Result::Done) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
  return result;
}

void CurlDownload::Cancel() {
  // Set before taking the lock: if multi_ is still null, ToFile finds the flag after its next
  // curl_multi_perform.
  cancelled_ = true;
  std::lock_guard lock(mutex_);
  if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

bool IsPlainUrlPath(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '@' || c == '\\' || c == ' ' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

std::optional<std::string> HttpAddress(std::string_view host, std::string_view path) {
  if (host.empty() || !IsPlainUrlPath(path)) return std::nullopt;
  for (const char c : host) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are refused in a host, though IsPlainUrlPath lets them through in a path.
    if (c == '/' || c == '@' || c == '\\' || c == '?' || c == '#' || c == ' ' || byte < 0x20 || byte >= 0x7F) {
      return std::nullopt;
    }
  }
  StartCurl();
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return std::nullopt;
  const std::string base = "http://" + std::string(host) + "/";
  if (curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
  // The host text must have been a host and nothing else.
  for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS, CURLUPART_QUERY, CURLUPART_FRAGMENT}) {
    char* value = nullptr;
    const CURLUcode got = curl_url_get(url.get(), part, &value, 0);
    curl_free(value);
    if (got == CURLUE_OK) return std::nullopt;
  }
  const std::string pathText(path);
  if (curl_url_set(url.get(), CURLUPART_PATH, pathText.c_str(), 0) != CURLUE_OK) return std::nullopt;
  char* text = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return std::nullopt;
  std::string answer = text;
  curl_free(text);
  return answer;
}

}  // namespace kestrel
