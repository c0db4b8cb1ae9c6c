/*
 * Runs two loopback HTTP servers for tests: a python3 child process whose port is read from its
 * first output line, and a socket server whose thread answers from a callback. The scripted server
 * takes one connection at a time: Serve accepts, Answer reads the request head, asks the script
 * and sends the reply, then the connection is closed. Each poll watches the stop pipe beside the
 * socket, so the destructor ends the thread with one byte. That byte is not read back, so it also
 * wakes the polls that come after.
 */
#include "tests/support/HttpTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace kestrel::test {

// ---- python3 -m http.server

FolderHttpServer::FolderHttpServer(const std::filesystem::path& folder) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string directory = folder.string();
  // Port 0 lets the system pick a free port. With -u the line naming it comes out at once instead
  // of waiting in python's buffer while this constructor waits for it.
  std::vector<const char*> argv = {"/usr/bin/python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                                   "--directory", directory.c_str(), nullptr};
  const int spawned =
      posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    throw std::runtime_error("python3 cannot start");
  }
  // "Serving HTTP on 127.0.0.1 port <n> (...) ..." once it listens.
  std::string line;
  // The parent's write end is closed by now, so a child that dies early gives end of file here,
  // not an endless wait.
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  // " port " is 6 characters long, so in "... port 8123 (..." atoi starts at 8123 and stops at the
  // space. Without a match port_ stays 0, which counts as a failed start.
  const auto at = line.find(" port ");
  if (at != std::string::npos) port_ = std::atoi(line.c_str() + at + 6);
  // No destructor runs after a throwing constructor, so the child is ended and reaped here.
  if (port_ <= 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    throw std::runtime_error("http.server did not start: " + line);
  }
}

FolderHttpServer::~FolderHttpServer() {
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

std::string FolderHttpServer::Host() const { return "127.0.0.1:" + std::to_string(port_); }

// ---- scripted server

ScriptedHttpServer::ScriptedHttpServer(Script script) : script_(std::move(script)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port is left 0, so bind picks a free one and getsockname writes it back into address.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("the test server cannot listen");
  }
  port_ = ntohs(address.sin_port);
  // Started last, since the thread uses the listener and the stop pipe at once.
  thread_ = std::thread([this] { Serve(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
  const char stop = 1;
  (void)!::write(stopPipe_[1], &stop, 1);
  // The thread polls these descriptors until it ends, so they are closed only after the join.
  thread_.join();
  ::close(listener_);
  ::close(stopPipe_[0]);
  ::close(stopPipe_[1]);
}

std::string ScriptedHttpServer::Host() const { return "127.0.0.1:" + std::to_string(port_); }

// Text(404, "no") gives "HTTP/1.0 404 Error", "Content-Length: 2", a blank line and "no". Without
// the length, the closing connection marks the end of the body.
ScriptedHttpServer::Reply ScriptedHttpServer::Text(int status, const std::string& body, bool withLength) {
  std::string head = "HTTP/1.0 " + std::to_string(status) + (status < 400 ? " OK" : " Error") + "\r\n";
  if (withLength) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return {head + "\r\n" + body, false};
}

void ScriptedHttpServer::Serve() {
  for (;;) {
    pollfd waits[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) continue;
    if (waits[1].revents) return;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    Answer(client);
    ::close(client);
  }
}

void ScriptedHttpServer::Answer(int client) {
  std::string request;
  char buffer[1024];
  while (request.find("\r\n\r\n") == std::string::npos) {
    pollfd waits[2] = {{client, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0 || waits[1].revents) return;
    const ssize_t got = ::read(client, buffer, sizeof buffer);
    if (got <= 0) return;
    request.append(buffer, static_cast<size_t>(got));
  }
  ++requests_;
  // "GET <path> HTTP/1.1"
  const size_t start = request.find(' ') + 1;
  // For "GET /a HTTP/1.1" start is 4 and the next space is at 6, which gives "/a".
  const std::string path = request.substr(start, request.find(' ', start) - start);
  // Runs on the server thread, so state the script shares with the test needs its own locking.
  const Reply reply = script_(path);
  for (size_t sent = 0; sent < reply.Bytes.size();) {
    // With MSG_NOSIGNAL a client that has hung up gives an error here, not a SIGPIPE that ends the
    // test program. A send may take only part of the bytes, hence the loop.
    const ssize_t wrote = ::send(client, reply.Bytes.data() + sent, reply.Bytes.size() - sent, MSG_NOSIGNAL);
    if (wrote <= 0) return;
    sent += static_cast<size_t>(wrote);
  }
  if (!reply.Stall) return;
  ++stalls_;
  // Until the client hangs up or the server stops.
  for (;;) {
    pollfd waits[2] = {{client, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) continue;
    if (waits[1].revents) return;
    if (::read(client, buffer, sizeof buffer) <= 0) return;
  }
}

}  // namespace kestrel::test
