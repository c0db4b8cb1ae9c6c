/*
 * Fetches the site's version reply into a temporary file, reads a limited number of bytes back and
 * hands them to FindUpdateOffer. A failed download gives an empty buffer, in which no offer is
 * found, so a caller cannot tell it from an up-to-date game.
 */
#include "tools/launcher/VersionCheck.h"

#include <fstream>

namespace kestrel {

std::vector<uint8_t> DownloadToBuffer(Download& download, const std::string& address,
                                      const std::filesystem::path& tempFolder, size_t size) {
  const auto file = tempFolder / kVersionReplyFile;
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  if (download.ToFile(address, file) != Download::Result::Done) return {};
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes(size);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  // A short file sets eof and fail but not bad, so it is kept: 300 bytes of 1,024 give a 300-byte
  // result.
  if (in.bad()) return {};
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

std::optional<UpdateOffer> VersionCheckThread(Download& download, const VersionCheck& check) {
  const auto address = HttpAddress(check.WebSite, "/version.php");
  if (!address) return std::nullopt;
  const auto reply = DownloadToBuffer(download, *address, check.TempFolder, kVersionReplySize);
  return FindUpdateOffer(reply, check.WebSite, check.CurrentVersion);
}

}  // namespace kestrel
