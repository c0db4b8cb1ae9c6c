/*
 * Runs CurlDownload against small local HTTP servers and looks at the result, the target file and
 * the progress calls. A folder server gives a real file, while scripted servers give redirects,
 * errors and a reply that stalls. A transfer that fails or is cancelled must leave no target file
 * behind. Cancelling is tried both from another thread and through the progress callback. The last
 * test checks how an address is put together from host and path.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/Download.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using test::ReadFileBytes;
using test::ScriptedHttpServer;
using test::TempDir;

std::string ReadText(const std::filesystem::path& file) {
  const auto bytes = ReadFileBytes(file);
  return {bytes.begin(), bytes.end()};
}

TEST(Download, FetchesAFolderServersFileWithItsProgress) {
  TempDir served;
  std::string body(300000, '\0');
  // The bytes step by 7, and i / 1000 shifts the pattern as it goes, so it does not simply repeat
  // every 256 bytes and a misplaced block would show.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + i / 1000);
  served.Write("files/update.zip", body);
  test::FolderHttpServer server(served.Path());
  TempDir dir;
  const auto target = dir / "update.zip";
  // The target already exists, so success also means that its old contents are gone.
  test::WriteFileBytes(target, "older and longer than nothing");

  CurlDownload download;
  uint64_t lastDone = 0, lastTotal = 0;
  bool fell = false;
  const auto result = download.ToFile("http://" + server.Host() + "/files/update.zip", target,
                                      [&](uint64_t done, uint64_t total) {
                                        // Remembers a single step backwards, which the last values
                                        // alone would not reveal.
                                        fell |= done < lastDone;
                                        lastDone = done;
                                        lastTotal = total;
                                        return true;
                                      });
  ASSERT_EQ(result, Download::Result::Done) << download.LastError();
  EXPECT_EQ(ReadText(target), body);
  EXPECT_EQ(lastDone, body.size());
  EXPECT_EQ(lastTotal, body.size());
  EXPECT_FALSE(fell);
}

TEST(Download, RepliesThatFailOrSucceedAsScripted) {
  ScriptedHttpServer server([](const std::string& path) {
    // The last argument leaves out the length, so a done transfer reports a total of 0.
    if (path == "/no-length") return ScriptedHttpServer::Text(200, "Version[355]", false);
    if (path == "/moved") return ScriptedHttpServer::Reply{"HTTP/1.0 302 Found\r\nLocation: /no-length\r\n\r\n"};
    // A redirect may lead to another HTTP address but not to a different scheme. Otherwise a
    // server could have a local file copied into the target.
    if (path == "/to-file") return ScriptedHttpServer::Reply{"HTTP/1.0 302 Found\r\nLocation: file:///etc/passwd\r\n\r\n"};
    if (path == "/to-ftp") return ScriptedHttpServer::Reply{"HTTP/1.0 302 Found\r\nLocation: ftp://127.0.0.1/x\r\n\r\n"};
    if (path == "/server-error") return ScriptedHttpServer::Text(500, "broken");
    return ScriptedHttpServer::Text(404, "<html>not here</html>");
  });
  struct Case {
    std::string address;
    Download::Result result;
    std::string body;  // when done
  };
  const std::string site = "http://" + server.Host();
  const Case cases[] = {
      {site + "/no-length", Download::Result::Done, "Version[355]"},
      {site + "/moved", Download::Result::Done, "Version[355]"},
      {site + "/missing", Download::Result::Failed, ""},
      {site + "/server-error", Download::Result::Failed, ""},
      {site + "/to-file", Download::Result::Failed, ""},
      {site + "/to-ftp", Download::Result::Failed, ""},
      {"file:///etc/passwd", Download::Result::Failed, ""},
      {"ftp://127.0.0.1/x", Download::Result::Failed, ""},
      {"http://127.0.0.1:1/refused", Download::Result::Failed, ""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const auto target = dir / "reply.tmp";
    CurlDownload download;
    // Starts at a value no reply gives, so the 0 expected below must have come from a progress
    // call.
    uint64_t total = 99;
    // The comma expression stores the total and then answers true, which lets the transfer go on.
    EXPECT_EQ(download.ToFile(c.address, target, [&](uint64_t, uint64_t t) { return total = t, true; }), c.result);
    if (c.result == Download::Result::Done) {
      EXPECT_EQ(ReadText(target), c.body);
      EXPECT_EQ(total, 0u);  // no length announced
    } else {
      EXPECT_FALSE(std::filesystem::exists(target));  // no partial reply stays
      EXPECT_FALSE(download.LastError().empty());
    }
  }
}

TEST(Download, CancelEndsAStalledTransferAndEveryLaterOne) {
  ScriptedHttpServer server([](const std::string&) {
    // Announces 100000 bytes, sends 11 and then goes quiet with the connection held open, so the
    // transfer can neither finish nor fail by itself.
    return ScriptedHttpServer::Reply{"HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\nfirst bytes", true};
  });
  TempDir dir;
  CurlDownload download;
  std::mutex mutex;
  std::condition_variable arrived;
  bool started = false;
  // Starts as Done, so Cancelled can only come from the worker.
  Download::Result result = Download::Result::Done;
  std::thread worker([&] {
    result = download.ToFile("http://" + server.Host() + "/stalls", dir / "stalled.tmp", [&](uint64_t done, uint64_t) {
      // Progress may be reported before data arrives. Waiting for a first byte makes sure that the
      // cancel hits a running transfer.
      if (done > 0) {
        std::lock_guard lock(mutex);
        started = true;
        arrived.notify_all();
      }
      return true;
    });
  });
  {
    std::unique_lock lock(mutex);
    // The predicate covers a notification that came before this wait began.
    arrived.wait(lock, [&] { return started; });
  }
  download.Cancel();  // from another thread, while curl waits on the silent server
  // The result is written without the lock, so it may be read only after the join.
  worker.join();
  EXPECT_EQ(result, Download::Result::Cancelled);
  EXPECT_FALSE(std::filesystem::exists(dir / "stalled.tmp"));
  // Cancelling sticks to the object: a later call answers Cancelled at once, and the request count
  // of 1 shows that it never reached the server.
  EXPECT_EQ(download.ToFile("http://" + server.Host() + "/again", dir / "again.tmp"), Download::Result::Cancelled);
  EXPECT_EQ(server.Requests(), 1);
}

TEST(Download, ProgressThatAnswersFalseCancels) {
  ScriptedHttpServer server([](const std::string&) { return ScriptedHttpServer::Text(200, std::string(5000, 'x')); });
  TempDir dir;
  CurlDownload download;
  EXPECT_EQ(download.ToFile("http://" + server.Host() + "/", dir / "x.tmp", [](uint64_t, uint64_t) { return false; }),
            Download::Result::Cancelled);
  EXPECT_FALSE(std::filesystem::exists(dir / "x.tmp"));
}

TEST(Download, HttpAddressKeepsTheHostAndRefusesTricks) {
  struct Case {
    std::string host, path;
    std::optional<std::string> address;
  };
  // Host and path are joined as plain text, so each must be unable to change the meaning of the
  // other. A path "@other.host/x" would turn the intended host into a user name, hence the
  // required leading slash. An @, a backslash, a space or a control character is refused, and a
  // port must be a number. The explicit length 4 keeps the NUL byte inside the string.
  const Case cases[] = {
      {"skyforge.example", "/maj/SkyforgeUpdate.zip", "http://skyforge.example/maj/SkyforgeUpdate.zip"},
      {"127.0.0.1:8080", "/version.php", "http://127.0.0.1:8080/version.php"},
      {"skyforge.example", "/", "http://skyforge.example/"},
      {"skyforge.example", "@other.host/x", std::nullopt},
      {"skyforge.example", "/x@other.host/", std::nullopt},
      {"skyforge.example", "/a\\b", std::nullopt},
      {"skyforge.example", "/a b", std::nullopt},
      {"skyforge.example", "/a\tb", std::nullopt},
      {"skyforge.example", std::string("/a\0b", 4), std::nullopt},
      {"skyforge.example", "/a\x7f", std::nullopt},
      {"skyforge.example", "x", std::nullopt},
      {"skyforge.example", "", std::nullopt},
      {"", "/x", std::nullopt},
      {"user@skyforge.example", "/x", std::nullopt},
      {"skyforge.example/evil", "/x", std::nullopt},
      {"skyforge.example?q", "/x", std::nullopt},
      {"skyforge.example#f", "/x", std::nullopt},
      {"skyforge.example:notaport", "/x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host + " " + c.path);
    EXPECT_EQ(HttpAddress(c.host, c.path), c.address);
  }
}

}  // namespace
}  // namespace kestrel
