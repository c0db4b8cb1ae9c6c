/*
 * Checks how FindUpdateOffer picks an update out of the text of a server reply, made of a
 * "Version[...]", a "URL[...]" and a "Sig[...]" field. A table of replies goes through the Search
 * helper, and each row expects either no offer or a given path and display text. Two further tests
 * check the number, text and signature bytes that an offer carries, and a reply that ends exactly
 * at, or one byte past, the size of the reply buffer.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "tools/launcher/VersionReply.h"

namespace kestrel {
namespace {

// 128 hex digits stand for 64 signature bytes. The value is made up, yet offers come back with it,
// so the search judges a signature by its form alone.
const std::string kSig = "Sig[" + std::string(128, 'a') + "]";

std::optional<UpdateOffer> Search(const std::string& reply, uint16_t current = 354,
                                  std::string_view site = "skyforge.example") {
  // The size is passed with the bytes, so a NUL inside the text does not shorten the span;
  // stopping there is left to FindUpdateOffer.
  return FindUpdateOffer(std::span(reinterpret_cast<const uint8_t*>(reply.data()), reply.size()), site, current);
}

// The fields must come in the order version, address, signature. Text around and between them is
// skipped, but a field found ahead of its turn does not count.
TEST(VersionReply, OffersOnlyANewerSignedVersionOnTheWebSite) {
  struct Case {
    std::string name, reply;
    uint16_t current;
    std::optional<std::string> path;  // of the offer
    // Made from the first three digits as sent, with dots between: "65535" gives 6.5.5, "42" gives
    // 4.2 and "00355" gives 0.0.3, although its number is 355.
    std::string display;
  };
  const std::string url = "URL[http://skyforge.example/maj/SkyforgeUpdate.zip]";
  // Where current is 0, a number that was read at all would be newer, so those refusals must come
  // from the malformed field. Likewise 70000 cut to 16 bits would be 4464, above 354, and would
  // show up as a wrong offer.
  const Case cases[] = {
      {"same version", "Version[354]" + url + kSig, 354, std::nullopt, ""},
      {"one newer", "Version[355]" + url + kSig, 354, "/maj/SkyforgeUpdate.zip", "3.5.5"},
      {"older", "Version[353]" + url + kSig, 354, std::nullopt, ""},
      {"around other text", "<html>Version[1000] and URL[http://skyforge.example/a.zip] " + kSig + "</html>", 354,
       "/a.zip", "1.0.0"},
      {"two digits", "Version[42]URL[skyforge.example/u.zip]" + kSig, 3, "/u.zip", "4.2"},
      {"five digits", "Version[65535]" + url + kSig, 354, "/maj/SkyforgeUpdate.zip", "6.5.5"},
      {"leading zeros", "Version[00355]" + url + kSig, 354, "/maj/SkyforgeUpdate.zip", "0.0.3"},
      {"above 65535", "Version[70000]" + url + kSig, 354, std::nullopt, ""},
      {"six digits", "Version[100000]" + url + kSig, 354, std::nullopt, ""},
      {"empty version", "Version[]" + url + kSig, 0, std::nullopt, ""},
      {"non-digits", "Version[3.5.5]" + url + kSig, 0, std::nullopt, ""},
      {"sign", "Version[+355]" + url + kSig, 0, std::nullopt, ""},
      {"no version", url + kSig, 0, std::nullopt, ""},
      {"version without ]", "Version[355" + url + kSig, 0, std::nullopt, ""},
      {"url without ]", "Version[355]URL[http://skyforge.example/a.zip " + kSig, 354, std::nullopt, ""},
      {"url before version", url + "Version[355]" + kSig, 354, std::nullopt, ""},
      {"url without the host", "Version[355]URL[http://other.example/maj/u.zip]" + kSig, 354, std::nullopt, ""},
      {"host only", "Version[355]URL[http://skyforge.example]" + kSig, 354, std::nullopt, ""},
      {"user part", "Version[355]URL[http://skyforge.example@other.host/u.zip]" + kSig, 354, std::nullopt, ""},
      {"at in the path", "Version[355]URL[http://skyforge.example/x@other.host/u.zip]" + kSig, 354, std::nullopt, ""},
      {"backslash", "Version[355]URL[http://skyforge.example\\..\\u.zip]" + kSig, 354, std::nullopt, ""},
      {"backslash in the path", "Version[355]URL[http://skyforge.example/a\\u.zip]" + kSig, 354, std::nullopt, ""},
      {"space", "Version[355]URL[http://skyforge.example/a u.zip]" + kSig, 354, std::nullopt, ""},
      {"control byte", "Version[355]URL[http://skyforge.example/a\x01u.zip]" + kSig, 354, std::nullopt, ""},
      {"port makes another host", "Version[355]URL[http://skyforge.example:8080/u.zip]" + kSig, 354, std::nullopt, ""},
      // The host may appear anywhere in the field; the archive still comes from the web site.
      {"host later in the field", "Version[355]URL[http://mirror.example/skyforge.example/u.zip]" + kSig, 354, "/u.zip",
       "3.5.5"},
      {"no signature", "Version[355]" + url, 354, std::nullopt, ""},
      {"signature before the url", "Version[355]" + kSig + url, 354, std::nullopt, ""},
      {"short signature", "Version[355]" + url + "Sig[" + std::string(127, 'a') + "]", 354, std::nullopt, ""},
      {"long signature", "Version[355]" + url + "Sig[" + std::string(130, 'a') + "]", 354, std::nullopt, ""},
      {"signature not hex", "Version[355]" + url + "Sig[" + std::string(127, 'a') + "g]", 354, std::nullopt, ""},
      {"signature without ]", "Version[355]" + url + "Sig[" + std::string(128, 'a'), 354, std::nullopt, ""},
      {"NUL ends the reply", "Version[355]" + url + std::string(1, '\0') + kSig, 354, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto offer = Search(c.reply, c.current);
    // Ends the whole test on a mismatch, since the lines below dereference both optionals.
    ASSERT_EQ(offer.has_value(), c.path.has_value());
    if (!offer) continue;
    EXPECT_EQ(offer->Path, *c.path);
    EXPECT_EQ(offer->DisplayVersion, c.display);
  }
}

TEST(VersionReply, TakesTheNumberTextAndSignatureAsGiven) {
  std::string signature;  // bytes 0 to 63, in upper and lower case
  // Byte i holds i * 4, from 0 to 252, so all 64 differ and a shifted or swapped byte is noticed.
  // Byte 62 is written "f8" and byte 63 "FC", which covers both cases of letters.
  for (int i = 0; i < 64; ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, i % 2 ? "%02X" : "%02x", i * 4);
    signature += hex;
  }
  const auto offer = Search("Version[00400]URL[skyforge.example/u.zip]Sig[" + signature + "]");
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->Version, 400);
  EXPECT_EQ(offer->VersionText, "00400");
  for (int i = 0; i < 64; ++i) EXPECT_EQ(offer->Signature[static_cast<size_t>(i)], i * 4);
  EXPECT_FALSE(Search("Version[355]URL[skyforge.example/u.zip]" + kSig, 354, ""));  // no web site, no update
}

TEST(VersionReply, AReplyFillingTheWholeBufferIsSearchedWithinItsBytes) {
  const std::string fields = "Version[355]URL[http://skyforge.example/u.zip]" + kSig;
  // The padding puts the signature's closing "]" in the last byte of the buffer, with no NUL among
  // the bytes to stop a search that runs on.
  std::string reply = std::string(kVersionReplySize - fields.size(), ' ') + fields;
  ASSERT_EQ(reply.size(), kVersionReplySize);
  EXPECT_TRUE(Search(reply));
  // The same reply one byte longer is cut by the launcher's read: the signature's "]" is lost.
  reply = std::string(kVersionReplySize - fields.size() + 1, ' ') + fields;
  // Search would pass the whole string, so the span is built here with the shorter length.
  EXPECT_FALSE(FindUpdateOffer(std::span(reinterpret_cast<const uint8_t*>(reply.data()), kVersionReplySize),
                               "skyforge.example", 354));
}

}  // namespace
}  // namespace kestrel
