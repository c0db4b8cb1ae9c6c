#pragma once
// The reply of the web site's "version.php", searched rather than parsed:
//   ... Version[<digits>] ... URL[<address>] ... Sig[<128 hex digits>] ...
// The address must hold the web site's host; what follows it is the archive's path on that host.
// The signature is Ed25519 over "<digits>\n<SHA-256 of the archive, lower-case hex>\n".
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrel {

// Bytes of the reply that the launcher reads.
constexpr size_t kVersionReplySize = 1024;

struct UpdateOffer {
  uint16_t Version = 0;
  std::string VersionText;     // the digits as the reply gives them; the signature covers them
  std::string DisplayVersion;  // the first three digits joined by "." ("3.5.5")
  std::string Path;            // of the archive on the web site's host
  std::array<uint8_t, 64> Signature{};
};

// The update that a reply offers over currentVersion, or nothing. The reply ends at its first NUL
// or its last byte. Nothing unless the version has 1 to 5 digits, is at most 65,535 and above
// currentVersion; the address holds webSite followed by a path that starts with "/" and has no
// "@", backslash, space or control byte; and a signature field follows the address field.
std::optional<UpdateOffer> FindUpdateOffer(std::span<const uint8_t> reply, std::string_view webSite,
                                           uint16_t currentVersion);

}  // namespace kestrel
