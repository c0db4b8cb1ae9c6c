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

}  // namespace kestrel::test
