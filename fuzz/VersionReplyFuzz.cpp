// The reply of "version.php" as the launcher reads it (at most 1,024 bytes): an offer, when there is
// one, is newer, has its display version and a path that cannot leave the web site's host.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/Download.h"
#include "tools/launcher/VersionReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  const std::span reply(data, std::min(size, kVersionReplySize));
  for (const uint16_t current : {uint16_t{0}, uint16_t{354}}) {
    const auto offer = FindUpdateOffer(reply, "skyforge.example", current);
    if (!offer) continue;
    if (offer->Version <= current || offer->VersionText.empty() || offer->VersionText.size() > 5) std::abort();
    if (offer->DisplayVersion.size() != 2 * std::min<size_t>(offer->VersionText.size(), 3) - 1) std::abort();
    const auto address = HttpAddress("skyforge.example", offer->Path);
    if (!address || address->rfind("http://skyforge.example/", 0) != 0) std::abort();
  }
  return 0;
}
