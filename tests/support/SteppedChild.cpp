/*
 * Runs a program over two pipes, one bringing its step numbers back and one taking a go-ahead byte
 * to it. A test alternates Next and GoOn, then finishes with Kill or Wait, which both reap the
 * process. The destructor kills and reaps a child that was not.
 */
#include "tests/support/SteppedChild.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace kestrel::test {

SteppedChild::SteppedChild(const std::vector<std::string>& words, const std::vector<std::string>& environment) {
  int report[2], ack[2];
  if (::pipe(report) != 0) throw std::runtime_error("no pipe");
  if (::pipe(ack) != 0) throw std::runtime_error("no pipe");
  // execve takes pointers to mutable chars, and the arrays are built before the fork because
  // allocating in the child may not be safe.
  std::vector<std::string> copies = words;
  std::vector<std::string> variables = environment;
  std::vector<char*> argv, envp;
  for (std::string& word : copies) argv.push_back(word.data());
  for (std::string& variable : variables) envp.push_back(variable.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {  // only calls that are safe between fork and exec
    ::dup2(report[1], STDOUT_FILENO);
    ::dup2(ack[0], STDIN_FILENO);
    // The duplicates stay open; a leftover copy of ack[1] would keep the child from seeing end of
    // input.
    for (const int fd : {report[0], report[1], ack[0], ack[1]}) ::close(fd);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(report[1]);
  ::close(ack[0]);
  lines_ = ::fdopen(report[0], "r");
  ack_ = ack[1];
}

SteppedChild::~SteppedChild() {
  if (pid_ > 0) Kill();
  if (lines_) std::fclose(lines_);
  if (ack_ >= 0) ::close(ack_);
}

std::optional<int> SteppedChild::Next() {
  char line[64];
  if (!lines_ || !std::fgets(line, sizeof line, lines_)) return std::nullopt;
  int step = 0;
  if (std::sscanf(line, "%d", &step) != 1) return std::nullopt;
  return step;
}

void SteppedChild::GoOn() {
  if (::write(ack_, "k", 1) != 1) throw std::runtime_error("the child went away");
}

int SteppedChild::Kill() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGKILL);
  return Wait();
}

int SteppedChild::Wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // The system may reuse a reaped id, so later Kill and Wait calls must not act on it.
  pid_ = -1;
  return status;
}

}  // namespace kestrel::test
