/*
 * Runs a test body in a forked child that has its own mount namespace and a tmpfs on the folder,
 * then passes the answer back through a pipe. The parent drains the pipe before it waits, since a
 * child blocked on a full pipe would never exit.
 */
#include "tests/support/MountedFolder.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace kestrel::test {

std::string WithFolderMounted(const std::filesystem::path& folder, const std::function<std::string()>& body) {
  int channel[2];
  if (::pipe(channel) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(channel[0]);
    std::string report;
    // A new namespace can still propagate mounts to the old one, so everything is made private
    // before the tmpfs is mounted.
    if (::unshare(CLONE_NEWNS) != 0) {
      report = std::string("skip: no mount namespace of our own (") + std::strerror(errno) + ")";
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
               ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8m,mode=0755") != 0) {
      report = std::string("skip: no tmpfs can be mounted (") + std::strerror(errno) + ")";
    } else {
      try {
        report = body();
      } catch (const std::exception& error) {
        report = std::string("raised: ") + error.what();
      }
    }
    // _exit skips the exit handlers and stream buffers copied from the parent, which would
    // otherwise run or flush twice.
    const bool written = ::write(channel[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(channel[1]);
  std::string report;
  char buffer[4096];
  // The read ends with 0 only when no write end is open, hence the parent closes its own first.
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed: " + report;
  return report;
}

}  // namespace kestrel::test
