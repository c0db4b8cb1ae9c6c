#pragma once
// A folder that is a mount of its own, as a user's game folder may hold one (a music folder on
// another disk): made in a child process with mounts of its own, so nothing outlives the test.
#include <filesystem>
#include <functional>
#include <string>

namespace kestrel::test {

// Runs body in a child process with mounts of its own, a small tmpfs mounted on folder (which must
// exist); answers what body answers ("" when all is well), or why nothing could be mounted
// (starting with "skip: ").
std::string WithFolderMounted(const std::filesystem::path& folder, const std::function<std::string()>& body);

}  // namespace kestrel::test
