/*
 * Runs a test body in a forked child without root's rights and carries its answer back through a
 * pipe. When the child starts as root, it hands over the folder first, while it still may, and
 * then drops its ids; otherwise it runs the body as it is. The parent reads to the end of the
 * pipe, then lets the exit status decide whether the report counts.
 */
#include "tests/support/OrdinaryUser.h"

#include <sys/wait.h>
#include <unistd.h>

#include <exception>

namespace kestrel::test {

namespace {

constexpr uid_t kNobody = 65534;

// lchown changes a symbolic link itself, not its target, so files outside the folder that a link
// points to keep their owner.
void GiveAway(const std::filesystem::path& folder) {
  if (::lchown(folder.c_str(), kNobody, kNobody) != 0) throw std::filesystem::filesystem_error("chown", folder, {});
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) {
      throw std::filesystem::filesystem_error("chown", entry.path(), {});
    }
  }
}

}  // namespace

std::string RunAsOrdinaryUser(const std::filesystem::path& folder, const std::function<std::string()>& body) {
  int channel[2];
  if (::pipe(channel) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    ::close(channel[0]);
    std::string report;
    try {
      if (::geteuid() == 0) {
        GiveAway(folder);
        // The group is changed first, because after setuid the process no longer has the right to
        // change it.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) report = "cannot drop root";
      }
      if (report.empty()) report = body();
    } catch (const std::exception& error) {
      report = std::string("raised: ") + error.what();
    }
    // Success travels as "ok" and the parent turns it back into "", so a good run also sends some
    // bytes.
    if (report.empty()) report = "ok";
    const ssize_t written = ::write(channel[1], report.data(), report.size());
    ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  ::close(channel[1]);
  std::string report;
  char buffer[512];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) break;
    report.append(buffer, static_cast<size_t>(n));
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed: " + report;
  return report == "ok" ? "" : report;
}

std::filesystem::path CopyProgramForOrdinaryUser(const std::filesystem::path& program,
                                                 const std::filesystem::path& folder) {
  const std::filesystem::path copy = folder / program.filename();
  std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);
  // copy_file brings the source's mode along, so a program built as 0700 would stay closed to
  // other users without this.
  std::filesystem::permissions(copy, std::filesystem::perms(0755));
  return copy;
}

}  // namespace kestrel::test
