/*
 * Finds version, address and signature in a reply and builds an offer only when all three pass
 * their checks. Each search starts where the previous field ended, so the fields must come in that
 * order. A failed check ends the search with nothing, never a half-filled offer.
 */
#include "tools/launcher/VersionReply.h"

#include <algorithm>

#include "platform/Download.h"

namespace kestrel {

namespace {

// The text of a field "<mark>...]" found from position from: its contents and the position after
// its "]".
struct Field {
  // Points into the reply's own bytes, so the offer takes copies of what it keeps.
  std::string_view Text;
  size_t End = 0;
};

// In "Version[355]" the mark "Version[" gives the text "355" and End 12. A field without its "]"
// counts as absent.
std::optional<Field> FindField(std::string_view reply, std::string_view mark, size_t from) {
  const size_t start = reply.find(mark, from);
  if (start == std::string_view::npos) return std::nullopt;
  const size_t open = start + mark.size();
  const size_t close = reply.find(']', open);
  if (close == std::string_view::npos) return std::nullopt;
  return Field{reply.substr(open, close - open), close + 1};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<UpdateOffer> FindUpdateOffer(std::span<const uint8_t> reply, std::string_view webSite,
                                           uint16_t currentVersion) {
  std::string_view text(reinterpret_cast<const char*>(reply.data()), reply.size());
  text = text.substr(0, text.find('\0'));
  // An empty webSite would be found at position 0 of every address, making the whole address the
  // path.
  if (webSite.empty()) return std::nullopt;

  const auto version = FindField(text, "Version[", 0);
  // Five digits at most keep stoul from overflowing; 65,536 to 99,999 still pass here and are
  // refused below.
  if (!version || version->Text.empty() || version->Text.size() > 5 ||
      !std::all_of(version->Text.begin(), version->Text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const unsigned number = static_cast<unsigned>(std::stoul(std::string(version->Text)));
  if (number > 65535 || number <= currentVersion) return std::nullopt;

  const auto address = FindField(text, "URL[", version->End);
  if (!address) return std::nullopt;
  const size_t host = address->Text.find(webSite);
  if (host == std::string_view::npos) return std::nullopt;
  const std::string_view path = address->Text.substr(host + webSite.size());
  if (!IsPlainUrlPath(path)) return std::nullopt;

  const auto signature = FindField(text, "Sig[", address->End);
  if (!signature || signature->Text.size() != 128) return std::nullopt;
  UpdateOffer offer;
  for (size_t i = 0; i < 64; ++i) {
    const int high = HexDigit(signature->Text[2 * i]), low = HexDigit(signature->Text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // Two digits make one byte, the high half first: "3f" gives 3 << 4 | 15, or 63.
    offer.Signature[i] = static_cast<uint8_t>(high << 4 | low);
  }

  offer.Version = static_cast<uint16_t>(number);
  offer.VersionText = std::string(version->Text);
  // "35512" becomes "3.5.5" and "12" becomes "1.2".
  for (size_t i = 0; i < std::min<size_t>(3, offer.VersionText.size()); ++i) {
    if (i) offer.DisplayVersion += '.';
    offer.DisplayVersion += offer.VersionText[i];
  }
  offer.Path = std::string(path);
  return offer;
}

}  // namespace kestrel
