#pragma once
// Runs a check as a user without root's rights: in a child process that, when started as root,
// gives the folder to the unprivileged user 65534 and takes that user's ids. What file permissions
// refuse to root and to everyone else differs, so tests of permissions run here.
#include <filesystem>
#include <functional>
#include <string>

namespace kestrel::test {

// body answers "" when all is well, else what went wrong; the answer comes back from the child
// (or why the child failed).
std::string RunAsOrdinaryUser(const std::filesystem::path& folder, const std::function<std::string()>& body);

// Copies a program into folder (one the unprivileged user can reach, such as the test's own temporary
// folder), runnable by every user, and answers the copy's path. A child that drops root's rights runs
// the copy: the build tree may lie in a folder only root can enter.
std::filesystem::path CopyProgramForOrdinaryUser(const std::filesystem::path& program,
                                                 const std::filesystem::path& folder);

}  // namespace kestrel::test
