#pragma once
// Asking the web site for a newer version, on a worker thread of its own.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Download.h"
#include "tools/launcher/VersionReply.h"

namespace kestrel {

inline constexpr std::string_view kVersionReplyFile = "URLDownloadedFile.tmp";

// Downloads address into "URLDownloadedFile.tmp" of the temporary folder (deleted first) and answers
// at most size bytes of it; nothing when the download or the reading fails.
std::vector<uint8_t> DownloadToBuffer(Download& download, const std::string& address,
                                      const std::filesystem::path& tempFolder, size_t size);

struct VersionCheck {
  std::string WebSite;
  uint16_t CurrentVersion = 0;
  std::filesystem::path TempFolder;
};

// The update that "http://<web site>/version.php" offers, or nothing. Runs on its own thread and
// touches nothing but its download and the temporary file.
std::optional<UpdateOffer> VersionCheckThread(Download& download, const VersionCheck& check);

}  // namespace kestrel
