#pragma once
// Web servers on 127.0.0.1 for tests, each on a free port: python3's http.server serving a folder,
// and a small scripted server for replies that one cannot make (no length, an error status, a
// redirect, a reply that stalls).
#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace kestrel::test {

// `python3 -m http.server` serving folder; stopped with the object.
class FolderHttpServer {
public:
  explicit FolderHttpServer(const std::filesystem::path& folder);
  ~FolderHttpServer();
  FolderHttpServer(const FolderHttpServer&) = delete;
  FolderHttpServer& operator=(const FolderHttpServer&) = delete;

  int Port() const { return port_; }
  // "127.0.0.1:<port>".
  std::string Host() const;

private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// Answers each request (read up to its blank line) with what Reply gives for its path. A reply
// with Stall set sends its bytes and then keeps the connection open, sending nothing more, until
// the client goes away or the server stops.
class ScriptedHttpServer {
public:
  struct Reply {
    std::string Bytes;  // status line, headers and body as sent
    bool Stall = false;
  };
  using Script = std::function<Reply(const std::string& path)>;

  explicit ScriptedHttpServer(Script script);
  ~ScriptedHttpServer();
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  int Port() const { return port_; }
  std::string Host() const;
  int Requests() const { return requests_; }
  // Replies that have sent their bytes and now stall.
  int Stalls() const { return stalls_; }

  // "HTTP/1.0 <status>" with the body, with or without a Content-Length header.
  static Reply Text(int status, const std::string& body, bool withLength = true);

private:
  void Serve();
  void Answer(int client);

  Script script_;
  int listener_ = -1;
  int stopPipe_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> requests_ = 0;
  std::atomic<int> stalls_ = 0;
  std::thread thread_;
};

}  // namespace kestrel::test
